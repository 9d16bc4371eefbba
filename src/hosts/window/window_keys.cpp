// The window host's one table of keys: SDL's key codes and text input as
// the PC's (character, scan code) pairs.
#include "hosts/window/window_keys.h"

#include "hosts/common/key_names.h"
#include "pc/cp437.h"

namespace winhost {
namespace {

KeyAction Key(uint8_t ch, uint8_t scan) { return KeyAction{KeyKind::kKey, pc::KeyStroke{ch, scan}}; }

KeyAction Named(const std::string& name) {
  const auto key = keynames::KeyFromName(name);
  if (!key) return KeyAction{};
  return KeyAction{KeyKind::kKey, *key};
}

// The grey keys and, with Num Lock off, the keypad's digits.
struct NavigationKey {
  SDL_Keycode sym;
  SDL_Keycode keypadSym;
  const char* name;
  const char* ctrlName;  // nullptr: Ctrl gives the plain key
};
constexpr NavigationKey kNavigation[] = {
    {SDLK_HOME, SDLK_KP_7, "Home", "Ctrl-Home"},   {SDLK_UP, SDLK_KP_8, "Up", nullptr},
    {SDLK_PAGEUP, SDLK_KP_9, "PgUp", "Ctrl-PgUp"}, {SDLK_LEFT, SDLK_KP_4, "Left", "Ctrl-Left"},
    {SDLK_RIGHT, SDLK_KP_6, "Right", "Ctrl-Right"}, {SDLK_END, SDLK_KP_1, "End", "Ctrl-End"},
    {SDLK_DOWN, SDLK_KP_2, "Down", nullptr},       {SDLK_PAGEDOWN, SDLK_KP_3, "PgDn", "Ctrl-PgDn"},
    {SDLK_INSERT, SDLK_KP_0, "Ins", nullptr},      {SDLK_DELETE, SDLK_KP_PERIOD, "Del", nullptr},
};

bool IsModifierKey(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL:
    case SDLK_LALT: case SDLK_RALT: case SDLK_LGUI: case SDLK_RGUI:
    case SDLK_MODE: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR: case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

// Ctrl with a character key, as the PC's keyboard gives it.
KeyAction CtrlCharacter(SDL_Keycode sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) {
    if (sym == SDLK_c) return KeyAction{KeyKind::kBreak, {}};
    return Key(static_cast<uint8_t>(sym - SDLK_a + 1), 0);
  }
  switch (sym) {
    case SDLK_2: case SDLK_AT: return Key(0, 3);  // Ctrl-@
    case SDLK_LEFTBRACKET: return Key(27, 0);
    case SDLK_BACKSLASH: return Key(28, 0);
    case SDLK_RIGHTBRACKET: return Key(29, 0);
    case SDLK_6: return Key(30, 0);
    case SDLK_MINUS: return Key(31, 0);
    default: return KeyAction{};
  }
}

KeyAction AltCharacter(SDL_Keycode sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) return Named(std::string("Alt-") + static_cast<char>('A' + (sym - SDLK_a)));
  if (sym >= SDLK_0 && sym <= SDLK_9) return Named(std::string("Alt-") + static_cast<char>('0' + (sym - SDLK_0)));
  return KeyAction{};  // the PC's Alt with other keys types nothing here
}

// Decodes one UTF-8 character, moving `at` past it; 0xFFFFFFFF when malformed.
char32_t NextCharacter(const std::string& s, size_t& at) {
  const auto lead = static_cast<uint8_t>(s[at++]);
  if (lead < 0x80) return lead;
  int more = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) { more = 1; cp = lead & 0x1F; }
  else if ((lead & 0xF0) == 0xE0) { more = 2; cp = lead & 0x0F; }
  else if ((lead & 0xF8) == 0xF0) { more = 3; cp = lead & 0x07; }
  else return 0xFFFFFFFF;
  for (int i = 0; i < more; ++i) {
    if (at >= s.size() || (static_cast<uint8_t>(s[at]) & 0xC0) != 0x80) return 0xFFFFFFFF;
    cp = (cp << 6) | (static_cast<uint8_t>(s[at++]) & 0x3F);
  }
  return cp;
}

}  // namespace

