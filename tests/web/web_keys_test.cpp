// The browser's keys as PC pairs: key codes by table (through the table the
// window host shares), what the layout types as text, and which keys the
// browser must not act on.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "hosts/common/key_names.h"
#include "hosts/web/web_keys.h"

namespace webhost {
namespace {

// The result of KeyFromName is dereferenced unchecked, so the name must be one it knows.
pc::KeyStroke Named(const char* name) { return *keynames::KeyFromName(name); }

// One keydown event and what must come of it. The code field is the key's position and key is what
// the layout makes of it, as in the browser's KeyboardEvent. The keys are the pairs expected in
// the queue, character first and scan code second. When handled is true the browser must not act
// on the key itself. The name becomes part of the test's name, so it must be unique and hold only
// letters and digits.
struct KeyDownCase {
  const char* name;
  const char* code;
  const char* key;
  pckeys::Modifiers mods;
  std::vector<pc::KeyStroke> keys;
  bool handled;
  bool breaks = false;
};

// The flags are set by position, in the order Ctrl, Alt, Shift, Num Lock.
constexpr pckeys::Modifiers kNone{};
constexpr pckeys::Modifiers kCtrl{true, false, false, false};
constexpr pckeys::Modifiers kAlt{false, true, false, false};
constexpr pckeys::Modifiers kShift{false, false, true, false};
constexpr pckeys::Modifiers kNumLock{false, false, false, true};

class KeyDowns : public ::testing::TestWithParam<KeyDownCase> {};

// A break is reported through the effect and puts nothing in the queue, so handled can be true
// with no keys. An unhandled event must leave the queue empty too.
TEST_P(KeyDowns, GiveThePcPairs) {
  const KeyDownCase& c = GetParam();
  std::deque<pc::KeyStroke> keys;
  const KeyDownEffect effect = TakeKeyDown(c.code, c.key, c.mods, keys);
  EXPECT_EQ(std::vector<pc::KeyStroke>(keys.begin(), keys.end()), c.keys);
  EXPECT_EQ(effect.handled, c.handled);
  EXPECT_EQ(effect.breakRequested, c.breaks);
}

// Plain typing follows the text: KeyY giving z queues z. Ctrl follows the position: KeyQ giving a
// queues 17, as Q is the 17th letter, and the left bracket (0x5B) keeps its low five bits, 27.
// Text arrives as UTF-8 and leaves in code page 437: the bytes C3 A4 become 0x84. The euro sign
// has no place in that code page, so the key is left to the browser, as are dead keys and lone
// modifiers. A key with an unknown code still counts when it types a character, as the row with an
// empty code shows.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyDowns,
    ::testing::Values(KeyDownCase{"F1", "F1", "F1", kNone, {Named("F1")}, true},
                      KeyDownCase{"F5IsThePcsNotAReload", "F5", "F5", kNone, {Named("F5")}, true},
                      KeyDownCase{"F12", "F12", "F12", kNone, {Named("F12")}, true},
                      KeyDownCase{"ShiftF2", "F2", "F2", kShift, {Named("Shift-F2")}, true},
                      KeyDownCase{"CtrlF3", "F3", "F3", kCtrl, {Named("Ctrl-F3")}, true},
                      KeyDownCase{"AltF4", "F4", "F4", kAlt, {Named("Alt-F4")}, true},
                      KeyDownCase{"Escape", "Escape", "Escape", kNone, {{27, 0}}, true},
                      KeyDownCase{"Enter", "Enter", "Enter", kNone, {{13, 0}}, true},
                      KeyDownCase{"KeypadEnter", "NumpadEnter", "Enter", kNumLock, {{13, 0}}, true},
                      KeyDownCase{"Backspace", "Backspace", "Backspace", kNone, {{8, 0}}, true},
                      KeyDownCase{"TabKeepsFocusOnTheShow", "Tab", "Tab", kNone, {{9, 0}}, true},
                      KeyDownCase{"ShiftTab", "Tab", "Tab", kShift, {Named("Shift-Tab")}, true},
                      KeyDownCase{"ArrowUp", "ArrowUp", "ArrowUp", kNone, {Named("Up")}, true},
                      KeyDownCase{"CtrlArrowLeft", "ArrowLeft", "ArrowLeft", kCtrl, {Named("Ctrl-Left")}, true},
                      KeyDownCase{"PageDown", "PageDown", "PageDown", kNone, {Named("PgDn")}, true},
                      KeyDownCase{"KeypadHomeWithoutNumLock", "Numpad7", "Home", kNone, {Named("Home")}, true},
                      KeyDownCase{"KeypadDigitWithNumLock", "Numpad7", "7", kNumLock, {{'7', 0}}, true},
                      KeyDownCase{"KeypadPeriodIsDel", "NumpadDecimal", "Delete", kNone, {Named("Del")}, true},
                      KeyDownCase{"KeypadPlusTypes", "NumpadAdd", "+", kNone, {{'+', 0}}, true},
                      KeyDownCase{"Letter", "KeyA", "a", kNone, {{'a', 0}}, true},
                      KeyDownCase{"ShiftedLetter", "KeyA", "A", kShift, {{'A', 0}}, true},
                      KeyDownCase{"LayoutsOwnLetterByItsText", "KeyY", "z", kNone, {{'z', 0}}, true},
                      KeyDownCase{"CtrlA", "KeyA", "a", kCtrl, {{1, 0}}, true},
                      KeyDownCase{"CtrlByPositionOnAnyLayout", "KeyQ", "a", kCtrl, {{17, 0}}, true},
                      KeyDownCase{"CtrlCBreaks", "KeyC", "c", kCtrl, {}, true, true},
                      KeyDownCase{"CtrlBreak", "Pause", "Pause", kCtrl, {}, true, true},
                      KeyDownCase{"AltX", "KeyX", "x", kAlt, {Named("Alt-X")}, true},
                      KeyDownCase{"Alt1", "Digit1", "1", kAlt, {Named("Alt-1")}, true},
                      KeyDownCase{"CtrlBracket", "BracketLeft", "[", kCtrl, {{27, 0}}, true},
                      KeyDownCase{"Space", "Space", " ", kNone, {{' ', 0}}, true},
                      KeyDownCase{"AccentedLetterInCodePage437", "Quote", "\xC3\xA4", kNone, {{0x84, 0}}, true},
                      KeyDownCase{"CharacterWithoutACode", "KeyE", "\xE2\x82\xAC", kNone, {}, false},
                      KeyDownCase{"DeadKeyWaitsForTheNext", "BracketLeft", "Dead", kNone, {}, false},
                      KeyDownCase{"ModifierAlone", "ShiftLeft", "Shift", kShift, {}, false},
                      KeyDownCase{"UnknownCodeThatTypes", "", "\xC3\xB1", kNone, {{0xA4, 0}}, true},
                      KeyDownCase{"UnknownCodeThatDoesNot", "BrowserBack", "BrowserBack", kNone, {}, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The number after the prefix must be read to its end and be in range. F10 is function key 10, not
// F1 with a rest, while F13 and F1x must not pass as F1. NumpadEqual shares the keypad digits'
// prefix but has no number, so it is no key here.
TEST(WebKeyCodes, FunctionAndKeypadNumbersAreReadWhole) {
  EXPECT_EQ(PhysicalForCode("F10"), (pckeys::PhysicalKey{pckeys::Physical::kFunction, 10, 0}));
  EXPECT_EQ(PhysicalForCode("F13").key, pckeys::Physical::kNone);
  EXPECT_EQ(PhysicalForCode("F1x").key, pckeys::Physical::kNone);
  // Keypad 0 has the number 0, which is also what the character key below carries in that field.
  // Callers must therefore look at the kind of key before the number.
  EXPECT_EQ(PhysicalForCode("Numpad0"), (pckeys::PhysicalKey{pckeys::Physical::kKeypadDigit, 0, 0}));
  EXPECT_EQ(PhysicalForCode("NumpadEqual").key, pckeys::Physical::kNone);
  EXPECT_EQ(PhysicalForCode("Digit9"), (pckeys::PhysicalKey{pckeys::Physical::kCharacter, 0, '9'}));
}

}  // namespace
}  // namespace webhost
