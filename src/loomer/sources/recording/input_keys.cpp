/*
 * Turns terminal input bytes into PC key strokes with libtermkey. Push feeds the bytes to the
 * library and collects finished keys through Drain; Flush calls Drain with force so that a
 * half-received sequence is resolved too. Drain hands each decoded key to PcKey, which looks up
 * most keys by name and plain characters by their code page 437 code. The library's handle keeps
 * unfinished sequences between calls, so one decoder should serve one stream of bytes, in order.
 */
#include "loomer/sources/recording/input_keys.h"

#include <termkey.h>

#include <cstring>
#include <optional>

#include "hosts/common/key_names.h"
#include "pc/cp437.h"

namespace recording {
namespace {

// Just one modifier survives, Ctrl before Alt before Shift: Ctrl and Shift held together give
// "Ctrl-".
std::string Prefix(int mods) {
  if (mods & TERMKEY_KEYMOD_CTRL) return "Ctrl-";
  if (mods & TERMKEY_KEYMOD_ALT) return "Alt-";
  if (mods & TERMKEY_KEYMOD_SHIFT) return "Shift-";
  return "";
}

// Null means the symbol has no name here; PcKey then gives no key and Drain counts it as skipped.
const char* SymName(TermKeySym sym) {
  switch (sym) {
    case TERMKEY_SYM_BACKSPACE: return "Backspace";
    case TERMKEY_SYM_TAB: return "Tab";
    case TERMKEY_SYM_ENTER: return "Enter";
    case TERMKEY_SYM_ESCAPE: return "Esc";
    case TERMKEY_SYM_SPACE: return "Space";
    case TERMKEY_SYM_DEL: return "Backspace";  // the key that sends DEL
    case TERMKEY_SYM_UP: return "Up";
    case TERMKEY_SYM_DOWN: return "Down";
    case TERMKEY_SYM_LEFT: return "Left";
    case TERMKEY_SYM_RIGHT: return "Right";
    case TERMKEY_SYM_INSERT: return "Ins";
    case TERMKEY_SYM_DELETE: return "Del";
    case TERMKEY_SYM_PAGEUP: return "PgUp";
    case TERMKEY_SYM_PAGEDOWN: return "PgDn";
    case TERMKEY_SYM_HOME:
    case TERMKEY_SYM_FIND:
    case TERMKEY_SYM_BEGIN: return "Home";
    case TERMKEY_SYM_END:
    case TERMKEY_SYM_SELECT: return "End";
    case TERMKEY_SYM_KPENTER: return "Enter";
    default: return nullptr;
  }
}

std::optional<pc::KeyStroke> PcKey(const TermKeyKey& k) {
  const int mods = k.modifiers;
  // The library may leave a value outside its own enumeration in the type
  // (kinds of reports newer than its header): read it as a number.
  int type = 0;
  static_assert(sizeof type == sizeof k.type);
  std::memcpy(&type, &k.type, sizeof type);
  switch (type) {
    case TERMKEY_TYPE_UNICODE: {
      const char32_t cp = static_cast<char32_t>(k.code.codepoint);
      if ((mods & (TERMKEY_KEYMOD_CTRL | TERMKEY_KEYMOD_ALT)) != 0) {
        // Key names use capitals, so 'c' (99) becomes 'C' (67) and Ctrl with it is looked up as
        // "Ctrl-C".
        std::string letter(1, static_cast<char>(cp >= 'a' && cp <= 'z' ? cp - 32 : cp));
        if (cp < 0x80) {
          if (auto key = keynames::KeyFromName(Prefix(mods) + letter)) return key;
        }
        return std::nullopt;
      }
      if (cp == U' ') return pc::KeyStroke{' ', 57};
      const int code = pc::UnicodeToCp437(cp);
      if (code <= 0 || code == 0xFF) return std::nullopt;
      return pc::KeyStroke{static_cast<uint8_t>(code), 0};
    }
    case TERMKEY_TYPE_FUNCTION:
      return keynames::KeyFromName(Prefix(mods) + "F" + std::to_string(k.code.number));
    case TERMKEY_TYPE_KEYSYM: {
      const char* name = SymName(k.code.sym);
      if (name == nullptr) return std::nullopt;
      // Tested ahead of the general case because Prefix would let Ctrl or Alt hide the Shift.
      if (k.code.sym == TERMKEY_SYM_TAB && (mods & TERMKEY_KEYMOD_SHIFT)) return keynames::KeyFromName("Shift-Tab");
      // When the PC has no pair for the modified key, the plain key is used instead of dropping
      // the stroke.
      if (mods != 0)
        if (auto key = keynames::KeyFromName(Prefix(mods) + name)) return key;
      return keynames::KeyFromName(name);
    }
    default: return std::nullopt;
  }
}

}  // namespace

InputDecoder::InputDecoder() {
  // An abstract instance reads no file descriptor: its bytes come only from Push. If creation
  // fails, tk_ is null and Push and Flush return no keys.
  tk_ = termkey_new_abstract("xterm", TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_NOTERMIOS | TERMKEY_FLAG_CTRLC);
}

InputDecoder::~InputDecoder() {
  if (tk_ != nullptr) termkey_destroy(tk_);
}

std::vector<pc::KeyStroke> InputDecoder::Drain(bool force) {
  std::vector<pc::KeyStroke> keys;
  if (tk_ == nullptr) return keys;
  TermKeyKey k{};
  for (;;) {
    TermKeyResult r = termkey_getkey(tk_, &k);
    // AGAIN means the bytes so far could be the start of a longer sequence. With force the library
    // must settle on a key now, so a lone Esc comes out as Esc.
    if (r == TERMKEY_RES_AGAIN && force) r = termkey_getkey_force(tk_, &k);
    if (r != TERMKEY_RES_KEY) break;
    if (auto key = PcKey(k))
      keys.push_back(*key);
    else
      ++skipped;
  }
  return keys;
}

std::vector<pc::KeyStroke> InputDecoder::Push(const std::string& bytes) {
  std::vector<pc::KeyStroke> keys;
  if (tk_ == nullptr) return keys;
  size_t at = 0;
  // The decoder holds a buffer of its own: feed it in parts it takes.
  while (at < bytes.size()) {
    size_t took = termkey_push_bytes(tk_, bytes.data() + at, bytes.size() - at);
    // Nothing taken: a forced drain makes room, and a second refusal gives up on the remaining
    // bytes, which keeps the loop from spinning.
    if (took == 0) {
      std::vector<pc::KeyStroke> forced = Drain(true);
      keys.insert(keys.end(), forced.begin(), forced.end());
      took = termkey_push_bytes(tk_, bytes.data() + at, bytes.size() - at);
      if (took == 0) break;
    }
    at += took;
    std::vector<pc::KeyStroke> more = Drain(false);
    keys.insert(keys.end(), more.begin(), more.end());
  }
  return keys;
}

std::vector<pc::KeyStroke> InputDecoder::Flush() { return Drain(true); }

}  // namespace recording
