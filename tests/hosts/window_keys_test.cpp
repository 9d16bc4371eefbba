// The window's keys as PC pairs: key presses by table, text input through
// code page 437, and the events around them (a key taken whole sends no
// second character, closing the window, repaints).
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

#include "hosts/common/key_names.h"
#include "hosts/window/window_keys.h"

namespace winhost {
namespace {

// Checks how SDL input becomes PC strokes, without opening a window. A key press is looked up with
// its modifiers and gives a stroke, a break, nothing, or the answer that its character will come
// as text. Text is turned from UTF-8 into code page 437 strokes. TakeEvent joins the two and
// carries state from one event to the next, so that a key already taken whole does not count again
// through its text; the order in which events are fed therefore matters. A stroke is a character
// and a scan code, and the character is 0 for keys such as F1 or the arrows.
pc::KeyStroke Named(const char* name) { return *keynames::KeyFromName(name); }

// The name becomes part of the GoogleTest test name, so it must be unique and hold only letters
// and digits.
struct KeyCase {
  const char* name;
  SDL_Keycode sym;
  uint16_t mod;
  KeyAction action;
};

KeyAction K(uint8_t ch, uint8_t scan) { return {KeyKind::kKey, {ch, scan}}; }
// Takes the expected pair from the shared name table, so the window and that table must agree on
// the key.
KeyAction N(const char* name) { return {KeyKind::kKey, Named(name)}; }
// The press adds no stroke; the character is expected in a text event that follows.
const KeyAction kText{KeyKind::kText, {}};
const KeyAction kNothing{};
// Carries no stroke: the caller is asked to end the run instead.
const KeyAction kBreak{KeyKind::kBreak, {}};

class KeyPresses : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyPresses, GiveThePcPair) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(ActionForKeyDown(c.sym, c.mod), c.action);
}

