#include "loomer/exports/export_pdf.h"

#include <filesystem>
#include <memory>

#include "hosts/export/recording_host.h"
#include "hosts/modules/media_modules.h"
#include "loomer/commands/play.h"
#include "loomer/runtime/frame_walk.h"

namespace loomer {
namespace {

constexpr const char* kPdfUsage =
    "Usage: loomer export pdf NAME|SOURCE.toml -o FILE.pdf [--notes] [--per-page 1|2|4|6] [--paper a4|letter]\n";
constexpr uint8_t kColourVideoMode = 3;

std::string Place(int section, int32_t position) { return std::to_string(section) + ":" + std::to_string(position); }

}  // namespace

bool HandoutPages(const SetFiles& set, const std::vector<std::pair<std::string, std::string>>& labelsByPlace,
                  std::vector<exporthost::HandoutPage>& pages, std::string& error) {
  pages.clear();
  const std::string setName = std::filesystem::path(set.base).filename().string();
  std::array<uint8_t, pc::kScreenBytes> screen = BlankScreen();
  for (const SectionRef& section : set.sections) {
    FrameWalk walk;
    if (!walk.Open(section, error)) return false;
    DecodedFrame frame;
    while (walk.Next(frame, screen)) {
      exporthost::HandoutPage page;
      exporthost::PictureCells(frame.screen.data(), kColourVideoMode, page.cells.data());
      std::string label;
      for (const auto& [place, name] : labelsByPlace)
        if (place == Place(section.number, frame.position)) label = name;
      page.title = (label.empty() ? "" : label + ": ") + setName + " section " + std::to_string(section.number) +
                   ", frame at " + std::to_string(frame.position);
      pages.push_back(std::move(page));
    }
  }
  return true;
}

int CommandExportPdf(const Args& args, std::ostream& out, std::ostream& err) {
  std::string name, output;
  exporthost::HandoutOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "-o" || a == "--output") {
      if (!hasValue) {
        err << "loomer export pdf: -o needs a file name\n" << kPdfUsage;
        return 2;
      }
      output = args[++i];
    } else if (a == "--per-page") {
      const std::string v = hasValue ? args[++i] : "";
      if (v != "1" && v != "2" && v != "4" && v != "6") {
        err << "loomer export pdf: --per-page takes 1, 2, 4 or 6\n" << kPdfUsage;
        return 2;
      }
      options.perPage = v[0] - '0';
    } else if (a == "--paper") {
      const std::string v = hasValue ? args[++i] : "";
      if (v != "a4" && v != "letter") {
        err << "loomer export pdf: --paper takes a4 or letter\n" << kPdfUsage;
        return 2;
      }
      options.paper = v == "letter" ? exporthost::Paper::kLetter : exporthost::Paper::kA4;
    } else if (a == "--notes") {
      options.notes = true;
    } else if (name.empty() && !a.empty() && a[0] != '-') {
      name = a;
    } else {
      err << "loomer export pdf: unexpected argument \"" << a << "\"\n" << kPdfUsage;
      return 2;
    }
  }
  if (name.empty() || output.empty()) {
    err << kPdfUsage;
    return 2;
  }
  std::vector<std::pair<std::string, std::string>> labels;
  std::unique_ptr<PrivateFolder> folder;
  if (IsSourceName(name)) {
    folder = std::make_unique<PrivateFolder>();
    BuildResult built;
    RuntimeSet loaded;
    if (const int code = LoadSourceBuild(name, built, *folder, loaded, err, "export")) return code;
    for (const auto& [label, place] : built.labels) labels.emplace_back(Place(place.first, place.second), label);
    name = (std::filesystem::path(folder->Path()) / built.name).string();
  }
  SetFiles set;
  std::string error;
  std::vector<exporthost::HandoutPage> pages;
  if (!FindRuntimeSet(name, set, error) || !HandoutPages(set, labels, pages, error)) {
    err << "loomer export pdf: " << error << "\n";
    return 1;
  }
  // The handouts' library (cairo) is opened only now.
  const media::HandoutsModule* handouts = media::LoadHandoutsModule(error);
  if (handouts == nullptr || !handouts->writeHandoutPdf(pages, options, output, error)) {
    err << "loomer export pdf: " << error << "\n";
    return 1;
  }
  out << "wrote " << pages.size() << " screen" << (pages.size() == 1 ? "" : "s") << " to " << output << "\n";
  return 0;
}

}  // namespace loomer
