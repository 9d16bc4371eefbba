#include "loomer/sources/recording/screen_emulator.h"

#include <vterm.h>

#include <algorithm>

#include "hosts/common/key_names.h"
#include "loomer/art/escape_limits.h"
#include "loomer/sources/recording/pc_mapping.h"
#include "pc/cp437.h"

namespace recording {
namespace {

constexpr int kMaxSide = 1000;

int Clamp(int v) { return std::clamp(v, 1, kMaxSide); }

int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
  auto* e = static_cast<ScreenEmulator*>(user);
  switch (prop) {
    case VTERM_PROP_TITLE: e->title_ = val->string != nullptr ? val->string : ""; break;
    case VTERM_PROP_ALTSCREEN: e->altScreen_ = val->boolean != 0; break;
    case VTERM_PROP_CURSORVISIBLE: e->cursorVisible_ = val->boolean != 0; break;
    case VTERM_PROP_CURSORSHAPE: e->cursorShape_ = val->number; break;
    default: break;
  }
  return 1;
}

void KeyOutput(const char* s, size_t len, void* user) { static_cast<ScreenEmulator*>(user)->keyOutput_.append(s, len); }

// A cell's colour as a PC colour; a default colour is the PC's own.
int ColourOf(const VTermColor& c, bool background) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c)) return 7;
  if (VTERM_COLOR_IS_DEFAULT_BG(&c)) return 0;
  const int count = background ? 8 : 16;
  if (VTERM_COLOR_IS_INDEXED(&c)) return PcColourOfIndex(c.indexed.idx, count);
  return NearestPcColour(static_cast<Rgb>(c.rgb.red) << 16 | static_cast<Rgb>(c.rgb.green) << 8 | c.rgb.blue, count);
}

bool IsLowAnsiIndex(const VTermColor& c) {
  return VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 8 && !VTERM_COLOR_IS_DEFAULT_FG(&c);
}

// The key of the emulator's table for a PC key, by the key's name.
struct NamedVtermKey {
  const char* name;
  VTermKey key;
  VTermModifier mod;
};
constexpr NamedVtermKey kVtermKeys[] = {
    {"Enter", VTERM_KEY_ENTER, VTERM_MOD_NONE},     {"Tab", VTERM_KEY_TAB, VTERM_MOD_NONE},
    {"Shift-Tab", VTERM_KEY_TAB, VTERM_MOD_SHIFT},  {"Backspace", VTERM_KEY_BACKSPACE, VTERM_MOD_NONE},
    {"Esc", VTERM_KEY_ESCAPE, VTERM_MOD_NONE},      {"Up", VTERM_KEY_UP, VTERM_MOD_NONE},
    {"Down", VTERM_KEY_DOWN, VTERM_MOD_NONE},       {"Left", VTERM_KEY_LEFT, VTERM_MOD_NONE},
    {"Right", VTERM_KEY_RIGHT, VTERM_MOD_NONE},     {"Ins", VTERM_KEY_INS, VTERM_MOD_NONE},
    {"Del", VTERM_KEY_DEL, VTERM_MOD_NONE},         {"Home", VTERM_KEY_HOME, VTERM_MOD_NONE},
    {"End", VTERM_KEY_END, VTERM_MOD_NONE},         {"PgUp", VTERM_KEY_PAGEUP, VTERM_MOD_NONE},
    {"PgDn", VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE},   {"Ctrl-Left", VTERM_KEY_LEFT, VTERM_MOD_CTRL},
    {"Ctrl-Right", VTERM_KEY_RIGHT, VTERM_MOD_CTRL}, {"Ctrl-Home", VTERM_KEY_HOME, VTERM_MOD_CTRL},
    {"Ctrl-End", VTERM_KEY_END, VTERM_MOD_CTRL},    {"Ctrl-PgUp", VTERM_KEY_PAGEUP, VTERM_MOD_CTRL},
    {"Ctrl-PgDn", VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL},
};

}  // namespace

uint8_t PcAttribute(const CellLook& look) {
  int fg = look.fg & 15, bg = look.bg & 7;
  if (look.reverse) {
    const int was = fg;
    fg = bg;
    bg = was & 7;
  }
  if (look.bold && fg < 8) fg += 8;
  return static_cast<uint8_t>((look.blink ? 0x80 : 0) | bg << 4 | fg);
}

ScreenEmulator::ScreenEmulator(int cols, int rows) : cols_(Clamp(cols)), rows_(Clamp(rows)) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, KeyOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = SetTermProp;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  cursorShape_ = 0;  // the reset's own block is no choice of the program's
}

ScreenEmulator::~ScreenEmulator() { vterm_free(vt_); }

void ScreenEmulator::Pass(const std::string& bytes) {
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
}

