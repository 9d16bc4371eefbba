/*
 * Makes one HTML file that holds a web player and, unless the player alone is asked for, a
 * presentation inside it. The command reads its arguments, takes the first player page it can read
 * from an ordered list of places, and loads the runtime set, building it first when a source is
 * named. The set's files become Base64 text in a JSON object, which replaces an empty script
 * element in the page. The output is written last, so a failure in an earlier step leaves the
 * output file untouched.
 */
#include "loomer/exports/export_html.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "hosts/headless/trace.h"
#include "loomer/art/input_files.h"
#include "loomer/commands/play.h"
#include "loomer/runtime/runtime_set.h"
#include "loomer/runtime/safe_output.h"

namespace loomer {
namespace {

namespace fs = std::filesystem;

// The text searched for in the page, matched byte for byte: a page whose element differs even in a
// space or in attribute order is refused.
constexpr char kShowPlace[] = "<script type=\"application/json\" id=\"lessonloom-show\"></script>";
constexpr char kUsage[] =
    "Usage: loomer export html NAME|SOURCE.toml -o FILE [--repeat] [--no-logo] [--advance SECONDS] [--mono] [--page "
    "PLAYER]\n"
    "       loomer export html --player -o FILE [--page PLAYER]\n";

// A JSON string as the trace writes it, with "<", ">" and "&" escaped too,
// so that it can stand inside a script element.
std::string JsonString(const std::string& text) {
  std::string out;
  for (char c : TraceJsonString(text)) {
    if (c == '<' || c == '>' || c == '&') {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

// The page, a regular file of a page's size at most.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  std::vector<uint8_t> data;
  if (!ReadInputFile(path, kMaxPageFileBytes, "a player page", data, error)) return false;
  bytes.assign(data.begin(), data.end());
  return true;
}

// Follows the link to the running program, so the result doesn't depend on the working directory
// or on how it was called. Empty when the link cannot be read; the caller then leaves out the
// places that depend on it.
std::string ProgramDirectory() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.parent_path().string();
}

}  // namespace

// Each three bytes make 24 bits, written as four digits of six bits. A short last group is filled
// with zero bits and padded with "=": the bytes 4D 61 give n = 4D6100 and the text "TWE=", and 4D
// alone gives "TQ==". No bytes give an empty string.
std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t n = (uint32_t{bytes[i]} << 16) | (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0) |
                       (i + 2 < bytes.size() ? uint32_t{bytes[i + 2]} : 0);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

// The parameters keep a fixed order whatever order the options came in: 5 seconds with repeat
// gives "params":["5","R"]. A negative advanceSeconds means none was given, while 0 is passed on
// as "0". The Base64 text goes in unescaped, as its alphabet has no quote, backslash or "<".
std::string ShowJson(const HtmlShow& show) {
  std::string params;
  auto param = [&](const std::string& p) { params += (params.empty() ? "" : ",") + JsonString(p); };
  if (show.advanceSeconds >= 0) param(std::to_string(show.advanceSeconds));
  if (show.repeat) param("R");
  if (show.noLogo) param("L");
  std::string files;
  for (const auto& [name, bytes] : show.files)
    files += (files.empty() ? "[" : ",[") + JsonString(name) + ",\"" + Base64(bytes) + "\"]";
  return "{\"name\":" + JsonString(show.name) + ",\"params\":[" + params +
         "],\"mono\":" + (show.mono ? "true" : "false") + ",\"files\":[" + files + "]}";
}

// Fills the first empty place and keeps the rest of the page byte for byte. On failure only error
// is set and page stays as it was.
bool EmbedShow(const std::string& playerPage, const HtmlShow& show, std::string& page, std::string& error) {
  const size_t at = playerPage.find(kShowPlace);
  if (at == std::string::npos) {
    error = "not a Lessonloom player page (it has no place for a presentation)";
    return false;
  }
  // The start of kShowPlace without its closing tag; the two must change together. Once filled,
  // the element no longer matches kShowPlace, so a page with a single place cannot be given a
  // second show.
  const std::string placeOpen = "<script type=\"application/json\" id=\"lessonloom-show\">";
  page = playerPage.substr(0, at) + placeOpen + ShowJson(show) + "</script>" +
         playerPage.substr(at + sizeof kShowPlace - 1);
  return true;
}

// Listed in the order they are tried. A page named explicitly is the only candidate, so a mistyped
// name fails instead of quietly falling back to another page.
std::vector<std::string> PlayerPageCandidates(const std::string& explicitPath) {
  if (!explicitPath.empty()) return {explicitPath};
  std::vector<std::string> candidates;
  if (const char* env = std::getenv("LESSONLOOM_WEB_PAGE"); env != nullptr && *env != 0) candidates.emplace_back(env);
  const std::string self = ProgramDirectory();
  // An installed loomer looks in its own installation only: beside its
  // bin/ (share/lessonloom/), then under the prefix it was configured for.
  if (!self.empty()) candidates.push_back((fs::path(self) / LL_PAGE_FROM_BIN).lexically_normal().string());
  candidates.emplace_back(LL_PAGE_INSTALL_PATH);
  // The loomer of a work tree's build, run where it was built, takes the
  // page that build makes; a copy anywhere else never does.
  std::error_code ec;
  // Compares the directories themselves, not their spelling, so a path through a symbolic link
  // still matches. With ec, a build directory that no longer exists gives false instead of an
  // exception.
  if (!self.empty() && fs::equivalent(self, LL_LOOMER_BUILD_DIR, ec)) candidates.emplace_back(LL_WEB_PAGE_PATH);
  return candidates;
}

// Returns 2 for wrong usage and 1 when a page, set or output file fails; a failed source build
// returns its own code.
int CommandExportHtml(const Args& args, std::ostream& out, std::ostream& err) {
  std::string name, output, pagePath;
  bool playerOnly = false;
  HtmlShow show;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i onto the value, so the loop's own step then passes over it. The next argument is
    // taken even when it starts with "-".
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    if (a == "-o" || a == "--output") {
      if (!value(output)) {
        err << "loomer export html: -o needs a file name\n" << kUsage;
        return 2;
      }
    } else if (a == "--page") {
      if (!value(pagePath)) {
        err << "loomer export html: --page needs the player page's file name\n" << kUsage;
        return 2;
      }
    } else if (a == "--advance") {
      std::string v;
      int n = 0;
      if (!value(v) || !ParseSmallNumber(v, n) || n > 99) {
        err << "loomer export html: --advance needs a number of seconds from 0 to 99\n" << kUsage;
        return 2;
      }
      show.advanceSeconds = n;
    } else if (a == "--repeat") {
      show.repeat = true;
    } else if (a == "--no-logo") {
      show.noLogo = true;
    } else if (a == "--mono") {
      show.mono = true;
    } else if (a == "--player") {
      playerOnly = true;
    } else if (name.empty() && !a.empty() && a[0] != '-') {
      name = a;
    } else {
      err << "loomer export html: unexpected argument \"" << a << "\"\n" << kUsage;
      return 2;
    }
  }
  // Exactly one of --player and a name must be given: the comparison is true both when neither is
  // there and when both are. The show's options are refused with --player, as there is no show to
  // carry them.
  if (output.empty() || (playerOnly == !name.empty()) ||
      (playerOnly && (show.repeat || show.noLogo || show.mono || show.advanceSeconds >= 0))) {
    err << (playerOnly && !name.empty() ? "loomer export html: --player takes no presentation\n" : "") << kUsage;
    return 2;
  }