// Alt wins over Ctrl, and Ctrl over Shift: F2 with all three gives 105, one above Alt-F1's 104.
// Plain F1 to F10 are 59 to 68, but F11 and F12 jump to 133 and 134. Ctrl with a letter gives its
// place in the alphabet, so Z is 26. Shift reverses Num Lock on the keypad: 7 with both is Home,
// scan code 71. Keys without a PC pair, such as Alt-minus, give nothing rather than text, so no
// stray character follows.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyPresses,
    ::testing::Values(
        KeyCase{"Enter", SDLK_RETURN, KMOD_NONE, K(13, 0)}, KeyCase{"KeypadEnter", SDLK_KP_ENTER, KMOD_NUM, K(13, 0)},
        KeyCase{"CtrlEnterIsLineFeed", SDLK_RETURN, KMOD_LCTRL, K(10, 0)},
        KeyCase{"Esc", SDLK_ESCAPE, KMOD_NONE, K(27, 0)}, KeyCase{"Backspace", SDLK_BACKSPACE, KMOD_NONE, K(8, 0)},
        KeyCase{"Tab", SDLK_TAB, KMOD_NONE, K(9, 0)}, KeyCase{"ShiftTab", SDLK_TAB, KMOD_LSHIFT, K(0, 15)},
        KeyCase{"CtrlA", SDLK_a, KMOD_LCTRL, K(1, 0)},
        KeyCase{"CtrlZWithShift", SDLK_z, KMOD_RCTRL | KMOD_LSHIFT, K(26, 0)},
        KeyCase{"CtrlCBreaks", SDLK_c, KMOD_LCTRL, kBreak}, KeyCase{"CtrlBreak", SDLK_PAUSE, KMOD_LCTRL, kBreak},
        KeyCase{"PauseAlone", SDLK_PAUSE, KMOD_NONE, kNothing}, KeyCase{"CtrlAt", SDLK_2, KMOD_LCTRL, K(0, 3)},
        KeyCase{"CtrlBracket", SDLK_LEFTBRACKET, KMOD_LCTRL, K(27, 0)}, KeyCase{"F1", SDLK_F1, KMOD_NONE, K(0, 59)},
        KeyCase{"F10", SDLK_F10, KMOD_NONE, K(0, 68)}, KeyCase{"F11", SDLK_F11, KMOD_NONE, K(0, 133)},
        KeyCase{"F12", SDLK_F12, KMOD_NONE, K(0, 134)}, KeyCase{"ShiftF1", SDLK_F1, KMOD_RSHIFT, K(0, 84)},
        KeyCase{"CtrlF1", SDLK_F1, KMOD_LCTRL, K(0, 94)}, KeyCase{"AltF1", SDLK_F1, KMOD_LALT, K(0, 104)},
        KeyCase{"AltBeforeCtrlAndShift", SDLK_F2, KMOD_LALT | KMOD_LCTRL | KMOD_LSHIFT, K(0, 105)},
        KeyCase{"ShiftF12", SDLK_F12, KMOD_LSHIFT, N("Shift-F12")}, KeyCase{"Up", SDLK_UP, KMOD_NONE, K(0, 72)},
        KeyCase{"Down", SDLK_DOWN, KMOD_NONE, K(0, 80)}, KeyCase{"Left", SDLK_LEFT, KMOD_NONE, K(0, 75)},
        KeyCase{"Right", SDLK_RIGHT, KMOD_NONE, K(0, 77)}, KeyCase{"Home", SDLK_HOME, KMOD_NONE, K(0, 71)},
        KeyCase{"End", SDLK_END, KMOD_NONE, K(0, 79)}, KeyCase{"PgUp", SDLK_PAGEUP, KMOD_NONE, K(0, 73)},
        KeyCase{"PgDn", SDLK_PAGEDOWN, KMOD_NONE, K(0, 81)}, KeyCase{"Ins", SDLK_INSERT, KMOD_NONE, K(0, 82)},
        KeyCase{"Del", SDLK_DELETE, KMOD_NONE, K(0, 83)}, KeyCase{"CtrlLeft", SDLK_LEFT, KMOD_LCTRL, K(0, 115)},
        KeyCase{"CtrlPgUp", SDLK_PAGEUP, KMOD_LCTRL, K(0, 132)}, KeyCase{"CtrlUpIsUp", SDLK_UP, KMOD_LCTRL, K(0, 72)},
        KeyCase{"ShiftArrowIsArrow", SDLK_RIGHT, KMOD_LSHIFT, K(0, 77)},
        KeyCase{"KeypadArrowWithoutNumLock", SDLK_KP_8, KMOD_NONE, K(0, 72)},
        KeyCase{"KeypadDeleteWithoutNumLock", SDLK_KP_PERIOD, KMOD_NONE, K(0, 83)},
        KeyCase{"KeypadDigitWithNumLock", SDLK_KP_8, KMOD_NUM, kText},
        KeyCase{"KeypadShiftTurnsNumLockBack", SDLK_KP_7, KMOD_NUM | KMOD_LSHIFT, K(0, 71)},
        KeyCase{"KeypadFiveWithoutNumLock", SDLK_KP_5, KMOD_NONE, kNothing},
        KeyCase{"AltX", SDLK_x, KMOD_LALT, K(0, 45)}, KeyCase{"AltA", SDLK_a, KMOD_LALT, K(0, 30)},
        KeyCase{"Alt1", SDLK_1, KMOD_LALT, K(0, 120)}, KeyCase{"Alt0", SDLK_0, KMOD_LALT, K(0, 129)},
        KeyCase{"AltMinusGivesNothing", SDLK_MINUS, KMOD_LALT, kNothing},
        // AltGr types what the layout says, as text.
        KeyCase{"RightAltIsAltGr", SDLK_q, KMOD_RALT, kText}, KeyCase{"PlainLetter", SDLK_a, KMOD_NONE, kText},
        KeyCase{"ShiftedLetter", SDLK_a, KMOD_LSHIFT, kText}, KeyCase{"Space", SDLK_SPACE, KMOD_NONE, kText},
        KeyCase{"CtrlSpace", SDLK_SPACE, KMOD_LCTRL, K(32, 0)}, KeyCase{"KeypadPlus", SDLK_KP_PLUS, KMOD_NONE, kText},
        KeyCase{"CtrlWithDigitGivesNothing", SDLK_5, KMOD_LCTRL, kNothing},
        KeyCase{"PrintScreen", SDLK_PRINTSCREEN, KMOD_NONE, kNothing}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Each character is decoded and looked up on its own: C3 A9 is U+00E9, which is code 130.
// Characters without a code, and those whose code would act as a control key, give no stroke. A
// broken byte is skipped alone, so the 'x' after FF still arrives.
TEST(WindowText, TypesThroughCodePage437) {
  struct {
    const char* utf8;
    std::deque<pc::KeyStroke> keys;
  } cases[] = {
      {"a", {{'a', 0}}},
      {"A1 ", {{'A', 0}, {'1', 0}, {' ', 0}}},
      {"\xC3\xA9", {{130, 0}}},                    // e acute
      {"\xC3\xBC\xC3\x9F", {{129, 0}, {225, 0}}},  // u umlaut, sharp s
      {"\xC2\xA3", {{156, 0}}},                    // pound sign
      {"\xE2\x82\xAC", {}},                        // the euro has no code
      {"\xE2\x98\xBA", {}},                        // the smiling face would be Ctrl-A
      {"\x7F", {}},
      {"\xC3", {}},           // cut short
      {"\xFFx", {{'x', 0}}},  // a broken byte, then a letter
  };
  for (const auto& c : cases) {
    // A new queue for each case, so that strokes from one cannot hide in the next.
    std::deque<pc::KeyStroke> keys;
    KeysForText(c.utf8, keys);
    EXPECT_EQ(keys, c.keys) << c.utf8;
  }
}

// Zeroed first, so the fields a test does not set, such as the window's number, hold 0 and not
// leftovers.
SDL_Event KeyDown(SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event KeyUp(SDL_Keycode sym) {
  SDL_Event e = KeyDown(sym);
  e.type = SDL_KEYUP;
  return e;
}

SDL_Event Text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // Copies at most one byte less than the array holds; the zero at its end stays.
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

SDL_Event WindowEvent(uint8_t which) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = which;
  return e;
}

// GoogleTest builds a new fixture for each test, so state and queue start empty, then last through
// all of that test's Feed calls.
class WindowEvents : public ::testing::Test {
 protected:
  EventEffect Feed(const SDL_Event& e) { return TakeEvent(e, state_, keys_); }
  KeyEventState state_;
  std::deque<pc::KeyStroke> keys_;
};

TEST_F(WindowEvents, ALetterComesOnceThroughItsText) {
  Feed(KeyDown(SDLK_a, KMOD_LSHIFT));
  // The press of a plain letter must add nothing, or the letter would be typed twice once its text
  // arrives.
  EXPECT_TRUE(keys_.empty());
  Feed(Text("A"));
  Feed(KeyUp(SDLK_a));
  EXPECT_EQ(keys_, (std::deque<pc::KeyStroke>{{'A', 0}}));
}

TEST_F(WindowEvents, AKeyTakenWholeDropsTheTextItSends) {
  // Some systems send the letter as text even with Alt or Ctrl held.
  Feed(KeyDown(SDLK_x, KMOD_LALT));
  // Dropped because Alt-X already gave {0, 45}; otherwise a plain 'x' would follow it.
  Feed(Text("x"));
  Feed(KeyUp(SDLK_x));
  Feed(KeyDown(SDLK_a, KMOD_LCTRL));
  Feed(Text("a"));
  EXPECT_EQ(keys_, (std::deque<pc::KeyStroke>{{0, 45}, {1, 0}}));
}

TEST_F(WindowEvents, TextAfterTheKeyIsReleasedIsTyped) {
  // Enter sends no text; what comes after its release is new typing.
  Feed(KeyDown(SDLK_RETURN));
  // The release ends the dropping that Enter's press began. Without it the 'b' would be lost.
  Feed(KeyUp(SDLK_RETURN));
  Feed(Text("b"));
  EXPECT_EQ(keys_, (std::deque<pc::KeyStroke>{{13, 0}, {'b', 0}}));
}

TEST_F(WindowEvents, ModifierPressesLeaveTheStateAlone) {
  Feed(KeyDown(SDLK_F1));
  // Shift is a key press too, but it must not end the dropping that F1 began.
  Feed(KeyDown(SDLK_LSHIFT, KMOD_LSHIFT));
  Feed(Text("q"));  // still the F1 key's: dropped
  // A press that answers with text ends the dropping, so the 'Q' below is kept even though Shift
  // is released before it comes.
  Feed(KeyDown(SDLK_q, KMOD_LSHIFT));
  Feed(KeyUp(SDLK_LSHIFT));
  Feed(Text("Q"));
  EXPECT_EQ(keys_, (std::deque<pc::KeyStroke>{{0, 59}, {'Q', 0}}));
}

TEST_F(WindowEvents, RepeatedKeysEachCount) {
  // Holding a key down sends presses with no release between them, and each must give its own
  // stroke.
  for (int i = 0; i < 3; ++i) Feed(KeyDown(SDLK_DOWN));
  EXPECT_EQ(keys_.size(), 3u);
}

TEST_F(WindowEvents, CtrlCAndClosingTheWindowAskForTheEnd) {
  EXPECT_TRUE(Feed(KeyDown(SDLK_c, KMOD_LCTRL)).breakRequested);
  // The text of Ctrl-C is dropped like that of other keys taken whole, so the break leaves no 'c'
  // in the queue.
  Feed(Text("c"));
  EXPECT_TRUE(keys_.empty());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // Quitting the application and closing the window arrive as different SDL events but ask for the
  // same end.
  EXPECT_TRUE(Feed(quit).closeRequested);
  EXPECT_TRUE(Feed(WindowEvent(SDL_WINDOWEVENT_CLOSE)).closeRequested);
  EXPECT_FALSE(Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)).closeRequested);
}

TEST_F(WindowEvents, ExposureAndResizingRepaint) {
  for (uint8_t which :
       {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SIZE_CHANGED, SDL_WINDOWEVENT_RESIZED, SDL_WINDOWEVENT_RESTORED})
    EXPECT_TRUE(Feed(WindowEvent(which)).repaint) << int(which);
  EXPECT_FALSE(Feed(WindowEvent(SDL_WINDOWEVENT_MOVED)).repaint);
  // A key changes nothing in the picture by itself, so it must not cost a repaint.
  EXPECT_FALSE(Feed(KeyDown(SDLK_a)).repaint);
}

}  // namespace
}  // namespace winhost
