/*
 * Gathers screens as handout pages, titles them and hands them to the PDF writer. The pages come
 * by one of two routes: HandoutPages decodes the section files frame by frame, while WalkPages
 * runs the player headless and reads back its trace and snapshots. Both routes leave a place such
 * as "2:118" in a page's notes field, and the command swaps it for the speaker's notes, or for
 * nothing, just before writing. A source is first built into a private folder, which gives the
 * labels and frame positions that those places are matched against.
 */
#include "loomer/exports/export_pdf.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <toml++/toml.h>

#include "hosts/export/recording_host.h"
#include "hosts/modules/media_modules.h"
#include "loomer/build/markdown_build.h"
#include "loomer/commands/play.h"
#include "loomer/exports/export_video.h"
#include "loomer/runtime/frame_walk.h"
#include "runfile/format.h"

namespace loomer {
namespace {

constexpr const char* kPdfUsage =
    "Usage: loomer export pdf NAME|SOURCE.toml -o FILE.pdf [--notes] [--per-page 1|2|4|6] [--paper a4|letter]\n"
    "         [--keys KEYS] [--keys-file FILE] [--max-time MS]\n";
// Handouts are drawn with mode 3, the PC's 80-column colour text mode, on both routes; there is no
// monochrome choice here.
constexpr uint8_t kColourVideoMode = 3;

// The one spelling of a frame's place, so Place(2, 118) is "2:118". Labels, notes and pages are
// matched by comparing these strings, so a key spelled another way would simply find nothing.
std::string Place(int section, int32_t position) { return std::to_string(section) + ":" + std::to_string(position); }

// The speaker's notes of a source's frames, by "S:P": the frames' `notes`
// in the TOML source (a Markdown deck's, in the source it becomes), the
// k-th frame of a section being the k-th it builds.
std::map<std::string, std::string> SourceNotes(const std::string& source, const BuildResult& built) {
  // Notes are an extra: a source that cannot be read or parsed gives an empty map and no message,
  // and the handout is made without them.
  std::map<std::string, std::string> notes;
  std::string text, error;
  if (!ReadSourceText(source, text, error)) return notes;
  // A Markdown deck is turned into TOML first, so the one loop below serves both kinds of source.
  if (markdown::IsMarkdownName(source)) text = markdown::ConvertMarkdown(text, source).toml;
  toml::table table;
  try {
    table = toml::parse(text, source);
  } catch (const toml::parse_error&) {
    return notes;
  }
  const toml::array* sections = table["section"].as_array();
  if (sections == nullptr) return notes;
  for (size_t i = 0; i < sections->size(); ++i) {
    const toml::table* section = (*sections)[i].as_table();
    if (section == nullptr) continue;
    // A section without a number takes its index in the file, counted from 0: the third one, if
    // unnumbered, is section 2.
    const int number = static_cast<int>((*section)["number"].value_or(static_cast<int64_t>(i)));
    const auto positions = built.framePositions.find(number);
    const toml::array* frames = (*section)["frame"].as_array();
    if (positions == built.framePositions.end() || frames == nullptr) continue;
    // Frames and built positions are paired by index, and the shorter list ends the loop, so
    // neither is read past its end.
    for (size_t k = 0; k < frames->size() && k < positions->second.size(); ++k) {
      const toml::table* frame = (*frames)[k].as_table();
      if (frame == nullptr) continue;
      if (const auto said = (*frame)["notes"].value<std::string>(); said && !said->empty())
        notes[Place(number, positions->second[k])] = *said;
    }
  }
  return notes;
}

// A field of a trace line: "key":"text" or "key":number, or "".
std::string TraceField(const std::string& line, const std::string& key) {
  // A plain text search, not a JSON parse: the first match counts and no space may follow the
  // colon. The 3 added below covers the key's two quotes and the colon: in {"pos":42} the key is
  // found at 1 and the value starts at 1 + 3 + 3 = 7.
  const size_t at = line.find("\"" + key + "\":");
  if (at == std::string::npos) return "";
  size_t from = at + key.size() + 3;
  if (from < line.size() && line[from] == '"') {
    const size_t end = line.find('"', from + 1);
    return end == std::string::npos ? "" : line.substr(from + 1, end - from - 1);
  }
  // Digits and minus signs are taken as they come; a value that starts with anything else, such as
  // true, gives "".
  size_t end = from;
  while (end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == '-')) ++end;
  return line.substr(from, end - from);
}

// The section number of a section file's name (NAME.!NN), or 0.
int SectionOfFile(const std::string& file) {
  // For "DEMO.!07" the mark is found at 4, and 4 + 4 does not pass the length of 8, so the two
  // digits are there and atoi reads 7.
  const size_t bang = file.rfind(".!");
  if (bang == std::string::npos || bang + 4 > file.size()) return 0;
  return std::atoi(file.c_str() + bang + 2);
}

}  // namespace

