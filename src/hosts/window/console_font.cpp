/*
 * Finds PSF console fonts on the machine, unpacks and decodes them, and assembles from them one
 * 8x16 glyph for each of the 256 codes of code page 437. LoadPcFont drives the rest:
 * FontCandidates puts the paths in order of preference, ReadFontFile and ParsePsf turn each into a
 * PsfFont, and FillFromFont copies glyphs only for codes that still have none, so earlier fonts
 * win. FillGaps runs last, once real glyphs are in place. Failures come back as false with a short
 * text in `error`, which LoadPcFont words for the user or drops.
 */
#include "hosts/window/console_font.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <span>
#include <system_error>

#include "pc/bytes.h"
#include "pc/cp437.h"
#include "pc/host_files.h"
#include "pc/utf8.h"

namespace winhost {
namespace {

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTable = 0x02;
constexpr uint8_t kPsf1ModeHasSequences = 0x04;
constexpr uint32_t kPsf2HasTable = 0x01;
constexpr uint16_t kPsf1Separator = 0xFFFF;
constexpr uint16_t kPsf1StartSequence = 0xFFFE;
constexpr uint8_t kPsf2Separator = 0xFF;
constexpr uint8_t kPsf2StartSequence = 0xFE;
// Far beyond any console font; a file claiming more is damaged.
constexpr uint32_t kMaxGlyphs = 65536;
// With kMaxGlyphs this bounds the bitmaps at 65536 * 4096 = 2^28 bytes, so the size computed in
// ParsePsf cannot overflow.
constexpr uint32_t kMaxGlyphBytes = 4096;
// Applies to the unpacked bytes, so a small compressed file cannot grow without limit in memory.
constexpr size_t kMaxFontFileBytes = 8u << 20;

uint32_t Get32(const std::vector<uint8_t>& b, int at) { return pc::GetU32(b, at); }

// emplace keeps an existing entry: when a table lists a code point under several glyphs, the
// lowest glyph number stays, as the tables are read in glyph order.
void Map(PsfFont& font, char32_t cp, int glyph) { font.glyphOf.emplace(cp, glyph); }

// PSF1's table: per glyph, 16-bit code points up to FFFF; FFFE starts the
// combined sequences, which are skipped.
void ReadPsf1Table(const std::vector<uint8_t>& b, size_t at, PsfFont& font) {
  // Both bytes of a unit must be there, so an odd last byte is ignored.
  for (int glyph = 0; glyph < font.glyphCount && at + 1 < b.size(); ++glyph) {
    bool inSequences = false;
    while (at + 1 < b.size()) {
      const uint16_t unit = pc::GetU16(b, static_cast<int>(at));
      at += 2;
      if (unit == kPsf1Separator) break;
      if (unit == kPsf1StartSequence)
        inSequences = true;
      else if (!inSequences)
        Map(font, unit, glyph);
    }
  }
}

// PSF2's table: per glyph, UTF-8 characters up to FF; FE starts the
// combined sequences.
void ReadPsf2Table(const std::vector<uint8_t>& b, size_t at, PsfFont& font) {
  for (int glyph = 0; glyph < font.glyphCount && at < b.size(); ++glyph) {
    size_t end = at;
    while (end < b.size() && b[end] != kPsf2Separator) ++end;
    // Without a start marker std::find returns the entry's end, and the whole entry is single
    // characters. Searching byte by byte is sound because FE and FF never occur in UTF-8.
    const size_t sequences = std::find(b.begin() + static_cast<std::ptrdiff_t>(at),
                                       b.begin() + static_cast<std::ptrdiff_t>(end), kPsf2StartSequence) -
                             b.begin();
    // The span starts at the file's first byte, so `at` stays a file offset, and it stops at the
    // marker so that a truncated character cannot take in bytes beyond it.
    const std::span<const uint8_t> characters(b.data(), sequences);
    while (at < sequences) {
      const pc::Utf8Char c = pc::DecodeUtf8(characters, at);
      at += c.length;
      if (c.cp != pc::kNotUtf8) Map(font, c.cp, glyph);
    }
    // Steps over the separator. If the file ended without one, `at` passes b.size() and the outer
    // loop stops.
    at = end + 1;
  }
}

// Other code points that fonts give the same glyph under.
std::vector<char32_t> CodePointsFor(char32_t cp) {
  // The order is the preference: FillFromFont takes the first code point the font has. For B5
  // (micro sign) it looks for 00B5, then for the Greek mu, 03BC.
  switch (cp) {
    case 0x25BA: return {cp, 0x25B6, 0x25B8};  // right-pointing pointer
    case 0x25C4: return {cp, 0x25C0, 0x25C2};  // left-pointing pointer
    case 0x00A0: return {cp, 0x0020};
    case 0x00B5: return {cp, 0x03BC};
    case 0x00DF: return {cp, 0x03B2};
    case 0x03A3: return {cp, 0x2211};
    case 0x03A9: return {cp, 0x2126};
    case 0x03B5: return {cp, 0x2208};
    case 0x03C6: return {cp, 0x03D5, 0x2205};
    case 0x2219: return {cp, 0x00B7};
    default: return {cp};
  }
}

bool Exists(const std::filesystem::path& path) {
  std::error_code ec;
  // The error_code overload makes a missing or unreadable path false instead of an exception.
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// On failure `font` may be partly filled, so its fields count only after a true result.
bool ParsePsf(const std::vector<uint8_t>& b, PsfFont& font, std::string& error) {
  font = PsfFont{};
  size_t glyphsAt = 0;
  size_t tableAt = 0;
  bool psf2 = false;
  if (b.size() >= 4 && b[0] == kPsf1Magic[0] && b[1] == kPsf1Magic[1]) {
    const uint8_t mode = b[2];
    font.width = 8;
    font.height = b[3];
    font.glyphCount = (mode & kPsf1Mode512) ? 512 : 256;
    font.hasUnicodeTable = (mode & (kPsf1ModeHasTable | kPsf1ModeHasSequences)) != 0;
    glyphsAt = 4;
  } else if (b.size() >= 32 && std::memcmp(b.data(), kPsf2Magic, 4) == 0) {
    psf2 = true;
    const uint32_t headerSize = Get32(b, 8);
    const uint32_t flags = Get32(b, 12);
    const uint32_t count = Get32(b, 16);
    const uint32_t glyphBytes = Get32(b, 20);
    const uint32_t height = Get32(b, 24);
    const uint32_t width = Get32(b, 28);
    // Rows are padded to whole bytes: a 12x24 glyph needs 24 * 2 = 48 bytes, and a larger
    // glyphBytes is accepted as padding. Keeping headerSize within the file also keeps the
    // subtraction below from wrapping.
    if (headerSize < 32 || headerSize > b.size() || count == 0 || count > kMaxGlyphs || width == 0 || width > 64 ||
        height == 0 || height > 64 || glyphBytes > kMaxGlyphBytes || glyphBytes < height * ((width + 7) / 8)) {
      error = "the font's header is damaged";
      return false;
    }
    font.width = static_cast<int>(width);
    font.height = static_cast<int>(height);
    font.glyphCount = static_cast<int>(count);
    font.bytesPerGlyph = static_cast<int>(glyphBytes);
    font.hasUnicodeTable = (flags & kPsf2HasTable) != 0;
    glyphsAt = headerSize;
  } else {
    error = "not a PSF console font";
    return false;
  }
  // Only PSF1 can get here with a zero height; the PSF2 branch has already refused it.
  if (font.height == 0) {
    error = "the font's header is damaged";
    return false;
  }
  font.bytesPerRow = (font.width + 7) / 8;
  if (!psf2) font.bytesPerGlyph = font.height;
  const size_t glyphBytes = static_cast<size_t>(font.glyphCount) * static_cast<size_t>(font.bytesPerGlyph);
  // For a PSF1 font of 256 glyphs and 16 rows, 4096 bytes must follow the 4-byte header, and the
  // table starts at 4100.
  if (b.size() - glyphsAt < glyphBytes) {
    error = "the font file is cut short";
    return false;
  }
  font.bitmaps.assign(b.begin() + static_cast<std::ptrdiff_t>(glyphsAt),
                      b.begin() + static_cast<std::ptrdiff_t>(glyphsAt + glyphBytes));
  tableAt = glyphsAt + glyphBytes;
  // A table cut short still maps the glyphs it reaches.
  if (font.hasUnicodeTable) {
    if (psf2)
      ReadPsf2Table(b, tableAt, font);
    else
      ReadPsf1Table(b, tableAt, font);
  }
  return true;
}

int FillFromFont(const PsfFont& font, PcFont& pc) {
  // A font of another size supplies nothing, which is not an error here.
  if (font.width != kGlyphWidth || font.height != kGlyphHeight || font.bytesPerRow != 1) return 0;
  int supplied = 0;
  for (int code = 0; code < 256; ++code) {
    if (pc.present[code]) continue;
    int glyph = -1;
    if (font.hasUnicodeTable) {
      for (char32_t cp : CodePointsFor(pc::Cp437ToUnicode(static_cast<uint8_t>(code)))) {
        const auto found = font.glyphOf.find(cp);
        if (found != font.glyphOf.end()) {
          glyph = found->second;
          break;
        }
      }
    } else {
      // Of a 512-glyph font without a table, only the first 256 are used.
      glyph = code;  // a font without a table is in the PC's order
    }
    if (glyph < 0 || glyph >= font.glyphCount) continue;
    const size_t at = static_cast<size_t>(glyph) * static_cast<size_t>(font.bytesPerGlyph);
    std::memcpy(pc.rows[code], font.bitmaps.data() + at, kGlyphHeight);
    pc.present[code] = true;
    ++supplied;
  }
  return supplied;
}

int FillGaps(PcFont& pc) {
  int empty = 0;
  for (int code = 0; code < 256; ++code) {
    if (pc.present[code]) continue;
    const auto standIn = static_cast<uint8_t>(pc::Cp437ToAscii(static_cast<uint8_t>(code)));
    if (standIn != code && pc.present[standIn])
      std::memcpy(pc.rows[code], pc.rows[standIn], kGlyphHeight);
    else
      std::memset(pc.rows[code], 0, kGlyphHeight);
    ++empty;
  }
  return empty;
}

bool ReadFontFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  bytes.clear();
  // Only a regular file, refused at once otherwise (a FIFO would hold the
  // open for ever, a device would never end). gzread passes a file that is
  // not compressed through unchanged.
  std::string reason;
  int err = 0;
  const int fd = pc::OpenRegularFile(path, O_RDONLY, reason, err);
  if (fd < 0) {
    error = reason == "not found" ? "no such file" : "cannot open it: " + reason;
    return false;
  }
  // Once gzdopen succeeds the descriptor belongs to `file` and gzclose closes it; only when it
  // fails must it be closed here.
  gzFile file = gzdopen(fd, "rb");
  if (file == nullptr) {
    ::close(fd);
    error = "cannot open it";
    return false;
  }
  uint8_t chunk[16384];
  for (;;) {
    const int n = gzread(file, chunk, sizeof chunk);
    if (n < 0) {
      gzclose(file);
      error = "cannot read it";
      return false;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
    // Checked after each chunk, so the buffer passes the limit by at most 16384 bytes.
    if (bytes.size() > kMaxFontFileBytes) {
      gzclose(file);
      error = "too large for a console font";
      return false;
    }
  }
  gzclose(file);
  return true;
}

const std::vector<std::string>& StandardFontDirs() {
  static const std::vector<std::string> dirs = {"/usr/share/consolefonts", "/usr/share/kbd/consolefonts",
                                                "/usr/lib/kbd/consolefonts", "/lib/kbd/consolefonts"};
  return dirs;
}

std::vector<std::string> FontCandidates(const std::string& explicitPath, const std::vector<std::string>& fontDirs) {
  // The default console font of kbd is the adapter's own in full; of the
  // console-setup fonts, FullGreek's VGA font holds the most of code page
  // 437, and the Latin and Unicode ones have the accented letters it lacks.
  static const char* const kKnown[] = {
      "default8x16.psfu.gz", "default8x16.psf.gz",       "default8x16.psfu",
      "default8x16.psf",     "FullGreek-VGA16.psf.gz",   "Lat15-VGA16.psf.gz",
      "Uni2-VGA16.psf.gz",   "FullCyrSlav-VGA16.psf.gz", "Uni1-VGA16.psf.gz",
  };
  std::vector<std::string> out;
  auto add = [&out](const std::string& path) {
    if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
  };
  // Added without checking that it exists, so that LoadPcFont reports a bad path instead of
  // silently using another font.
  if (!explicitPath.empty()) add(explicitPath);
  for (const std::string& dir : fontDirs)
    for (const char* name : kKnown)
      if (Exists(std::filesystem::path(dir) / name)) add((std::filesystem::path(dir) / name).string());
  for (const std::string& dir : fontDirs) {
    std::error_code ec;
    std::vector<std::string> others;
    // A missing directory yields no entries, and an error midway ends the walk but keeps the names
    // already found.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.find("VGA16.psf") != std::string::npos && name.find("Terminus") == std::string::npos &&
          Exists(it->path()))
        others.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting makes the choice repeatable.
    std::sort(others.begin(), others.end());
    for (const std::string& path : others) add(path);
  }
  return out;
}

bool LoadPcFont(const std::string& explicitPath, const std::vector<std::string>& fontDirs, PcFont& pc,
                std::string& error) {
  pc = PcFont{};
  int supplied = 0;
  for (const std::string& path : FontCandidates(explicitPath, fontDirs)) {
    std::vector<uint8_t> bytes;
    PsfFont font;
    std::string why;
    const bool usable = ReadFontFile(path, bytes, why) && ParsePsf(bytes, font, why);
    // The explicit font is the first candidate, so a bad one fails the load before any other is
    // tried. Fonts found by searching are merely skipped when unusable.
    if (path == explicitPath) {
      if (usable && (font.width != kGlyphWidth || font.height != kGlyphHeight))
        why = "it is " + std::to_string(font.width) + "x" + std::to_string(font.height) + ", not 8x16";
      if (!usable || font.width != kGlyphWidth || font.height != kGlyphHeight) {
        error = "cannot use the font " + path + ": " + why;
        return false;
      }
    }
    if (!usable) continue;
    supplied += FillFromFont(font, pc);
    if (std::all_of(std::begin(pc.present), std::end(pc.present), [](bool p) { return p; })) break;
  }
  if (supplied == 0) {
    std::string dirs;
    for (const std::string& dir : fontDirs) dirs += (dirs.empty() ? "" : ", ") + dir;
    error = "no 8x16 PC console font (such as Uni2-VGA16.psf.gz) was found in " + dirs +
            "; install console-setup-linux, or name a PSF font with --font";
    return false;
  }
  FillGaps(pc);
  return true;
}

}  // namespace winhost
