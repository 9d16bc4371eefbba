// The window's keys as the PC's (character, scan code) pairs: SDL's key
// codes named as the shared table's keys (hosts/common/pc_keys.h), whose
// pairs come from the shared key-name table, so the window, the browser,
// the terminal and key scripts agree on every name.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <deque>
#include <string>

#include "hosts/common/pc_keys.h"
#include "pc/host.h"

namespace winhost {

// The pairs come from the table every keyboard host shares.
using pckeys::KeyAction;
using pckeys::KeyKind;

// A key pressed, by its key code and the modifiers held (SDL_Keymod bits).
// Only the left Alt counts as Alt: the right one is AltGr on many layouts,
// and what it types comes as text.
KeyAction ActionForKeyDown(SDL_Keycode sym, uint16_t mod);

// Text input (UTF-8) as the keys that type it: each character through code
// page 437; characters it has no code for, and control characters, give
// nothing.
void KeysForText(const std::string& utf8, std::deque<pc::KeyStroke>& keys);

// What one event meant for the host.
struct EventEffect {
  bool breakRequested = false;  // Ctrl-C / Ctrl-Break
  bool closeRequested = false;  // the window was closed
  bool repaint = false;         // the window must be drawn again
};

// Carries over from a key press to the text input that may follow it: a
// key taken whole (Alt-X, Ctrl-A, F1, Enter) also sends text on some
// systems, which must not type a second key.
struct KeyEventState {
  bool dropText = false;
};

// Turns one event into keys (appended to `keys`) and effects.
EventEffect TakeEvent(const SDL_Event& event, KeyEventState& state, std::deque<pc::KeyStroke>& keys);

}  // namespace winhost
