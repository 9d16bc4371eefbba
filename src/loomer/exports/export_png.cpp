/*
 * Writes the screen of each decoded frame as a PNG file, and also sends `loomer export` on to its
 * html, video and pdf forms. ExportSetPngs walks the section files, turns each screen into cells,
 * has the pictures module write them into a staging folder and then moves the file to its final
 * name through PutInPlace. Pictures finished before a failure stay on the disk and stay listed,
 * which lets the command report them.
 */
#include "loomer/exports/export_png.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "hosts/export/recording_host.h"
#include "hosts/modules/media_modules.h"
#include "loomer/commands/play.h"
#include "loomer/exports/export_html.h"
#include "loomer/exports/export_pdf.h"
#include "loomer/exports/export_video.h"
#include "loomer/runtime/frame_walk.h"
#include "loomer/runtime/safe_output.h"
#include "pc/screen_geometry.h"

namespace loomer {
namespace {

constexpr const char* kExportUsage =
    "Usage: loomer export png NAME|SOURCE.toml [-o DIR] [--cell-width 8|9] [--scale N] [--mono]\n";
// 7 is the PC's monochrome text mode and 3 its 80-column colour text mode; PictureCells takes one
// of them with the screen.
constexpr uint8_t kMonoVideoMode = 7;
constexpr uint8_t kColourVideoMode = 3;

// The picture written in the run folder, flushed to the disk and renamed
// onto its name beside the folder: "" or why not.
std::string PutInPlace(const RunFolder& staging, const std::string& leaf) {
  // The file is opened by its name within the folder's descriptor, not by a full path, and
  // O_NOFOLLOW makes the open fail if that name is a symbolic link.
  const int fd = openat(staging.Fd(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // The flush comes before the rename: the other way round, a crash could leave the final name on
  // a picture whose data never reached the disk.
  if (fd < 0 || !CloseWritten(fd, true)) return ErrnoWords(errno);
  // The staging folder lies inside the target directory, so this is a rename within one file
  // system: it replaces an older picture in one step, and a reader sees either the old file or the
  // new one.
  if (renameat(staging.Fd(), leaf.c_str(), staging.ParentFd(), leaf.c_str()) != 0) return ErrnoWords(errno);
  return "";
}

}  // namespace

// PictureFileName("DEMO", 2, 118, "in/out") gives "DEMO-02-00000118-in_out.png". The widths are
// minimums, so larger numbers are written in full, and the 40 bytes hold even the longest int and
// long.
std::string PictureFileName(const std::string& setName, int section, int32_t position, const std::string& label) {
  char place[40];
  std::snprintf(place, sizeof place, "-%02d-%08ld", section, static_cast<long>(position));
  std::string name = setName + place;
  if (!label.empty()) {
    name += '-';
    // The label is checked byte by byte, so a letter of two bytes in UTF-8 becomes "__". Two
    // labels may end up spelled alike; the section and position before them still keep the names
    // apart.
    for (const char c : label) {
      const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '_' || c == '.';
      name += plain ? c : '_';
    }
  }
  return name + ".png";
}

bool ExportPngs(const RuntimeSet& set, const std::string& dir, const PngExportOptions& options,
                std::vector<std::string>& written, std::string& error) {
  return ExportSetPngs(FilesOf(set), dir, options, written, error);
}

bool ExportSetPngs(const SetFiles& set, const std::string& dir, const PngExportOptions& options,
                   std::vector<std::string>& written, std::string& error) {
  // The options are checked before anything touches the disk, so a bad scale or cell width does
  // not leave a new directory behind.
  written.clear();
  error = exporthost::CheckPictureOptions(options.picture);
  if (!error.empty()) return false;
  std::error_code ec;
  // The result of making the directory is not looked at; the test after it decides, and accepts
  // one that was already there but not a plain file of that name.
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir, ec)) {
    error = "cannot make the directory " + dir;
    return false;
  }
  // The picture libraries are opened only now, so that no other command
  // pays for loading them.
  const media::PicturesModule* pictures = media::LoadPicturesModule(error);
  if (pictures == nullptr) return false;
  // Each picture is written in a folder of this run's own and renamed onto
  // its name when whole: never through a link planted at the name, never a
  // cut picture in place of the one there.
  RunFolder staging;
  if (const std::string why = staging.Make(dir, ".loomer-"); !why.empty()) {
    error = "cannot write the pictures: " + why;
    return false;
  }
  const std::string setName = std::filesystem::path(set.base).filename().string();
  uint8_t cells[pc::kScreenBytes];
  // The same screen is passed to Next throughout, across the sections too, while each picture is
  // drawn from the frame's own copy.
  std::array<uint8_t, pc::kScreenBytes> screen = BlankScreen();
  for (const SectionRef& section : set.sections) {
    FrameWalk walk;
    if (!walk.Open(section, error)) return false;
    DecodedFrame frame;
    while (walk.Next(frame, screen)) {
      exporthost::PictureCells(frame.screen.data(), options.mono ? kMonoVideoMode : kColourVideoMode, cells);
      const auto label = options.labels.find({section.number, frame.position});
      const std::string leaf = PictureFileName(setName, section.number, frame.position,
                                               label != options.labels.end() ? label->second : "");
      const std::string path = (std::filesystem::path(dir) / leaf).string();
      // The module reports only a text, so the system's reason is taken from errno after the call.
      // It is cleared first so that a leftover from an earlier call is not told as the reason.
      // Messages that do not begin with "cannot write " are passed on unchanged.
      errno = 0;
      if (!pictures->writeScreenPng(cells, options.picture, (std::filesystem::path(staging.Path()) / leaf).string(),
                                    error)) {
        // The module names the file it wrote, in the run folder: the
        // reason is told of the picture's own name.
        if (const int why = errno; error.rfind("cannot write ", 0) == 0) error = "cannot write " + path + ": " + ErrnoWords(why);
        return false;
      }
      if (const std::string why = PutInPlace(staging, leaf); !why.empty()) {
        error = "cannot write " + path + ": " + why;
        return false;
      }
      // Added only after the rename, so the list names pictures that stand whole under their final
      // names.
      written.push_back(path);
    }
  }
  return true;
}

// The first argument picks the form, and the other three commands get the arguments after it.
// Wrong usage returns 2 and a failed export 1.
int CommandExport(const Args& args, std::ostream& out, std::ostream& err) {
  if (!args.empty() && args[0] == "html") return CommandExportHtml(Args(args.begin() + 1, args.end()), out, err);
  if (!args.empty() && args[0] == "video") return CommandExportVideo(Args(args.begin() + 1, args.end()), out, err);
  if (!args.empty() && args[0] == "pdf") return CommandExportPdf(Args(args.begin() + 1, args.end()), out, err);
  if (args.empty() || args[0] != "png") {
    err << "loomer export: the forms are png, html, video and pdf"
        << (!args.empty() && (args[0] == "gif" || args[0] == "cast")
                ? " (the player records the playback itself: lessonloom --record-" + args[0] + " FILE." + args[0] +
                      " NAME)"
                : std::string())
        << "\n"
        << kExportUsage;
    return 2;
  }
  std::string name, dir = ".";
  PngExportOptions options;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the current one and moves i past it, so the loop does not read it
    // again as an option; false when there is none.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "-o" || a == "--output") {
      if (!value(dir)) {
        err << "loomer export: -o needs a directory\n";
        return 2;
      }
    } else if (a == "--cell-width" || a == "--scale") {
      int n = 0;
      if (!value(v) || !ParseSmallNumber(v, n)) {
        err << "loomer export: " << a << " needs a number\n" << kExportUsage;
        return 2;
      }
      (a == "--scale" ? options.picture.scale : options.picture.cellWidth) = n;
    } else if (a == "--mono") {
      options.mono = true;
    } else if (name.empty() && !a.empty() && a[0] != '-') {
      name = a;
    } else {
      err << "loomer export: unexpected argument \"" << a << "\"\n" << kExportUsage;
      return 2;
    }
  }
  if (name.empty()) {
    err << kExportUsage;
    return 2;
  }
  // ExportSetPngs makes the same check for its other callers. Here it comes before a source is
  // built and counts as wrong usage, with code 2.
  if (const std::string bad = exporthost::CheckPictureOptions(options.picture); !bad.empty()) {
    err << "loomer export: " << bad << "\n";
    return 2;
  }
  // A source is built first, into a folder of its own, as list and check
  // take it.
  std::unique_ptr<PrivateFolder> folder;
  // The folder is declared outside this block because the built files in it are read later, when
  // the pictures are made.
  if (IsSourceName(name)) {
    folder = std::make_unique<PrivateFolder>();
    BuildResult built;
    RuntimeSet loaded;
    if (const int code = LoadSourceBuild(name, built, *folder, loaded, err, "export")) return code;
    name = (std::filesystem::path(folder->Path()) / built.name).string();
    // Turned from label-to-place into place-to-label; when two labels share a place, the one met
    // last replaces the other.
    for (const auto& [label, place] : built.labels) options.labels[place] = label;
  }
  SetFiles set;
  std::string error;
  if (!FindRuntimeSet(name, set, error)) {
    err << "loomer export: " << error << "\n";
    return 1;
  }
  std::vector<std::string> written;
  if (!ExportSetPngs(set, dir, options, written, error)) {
    err << "loomer export: " << error << "\n";
    // The export stops at the first failure but does not remove earlier pictures, so their number
    // is told.
    if (!written.empty())
      err << "loomer export: the " << written.size() << " picture" << (written.size() == 1 ? "" : "s")
          << " before it were written to " << dir << "\n";
    return 1;
  }
  out << "wrote " << written.size() << " picture" << (written.size() == 1 ? "" : "s") << " to " << dir << "\n";
  return 0;
}

}  // namespace loomer
