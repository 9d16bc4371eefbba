// Reading art files. ANSI escape sequences are interpreted by libvterm: the
// file's code page 437 bytes go in as the Unicode glyphs they stand for, so
// that the terminal emulator never takes a PC glyph for a control, and the
// cells come back as code page 437 with PC attributes.
#include "loomer/art/art_files.h"

#include <vterm.h>

#include <algorithm>
#include <iterator>

#include "loomer/art/escape_limits.h"
#include "loomer/art/input_files.h"
#include "pc/bytes.h"
#include "pc/cp437.h"
#include "pc/screen_geometry.h"

namespace loomer {
namespace {

constexpr int kMaxCols = pc::kScreenCols;
constexpr int kMaxRows = pc::kScreenRows;
// Rows of the emulator's screen: room for a file that runs far past 25
// rows, so that its height can be told (and refused).
constexpr int kEmulatorRows = 200;
constexpr size_t kSauceSize = 128;
constexpr uint8_t kEndOfFile = 0x1A;

uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return pc::GetU16(b, static_cast<int>(at)); }

bool CheckSize(int width, int height, ArtImage& out, std::string& error) {
  if (width > kMaxCols) {
    error = "the picture is " + std::to_string(width) + " columns wide; a screen has 80";
    return false;
  }
  if (height > kMaxRows) {
    error = "the picture is " + std::to_string(height) + " rows tall; a screen has 25";
    return false;
  }
  out.width = width;
  out.height = height;
  return true;
}

// ANSI colour numbers (red = 1, blue = 4) to the PC's (blue = 1, red = 4).
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

uint8_t PcColour(const VTermColor& c, uint8_t fallback) {
  if (VTERM_COLOR_IS_INDEXED(&c)) {
    const uint8_t i = c.indexed.idx;
    if (i < 8) return kAnsiToPc[i];
    if (i < 16) return static_cast<uint8_t>(kAnsiToPc[i - 8] + 8);
  }
  return fallback;
}

int NoScrollback(int, const VTermScreenCell*, void* user) {
  *static_cast<bool*>(user) = true;
  return 1;
}

}  // namespace

SauceRecord ReadSauce(const std::vector<uint8_t>& bytes) {
  SauceRecord s;
  s.dataSize = bytes.size();
  if (bytes.size() >= kSauceSize) {
    const size_t at = bytes.size() - kSauceSize;
    if (std::equal(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 7, "SAUCE00")) {
      s.present = true;
      s.dataType = bytes[at + 94];
      s.fileType = bytes[at + 95];
      s.info1 = Get16(bytes, at + 96);
      s.info2 = Get16(bytes, at + 98);
      s.flags = bytes[at + 105];
      size_t end = at;
      // A comment block of 64-byte lines may stand before the record.
      const size_t comments = bytes[at + 104];
      const size_t block = 5 + 64 * comments;
      if (comments > 0 && end >= block &&
          std::equal(bytes.begin() + static_cast<long>(end - block), bytes.begin() + static_cast<long>(end - block) + 5,
                     "COMNT"))
        end -= block;
      if (end > 0 && bytes[end - 1] == kEndOfFile) --end;
      s.dataSize = end;
    }
  }
  return s;
}

