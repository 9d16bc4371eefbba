// The window host's keys: SDL's key codes as the shared table's keys, and
// SDL's events as keys and effects.
#include "hosts/window/window_keys.h"

namespace winhost {
namespace {

using pckeys::Physical;
using pckeys::PhysicalKey;

// These keys type nothing themselves. TakeEvent uses this to keep their presses and releases from
// disturbing the state of the key they are held with.
bool IsModifierKey(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK: return true;
    default: return false;
  }
}

// The two ranges rely on SDL numbering F1 to F12 and keypad 1 to 9 without gaps: SDLK_F3 gives
// number 3, SDLK_KP_7 gives 7. Named keys must be matched before the character test near the end,
// or Space (code 32) would count as a plain character.
PhysicalKey PhysicalFor(SDL_Keycode sym) {
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return {Physical::kFunction, static_cast<int>(sym - SDLK_F1 + 1), 0};
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return {Physical::kKeypadDigit, static_cast<int>(sym - SDLK_KP_1 + 1), 0};
  switch (sym) {
    case SDLK_HOME: return {Physical::kHome, 0, 0};
    case SDLK_UP: return {Physical::kUp, 0, 0};
    case SDLK_PAGEUP: return {Physical::kPgUp, 0, 0};
    case SDLK_LEFT: return {Physical::kLeft, 0, 0};
    case SDLK_RIGHT: return {Physical::kRight, 0, 0};
    case SDLK_END: return {Physical::kEnd, 0, 0};
    case SDLK_DOWN: return {Physical::kDown, 0, 0};
    case SDLK_PAGEDOWN: return {Physical::kPgDn, 0, 0};
    case SDLK_INSERT: return {Physical::kIns, 0, 0};
    case SDLK_DELETE: return {Physical::kDel, 0, 0};
    // SDL numbers keypad 0 after keypad 9, so the range above cannot cover it.
    case SDLK_KP_0: return {Physical::kKeypadDigit, 0, 0};
    case SDLK_KP_PERIOD: return {Physical::kKeypadPeriod, 0, 0};
    case SDLK_KP_DIVIDE:
    case SDLK_KP_MULTIPLY:
    case SDLK_KP_MINUS:
    case SDLK_KP_PLUS: return {Physical::kKeypadOperator, 0, 0};
    case SDLK_RETURN:
    case SDLK_RETURN2: return {Physical::kEnter, 0, 0};
    case SDLK_KP_ENTER: return {Physical::kKeypadEnter, 0, 0};
    case SDLK_ESCAPE: return {Physical::kEscape, 0, 0};
    case SDLK_BACKSPACE: return {Physical::kBackspace, 0, 0};
    case SDLK_TAB: return {Physical::kTab, 0, 0};
    case SDLK_SPACE: return {Physical::kSpace, 0, 0};
    case SDLK_PAUSE: return {Physical::kPause, 0, 0};
    default: break;
  }
  if (IsModifierKey(sym)) return {Physical::kModifier, 0, 0};
  // Every other key that makes a character; its code is the character
  // (ASCII for the keys the PC's Ctrl and Alt combine with).
  if (sym >= 32 && (sym & SDLK_SCANCODE_MASK) == 0)
    return {Physical::kCharacter, 0, sym < 128 ? static_cast<char>(sym) : '\0'};
  // What is left has a scan-code-based key code, or a code below 32, with no case above; it gets
  // the default PhysicalKey.
  return {};
}

}  // namespace

KeyAction ActionForKeyDown(SDL_Keycode sym, uint16_t mod) {
  pckeys::Modifiers mods;
  mods.ctrl = (mod & KMOD_CTRL) != 0;
  mods.alt = (mod & KMOD_LALT) != 0;
  mods.shift = (mod & KMOD_SHIFT) != 0;
  mods.numLock = (mod & KMOD_NUM) != 0;
  return pckeys::ActionFor(PhysicalFor(sym), mods);
}

void KeysForText(const std::string& utf8, std::deque<pc::KeyStroke>& keys) { pckeys::KeysForText(utf8, keys); }

// A press and its text arrive as two events, and only one of them may type. For F1 the press
// queues the key and sets dropText, so text that follows is swallowed; for a plain letter the
// press queues nothing and the text event types it. The caller must therefore pass the same state
// for successive events, in the order they came.
EventEffect TakeEvent(const SDL_Event& event, KeyEventState& state, std::deque<pc::KeyStroke>& keys) {
  EventEffect effect;
  switch (event.type) {
    case SDL_KEYDOWN: {
      // A modifier pressed between a key and its text would otherwise overwrite dropText with its
      // own result.
      if (IsModifierKey(event.key.keysym.sym)) break;
      const KeyAction action = ActionForKeyDown(event.key.keysym.sym, event.key.keysym.mod);
      // Set on every non-modifier press, so a drop left over from an earlier key cannot swallow
      // this one's text. Auto-repeat presses come through here too, so a held key keeps queueing.
      state.dropText = action.kind != KeyKind::kText;
      if (action.kind == KeyKind::kKey) keys.push_back(action.key);
      if (action.kind == KeyKind::kBreak) effect.breakRequested = true;
      break;
    }
    // A key that sent no text leaves its drop pending. Clearing it here keeps it from eating later
    // text that has no key press of its own, such as an input method's.
    case SDL_KEYUP:
      // A key's text comes before its release.
      if (!IsModifierKey(event.key.keysym.sym)) state.dropText = false;
      break;
    case SDL_TEXTINPUT:
      if (state.dropText) {
        // One press drops one text event at most; the next one types again.
        state.dropText = false;
        break;
      }
      KeysForText(event.text.text, keys);
      break;
    case SDL_QUIT: effect.closeRequested = true; break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: effect.closeRequested = true; break;
        // The picture is placed by the size of the drawable area, so a new size needs a new paint
        // even when no cell has changed.
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: effect.repaint = true; break;
        default: break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: effect.repaint = true; break;
    default: break;
  }
  return effect;
}

}  // namespace winhost