KeyAction ActionForKeyDown(SDL_Keycode sym, uint16_t mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_LALT) != 0;
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool numLock = (mod & KMOD_NUM) != 0;

  if (sym >= SDLK_F1 && sym <= SDLK_F12) {
    // The PC looks at Alt first, then Ctrl, then Shift.
    const char* prefix = alt ? "Alt-" : ctrl ? "Ctrl-" : shift ? "Shift-" : "";
    return Named(std::string(prefix) + "F" + std::to_string(sym - SDLK_F1 + 1));
  }
  for (const NavigationKey& nav : kNavigation) {
    const bool keypad = sym == nav.keypadSym;
    if (sym != nav.sym && !keypad) continue;
    // With Num Lock the keypad types its digit (Shift turns it back).
    if (keypad && numLock && !shift) return KeyAction{KeyKind::kText, {}};
    return Named(ctrl && nav.ctrlName != nullptr ? nav.ctrlName : nav.name);
  }
  switch (sym) {
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_RETURN2:
      return ctrl ? Key(10, 0) : Key(13, 0);  // Ctrl-Enter is line feed
    case SDLK_ESCAPE: return Key(27, 0);
    case SDLK_BACKSPACE: return ctrl ? Key(127, 0) : Key(8, 0);
    case SDLK_TAB: return shift ? Named("Shift-Tab") : Key(9, 0);
    case SDLK_SPACE:
      if (ctrl || alt) return Key(32, 0);
      return KeyAction{KeyKind::kText, {}};
    case SDLK_PAUSE: return ctrl ? KeyAction{KeyKind::kBreak, {}} : KeyAction{};
    case SDLK_KP_5: return numLock ? KeyAction{KeyKind::kText, {}} : KeyAction{};
    default: break;
  }
  if (alt) return AltCharacter(sym);
  if (ctrl) return CtrlCharacter(sym);
  // Every other key that makes a character: the character comes as text.
  if (sym >= 32 && (sym & SDLK_SCANCODE_MASK) == 0 && sym != SDLK_DELETE) return KeyAction{KeyKind::kText, {}};
  if (sym >= SDLK_KP_DIVIDE && sym <= SDLK_KP_PLUS) return KeyAction{KeyKind::kText, {}};
  return KeyAction{};
}

void KeysForText(const std::string& utf8, std::deque<pc::KeyStroke>& keys) {
  size_t at = 0;
  while (at < utf8.size()) {
    const char32_t cp = NextCharacter(utf8, at);
    if (cp == 0xFFFFFFFF) continue;
    const int code = pc::UnicodeToCp437(cp);
    if (code < 32) continue;  // no code, or the symbol of a control key
    keys.push_back(pc::KeyStroke{static_cast<uint8_t>(code), 0});
  }
}

EventEffect TakeEvent(const SDL_Event& event, KeyEventState& state, std::deque<pc::KeyStroke>& keys) {
  EventEffect effect;
  switch (event.type) {
    case SDL_KEYDOWN: {
      if (IsModifierKey(event.key.keysym.sym)) break;
      const KeyAction action = ActionForKeyDown(event.key.keysym.sym, event.key.keysym.mod);
      state.dropText = action.kind != KeyKind::kText;
      if (action.kind == KeyKind::kKey) keys.push_back(action.key);
      if (action.kind == KeyKind::kBreak) effect.breakRequested = true;
      break;
    }
    case SDL_KEYUP:
      // A key's text comes before its release.
      if (!IsModifierKey(event.key.keysym.sym)) state.dropText = false;
      break;
    case SDL_TEXTINPUT:
      if (state.dropText) {
        state.dropText = false;
        break;
      }
      KeysForText(event.text.text, keys);
      break;
    case SDL_QUIT:
      effect.closeRequested = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: effect.closeRequested = true; break;
        case SDL_WINDOWEVENT_EXPOSED: case SDL_WINDOWEVENT_SHOWN: case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: case SDL_WINDOWEVENT_RESTORED: case SDL_WINDOWEVENT_MAXIMIZED:
          effect.repaint = true;
          break;
        default: break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      effect.repaint = true;
      break;
    default:
      break;
  }
  return effect;
}

}  // namespace winhost