bool DecodeAnsi(const std::vector<uint8_t>& bytes, ArtImage& out, std::string& error) {
  const SauceRecord sauce = ReadSauce(bytes);
  int width = kMaxCols;
  // Character data (1) of the ANSI kinds: the record tells the width the
  // picture was drawn in, where lines wrap.
  if (sauce.present && sauce.dataType == 1 && sauce.info1 > 0) width = sauce.info1;
  if (width > kMaxCols) return CheckSize(width, 0, out, error);

  std::string utf8;
  for (size_t i = 0; i < sauce.dataSize; ++i) {
    const uint8_t b = bytes[i];
    if (b == kEndOfFile) break;  // what follows is no longer the picture
    // Art editors save and restore the cursor with CSI s and CSI u; the
    // emulator knows the same as ESC 7 and ESC 8.
    if (b == 0x1B && i + 2 < sauce.dataSize && bytes[i + 1] == '[' && (bytes[i + 2] == 's' || bytes[i + 2] == 'u')) {
      utf8 += bytes[i + 2] == 's' ? "\x1b"
                                    "7"
                                  : "\x1b"
                                    "8";
      i += 2;
      continue;
    }
    if (b == 0x1B || b == '\r' || b == '\n' || b == '\b' || b == '\t')
      utf8 += static_cast<char>(b);
    else if (b >= 0x20 && b < 0x7F)
      utf8 += static_cast<char>(b);
    else
      utf8 += pc::Cp437ToUtf8(b);  // the PC draws these codes as glyphs
  }

  VTerm* vt = vterm_new(kEmulatorRows, width);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  bool scrolled = false;
  VTermScreenCallbacks callbacks{};
  callbacks.sb_pushline = NoScrollback;
  vterm_screen_set_callbacks(screen, &callbacks, &scrolled);
  vterm_screen_reset(screen, 1);
  std::string limited;
  if (const size_t left = LimitEscapeSequences(utf8, limited); left > 0)
    out.warnings.push_back(std::to_string(left) + " escape sequence" + (left == 1 ? " was" : "s were") +
                           " left out: more than " + std::to_string(kMaxEscapeParameters) +
                           " parameters, a parameter of more than " + std::to_string(kMaxParameterDigits) +
                           " digits, longer than " + std::to_string(kMaxEscapeBytes) + " bytes, or never ended");
  // Fed a piece at a time, and no more once the picture has scrolled: it
  // is then too tall whatever follows (and the emulator is never handed
  // megabytes of text).
  constexpr size_t kPiece = 4096;
  for (size_t at = 0; at < limited.size() && !scrolled; at += kPiece)
    vterm_input_write(vt, limited.data() + at, std::min(kPiece, limited.size() - at));

  std::vector<uint8_t> cells(static_cast<size_t>(kEmulatorRows) * width * 2);
  int height = 0;
  for (int row = 0; row < kEmulatorRows; ++row)
    for (int col = 0; col < width; ++col) {
      VTermScreenCell c{};
      vterm_screen_get_cell(screen, VTermPos{row, col}, &c);
      int code = c.chars[0] == 0 ? ' ' : pc::UnicodeToCp437(c.chars[0]);
      if (code < 0) code = '?';
      uint8_t fg = PcColour(c.fg, 7);
      uint8_t bg = PcColour(c.bg, 0);
      if (c.attrs.reverse) std::swap(fg, bg);
      if (c.attrs.bold && fg < 8) fg = static_cast<uint8_t>(fg + 8);
      // Blinking is how the PC's attribute gives a bright background.
      if (c.attrs.blink && bg < 8) bg = static_cast<uint8_t>(bg + 8);
      const uint8_t attr = static_cast<uint8_t>((bg << 4) | fg);
      const size_t at = (static_cast<size_t>(row) * width + col) * 2;
      cells[at] = static_cast<uint8_t>(code);
      cells[at + 1] = attr;
      if (code != ' ' || attr != 0x07) height = std::max(height, row + 1);
    }
  vterm_free(vt);
  if (scrolled) height = kEmulatorRows + 1;
  if (!CheckSize(width, height, out, error)) return false;
  cells.resize(static_cast<size_t>(height) * width * 2);
  out.cells = std::move(cells);
  return true;
}

bool DecodeBin(const std::vector<uint8_t>& bytes, ArtImage& out, std::string& error) {
  const SauceRecord sauce = ReadSauce(bytes);
  int width = kMaxCols;
  // Binary text (5) keeps half its width in the file type.
  if (sauce.present && sauce.dataType == 5 && sauce.fileType > 0) width = sauce.fileType * 2;
  const size_t rowBytes = static_cast<size_t>(width) * 2;
  if (sauce.dataSize % rowBytes != 0) {
    error = "a BIN file holds whole rows of " + std::to_string(rowBytes) + " bytes; this one has " +
            std::to_string(sauce.dataSize) + " bytes";
    return false;
  }
  if (!CheckSize(width, static_cast<int>(sauce.dataSize / rowBytes), out, error)) return false;
  out.cells.assign(bytes.begin(), bytes.begin() + static_cast<long>(sauce.dataSize));
  return true;
}