// Runs the player to its end, then reads the trace line by line, remembering the latest frame and
// making pages from the snapshots. The folder should be an absolute path, since the player runs in
// runDir while the trace and snapshots are opened from this process's own directory. On false,
// pages may already hold those made before the failure.
bool WalkPages(const std::string& runDir, const std::string& folder, const std::vector<std::string>& playerArgv,
               const std::vector<std::pair<std::string, std::string>>& labelsByPlace,
               std::vector<exporthost::HandoutPage>& pages, std::string& error) {
  pages.clear();
  const std::string shots = folder + "/walk-shots";
  const std::string trace = folder + "/walk.jsonl";
  std::vector<std::string> argv = playerArgv;
  // The options go straight after the program's name because the caller's list ends with "--" and
  // the file to play. It also means playerArgv must hold at least the program.
  argv.insert(argv.begin() + 1, {"--headless", "--snapshots", shots, "--trace", trace});
  const int code = RunPlayerIn(argv, runDir);
  // 3 (keys used up) and 4 (time limit) are ordinary ends of a walk and leave a usable trace. A
  // code below 0 is RunPlayerIn's sign that the player did not start.
  if (code != 0 && code != 3 && code != 4) {
    error = code < 0 ? "cannot start the player" : "the walk ended with exit code " + std::to_string(code);
    return false;
  }
  // Each snapshot (a wait for a key, line input, the end), titled by the
  // frame read last before it.
  std::ifstream in(trace, std::ios::binary);
  std::string line, file;
  // Until a frame event is read, the file is empty and the position is -1, giving the place
  // "0:-1".
  int32_t position = -1;
  int step = 0;
  while (std::getline(in, line)) {
    const std::string ev = TraceField(line, "ev");
    // A frame event makes no page; it only sets the file and position that title the snapshots
    // after it.
    if (ev == "frame") {
      file = TraceField(line, "file");
      position = std::atoi(TraceField(line, "pos").c_str());
      continue;
    }
    const std::string snapshot = TraceField(line, "snapshot");
    if (snapshot.empty() || (ev != "wait_key" && ev != "line_input" && ev != "exit")) continue;
    char name[16];
    // Snapshot files are numbered with at least four digits: snapshot 7 is read from /0007.bin
    // under the shots folder.
    std::snprintf(name, sizeof name, "/%04d.bin", std::atoi(snapshot.c_str()));
    std::ifstream bin(shots + name, std::ios::binary);
    exporthost::HandoutPage page;
    std::array<uint8_t, pc::kScreenBytes> cells{};
    // The read fails as well when the file holds fewer than kScreenBytes, so a cut snapshot ends
    // the export instead of giving a half-filled page.
    if (!bin.read(reinterpret_cast<char*>(cells.data()), static_cast<std::streamsize>(cells.size()))) {
      error = "the walk's snapshot " + snapshot + " cannot be read";
      return false;
    }
    exporthost::PictureCells(cells.data(), kColourVideoMode, page.cells.data());
    // The end shows again the screen waited on last: no page of its own.
    if (ev == "exit" && !pages.empty() && pages.back().cells == page.cells) continue;
    const int section = SectionOfFile(file);
    std::string label;
    // The loop does not stop at a match, so when two labels share a place the later one in the
    // list is used.
    for (const auto& [place, labelName] : labelsByPlace)
      if (place == Place(section, position)) label = labelName;
    // Counted only after the repeated end screen has been skipped, so the step numbers in the
    // titles have no gaps.
    ++step;
    page.title = "step " + std::to_string(step) + (label.empty() ? "" : ", " + label) + ": " + file + ", frame at " +
                 std::to_string(position) + (ev == "exit" ? " (the end)" : "");
    // Notes are looked up by the place in the title's frame.
    page.notes = Place(section, position);
    pages.push_back(std::move(page));
  }
  return true;
}

bool HandoutPages(const SetFiles& set, const std::vector<std::pair<std::string, std::string>>& labelsByPlace,
                  std::vector<exporthost::HandoutPage>& pages, std::string& error) {
  pages.clear();
  const std::string setName = std::filesystem::path(set.base).filename().string();
  // One screen, blank at the start, is handed to Next for frame after frame and from section to
  // section; it is not blanked again in this loop.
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
      page.notes = Place(section.number, frame.position);  // looked up by the caller
      pages.push_back(std::move(page));
    }
  }
  return true;
}