void ScreenEmulator::Feed(const char* bytes, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (escape_ == 0) {
      if (b == 0x1B) {
        escape_ = 1;
        continue;
      }
      if (b >= 0x20 && b < 0x7F) glyphSeen_ = true;
      out += static_cast<char>(b);
    } else if (escape_ == 1) {
      if (b == '[') {
        escape_ = 2;
        sequence_ = "\x1b[";
        parameters_ = 1;
        digits_ = 0;
        overLimit_ = false;
        continue;
      }
      out += '\x1b';
      if (b == 0x1B) continue;  // another escape begins
      out += static_cast<char>(b);
      escape_ = 0;
    } else {
      // A control sequence: passed on whole once it ends, unless it is
      // beyond what the emulator keeps (more than 16 parameters, one of
      // more than 5 digits, more than 64 bytes), which is left out.
      if (b == 0x1B || b == 0x18 || b == 0x1A) {  // cut short: ESC begins another, CAN and SUB cancel it
        if (!overLimit_) out += sequence_;
        if (b != 0x1B) out += static_cast<char>(b);
        sequence_.clear();
        escape_ = b == 0x1B ? 1 : 0;
        overLimit_ = false;
        continue;
      }
      if (b == ';' || b == ':') {
        ++parameters_;
        digits_ = 0;
      } else if (b >= '0' && b <= '9') {
        ++digits_;
      }
      if (parameters_ > loomer::kMaxEscapeParameters || digits_ > loomer::kMaxParameterDigits ||
          sequence_.size() >= loomer::kMaxEscapeBytes)
        overLimit_ = true;
      if (!overLimit_) sequence_ += static_cast<char>(b);
      if (b >= 0x40 && b <= 0x7E) {
        // A repeat of the last character before any was written would
        // repeat nothing for ever.
        if (overLimit_ || (b == 'b' && !glyphSeen_))
          ++leftOut;
        else
          out += sequence_;
        sequence_.clear();
        escape_ = 0;
        overLimit_ = false;
      }
    }
  }
  Pass(out);
}

void ScreenEmulator::Resize(int cols, int rows) {
  cols_ = Clamp(cols);
  rows_ = Clamp(rows);
  vterm_set_size(vt_, rows_, cols_);
}

void ScreenEmulator::Take(int left, int top, Screen& cells, pc::CursorState& cursor, std::set<char32_t>& replaced) const {
  for (int row = 0; row < pc::kScreenRows; ++row)
    for (int col = 0; col < pc::kScreenCols; ++col) {
      const size_t at = (static_cast<size_t>(row) * pc::kScreenCols + col) * 2;
      cells[at] = ' ';
      cells[at + 1] = 0x07;
      const int tr = top - 1 + row, tc = left - 1 + col;
      if (tr < 0 || tc < 0 || tr >= rows_ || tc >= cols_) continue;
      VTermScreenCell c{};
      if (!vterm_screen_get_cell(screen_, VTermPos{tr, tc}, &c)) continue;
      int code = ' ';
      // The second half of a wide character is no character of its own.
      if (c.chars[0] != 0 && c.chars[0] != static_cast<uint32_t>(-1)) {
        code = NearPcCharacter(c.chars[0]);
        if (code < 0) {
          if (replaced.size() < 1000) replaced.insert(static_cast<char32_t>(c.chars[0]));
          code = kReplacementMark;
        }
      }
      CellLook look;
      look.fg = ColourOf(c.fg, false);
      look.bg = ColourOf(c.bg, true);
      look.bold = c.attrs.bold && (VTERM_COLOR_IS_DEFAULT_FG(&c.fg) || IsLowAnsiIndex(c.fg));
      look.blink = c.attrs.blink;
      look.reverse = c.attrs.reverse;
      cells[at] = static_cast<uint8_t>(code);
      cells[at + 1] = PcAttribute(look);
    }
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  cursor.col = std::clamp(pos.col - (left - 1) + 1, 1, pc::kScreenCols);
  cursor.row = std::clamp(pos.row - (top - 1) + 1, 1, pc::kScreenRows);
  const bool inside = pos.col >= left - 1 && pos.col < left - 1 + pc::kScreenCols && pos.row >= top - 1 &&
                      pos.row < top - 1 + pc::kScreenRows;
  // A block is all eight scan lines, an underline the last two; the PC has
  // no bar beside its character, and the thin underline is nearest. A
  // program that never chose a shape gets the PC's own, the underline.
  cursor.startLine = cursorShape_ == VTERM_PROP_CURSORSHAPE_BLOCK ? 0 : 6;
  cursor.endLine = 7;
  if (!cursorVisible_ || !inside) cursor.startLine |= 0x20;
}

std::string ScreenEmulator::KeyBytes(pc::KeyStroke key) {
  keyOutput_.clear();
  // A character key is its character, whatever scan code came with it.
  if (key.ch != 0) key.scan = 0;
  const std::string name = keynames::NameOfKey(key);
  for (const NamedVtermKey& k : kVtermKeys)
    if (name == k.name) {
      vterm_keyboard_key(vt_, k.key, k.mod);
      return keyOutput_;
    }
  // Function keys: F1..F12, with Shift, Ctrl or Alt.
  const struct {
    const char* prefix;
    VTermModifier mod;
  } kShifts[] = {{"Shift-", VTERM_MOD_SHIFT}, {"Ctrl-", VTERM_MOD_CTRL}, {"Alt-", VTERM_MOD_ALT}, {"", VTERM_MOD_NONE}};
  for (const auto& s : kShifts) {
    const std::string prefix = s.prefix;
    if (name.rfind(prefix + "F", 0) == 0 && name.size() > prefix.size() + 1) {
      const std::string digits = name.substr(prefix.size() + 1);
      if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() <= 2) {
        vterm_keyboard_key(vt_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(std::stoi(digits))), s.mod);
        return keyOutput_;
      }
    }
  }
  if (name.rfind("Alt-", 0) == 0 && name.size() == 5) {
    vterm_keyboard_unichar(vt_, static_cast<uint32_t>(name[4] >= 'A' && name[4] <= 'Z' ? name[4] + 32 : name[4]),
                           VTERM_MOD_ALT);
    return keyOutput_;
  }
  // A character key: control characters as they are, the rest as the
  // Unicode glyph of its code page 437 code.
  if (key.ch != 0) {
    if (key.ch < 0x20 || key.ch == 0x7F) return std::string(1, static_cast<char>(key.ch));
    vterm_keyboard_unichar(vt_, static_cast<uint32_t>(pc::Cp437ToUnicode(key.ch)), VTERM_MOD_NONE);
    return keyOutput_;
  }
  return "";
}

}  // namespace recording