bool DecodeXBin(const std::vector<uint8_t>& bytes, ArtImage& out, std::string& error) {
  constexpr size_t kHeader = 11;
  if (bytes.size() < kHeader || !std::equal(bytes.begin(), bytes.begin() + 5, "XBIN\x1A")) {
    error = "not an XBin file (it does not start with XBIN)";
    return false;
  }
  const int width = Get16(bytes, 5);
  const int height = Get16(bytes, 7);
  const int fontHeight = bytes[9];
  const uint8_t flags = bytes[10];
  const bool palette = flags & 1, font = flags & 2, compressed = flags & 4, wideFont = flags & 16;
  if (!CheckSize(width, height, out, error)) return false;
  size_t at = kHeader;
  if (palette) {
    at += 48;
    out.warnings.push_back("it has its own palette; the player shows the PC's own colours");
  }
  if (font) {
    at += static_cast<size_t>(fontHeight) * (wideFont ? 512 : 256);
    out.warnings.push_back("it has its own font; the player shows the PC's own characters");
  }
  const size_t need = static_cast<size_t>(width) * height * 2;
  const SauceRecord sauce = ReadSauce(bytes);
  const size_t end = sauce.dataSize;
  std::vector<uint8_t> cells;
  cells.reserve(need);
  auto truncated = [&]() {
    error = "the XBin file ends inside its picture";
    return false;
  };
  if (!compressed) {
    if (at > end || end - at < need) return truncated();
    cells.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + need));
  } else {
    // Runs: two bits tell what repeats (nothing, the character, the
    // attribute, both), six bits one less than the count.
    while (cells.size() < need) {
      if (at >= end) return truncated();
      const uint8_t head = bytes[at++];
      const int kind = head >> 6;
      const int count = (head & 0x3F) + 1;
      auto take = [&]() -> int { return at < end ? bytes[at++] : -1; };
      int ch = -1, attr = -1;
      if (kind == 1 || kind == 3) ch = take();
      if (kind == 2 || kind == 3) attr = take();
      if ((kind == 1 || kind == 3) && ch < 0) return truncated();
      if ((kind == 2 || kind == 3) && attr < 0) return truncated();
      for (int i = 0; i < count && cells.size() < need; ++i) {
        const int c = kind == 1 || kind == 3 ? ch : take();
        const int a = kind == 2 || kind == 3 ? attr : take();
        if (c < 0 || a < 0) return truncated();
        cells.push_back(static_cast<uint8_t>(c));
        cells.push_back(static_cast<uint8_t>(a));
      }
    }
  }
  out.cells = std::move(cells);
  return true;
}

ArtKind ArtKindOf(const std::string& path) {
  std::string lower;
  for (char c : path) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  auto endsWith = [&](const char* e) {
    const std::string s(e);
    return lower.size() >= s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0;
  };
  if (endsWith(".ans")) return ArtKind::kAnsi;
  if (endsWith(".bin")) return ArtKind::kBin;
  if (endsWith(".xb") || endsWith(".xbin")) return ArtKind::kXBin;
  return ArtKind::kNone;
}

bool ReadArtFile(const std::string& path, ArtImage& out, std::string& error) {
  const ArtKind kind = ArtKindOf(path);
  if (kind == ArtKind::kNone) {
    error = "an art file is .ans, .bin or .xb";
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!ReadInputFile(path, kMaxArtFileBytes, "an art file", bytes, error)) return false;
  out = ArtImage{};
  switch (kind) {
    case ArtKind::kAnsi: return DecodeAnsi(bytes, out, error);
    case ArtKind::kBin: return DecodeBin(bytes, out, error);
    case ArtKind::kXBin: return DecodeXBin(bytes, out, error);
    case ArtKind::kNone: break;
  }
  return false;
}

}  // namespace loomer