int CommandExportPdf(const Args& args, std::ostream& out, std::ostream& err) {
  std::string name, output, keys, keysFile, maxTime;
  bool walk = false;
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
      // A missing value becomes "", which fails the same test as a wrong one and gets the same
      // message.
      const std::string v = hasValue ? args[++i] : "";
      if (v != "1" && v != "2" && v != "4" && v != "6") {
        err << "loomer export pdf: --per-page takes 1, 2, 4 or 6\n" << kPdfUsage;
        return 2;
      }
      // The test above let through only one-digit strings, so '4' - '0' gives 4.
      options.perPage = v[0] - '0';
    } else if (a == "--paper") {
      const std::string v = hasValue ? args[++i] : "";
      if (v != "a4" && v != "letter") {
        err << "loomer export pdf: --paper takes a4 or letter\n" << kPdfUsage;
        return 2;
      }
      options.paper = v == "letter" ? exporthost::Paper::kLetter : exporthost::Paper::kA4;
    } else if (a == "--keys" || a == "--keys-file" || a == "--max-time") {
      if (!hasValue) {
        err << "loomer export pdf: " << a << " needs a value\n" << kPdfUsage;
        return 2;
      }
      (a == "--keys" ? keys : a == "--keys-file" ? keysFile : maxTime) = args[++i];
      // Each of these three options selects the walk, even --max-time alone; without them the
      // section files are decoded directly.
      walk = true;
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
  std::map<std::string, std::string> notes;
  // Made for a runtime set too: besides a source's built files it takes the walk's trace and
  // snapshots.
  auto folder = std::make_unique<PrivateFolder>();
  std::string firstFile;  // the section file the player starts on, in runDir
  std::string runDir = folder->Path();
  std::error_code ec;
  const std::string here = std::filesystem::current_path(ec).string();
  // The player runs in runDir, where a relative path from the command line would name another
  // file. An empty path stays empty, so it still reads as "not given".
  auto absolute = [&](const std::string& path) {
    return path.empty() || std::filesystem::path(path).is_absolute() ? path : here + "/" + path;
  };
  if (IsSourceName(name)) {
    BuildResult built;
    RuntimeSet loaded;
    if (const int code = LoadSourceBuild(name, built, *folder, loaded, err, "export")) return code;
    // The build maps a label to its place; the pages look the other way round, so each pair is
    // turned about.
    for (const auto& [label, place] : built.labels) labels.emplace_back(Place(place.first, place.second), label);
    if (options.notes) notes = SourceNotes(name, built);
    // Play starts at section 0 when the build has one, otherwise at the first key of
    // framePositions, which must then not be empty.
    const bool fromFirst = built.framePositions.count(0) > 0;
    firstFile = runfile::SectionFileNameFor(built.name, fromFirst ? 0 : built.framePositions.begin()->first);
    name = (std::filesystem::path(folder->Path()) / built.name).string();
  } else {
    // From /home/u, "shows/DEMO.!00" is split into the folder /home/u/shows to run in and the file
    // DEMO.!00 to start on.
    const std::filesystem::path given = absolute(name);
    runDir = given.parent_path().string();
    firstFile = given.filename().string();
  }
  SetFiles set;
  std::string error;
  std::vector<exporthost::HandoutPage> pages;
  bool read = false;
  if (walk) {
    // In the order the walk shows the screens: the player plays it
    // headless, and each screen it waits on is a page.
    std::vector<std::string> argv{PlayerProgram()};
    if (!keysFile.empty()) argv.insert(argv.end(), {"--keys-file", absolute(keysFile)});
    if (!keys.empty()) argv.insert(argv.end(), {"--keys", keys});
    if (!maxTime.empty()) argv.insert(argv.end(), {"--max-time", maxTime});
    // "--" closes the options before the file's name, and L is the player's switch for leaving out
    // the logo.
    argv.insert(argv.end(), {"--", firstFile, "L"});
    read = folder->Ok() && WalkPages(runDir, folder->Path(), argv, labels, pages, error);
  } else {
    read = FindRuntimeSet(name, set, error) && HandoutPages(set, labels, pages, error);
  }
  if (!read) {
    err << "loomer export pdf: " << error << "\n";
    return 1;
  }
  // This has to run before the writer sees the pages, or "2:118" would be taken for a note.
  // Without --notes the map is empty, so each field is cleared.
  for (exporthost::HandoutPage& page : pages) {
    const auto said = notes.find(page.notes);
    page.notes = said == notes.end() ? "" : said->second;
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