  std::string playerPage;
  std::string tried;
  for (const std::string& candidate : PlayerPageCandidates(pagePath)) {
    std::string why;
    if (ReadWholeFile(candidate, playerPage, why)) {
      // Later messages then name the page that was really used, not the one asked for.
      pagePath = candidate;
      break;
    }
    // Each with the reason it was not taken (not there, a FIFO, too large).
    tried += "\n  " + candidate + ": " + why;
    playerPage.clear();
  }
  if (playerPage.empty()) {
    err << "loomer export html: the web player page was not found (build it with 'make web', or name it with "
           "--page); looked for:"
        << tried << "\n";
    return 1;
  }

  std::string page = playerPage;
  if (!playerOnly) {
    RuntimeSet set;
    std::string error;
    // A source is built first, as list and check take it.
    BuildResult built;
    // Declared out here so that the folder outlasts the branch and is still there while the set is
    // embedded; it is made only for a source.
    std::unique_ptr<PrivateFolder> folder;
    if (IsSourceName(name)) {
      folder = std::make_unique<PrivateFolder>();
      if (const int code = LoadSourceBuild(name, built, *folder, set, err, "export html")) return code;
    } else if (!LoadRuntimeSet(name, set, error)) {
      err << "loomer export html: " << error << "\n";
      return 1;
    }
    // Only the last part of each path goes into the page, so the directories of this machine do
    // not.
    show.name = fs::path(set.base).filename().string();
    for (const SectionFile& section : set.sections)
      show.files.emplace_back(fs::path(section.path).filename().string(), section.bytes);
    if (!EmbedShow(playerPage, show, page, error)) {
      err << "loomer export html: " << pagePath << ": " << error << "\n";
      return 1;
    }
  } else if (playerPage.find(kShowPlace) == std::string::npos) {
    // The player alone is checked too, though nothing is put in it, so the exported file can
    // itself serve as a --page later.
    err << "loomer export html: " << pagePath << ": not a Lessonloom player page\n";
    return 1;
  }
  // Written beside it and renamed onto it: a page that cannot be written
  // leaves the one there as it was.
  if (const std::string why =
          WriteFileWhole(output, std::span(reinterpret_cast<const uint8_t*>(page.data()), page.size()));
      !why.empty()) {
    err << "loomer export html: cannot write " << output << ": " << why << "\n";
    return 1;
  }
  // Whole kilobytes, rounded down: 2047 bytes are shown as 1 KB.
  out << "wrote " << output << " (" << page.size() / 1024 << " KB"
      << (playerOnly ? ", the player alone" : ", " + std::to_string(show.files.size()) + (show.files.size() == 1 ? " section file" : " section files")) << ")\n";
  return 0;
}

}  // namespace loomer
