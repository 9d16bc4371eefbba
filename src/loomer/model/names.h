// The names an author writes instead of numbers: colours, keys, notes, the
// duration code, and texts with {Step} escapes. Each name turns into the
// stored value and back, so build and unbuild agree.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "pc/host.h"

namespace loomer {

// "yellow on blue", "white", "light grey on black", "0x1F", "31".
std::optional<uint8_t> ParseColour(const std::string& text);
// The name ParseColour reads back to the same attribute.
std::string ColourName(uint8_t attr);

// A key name of the key-name table, one character (code page 437), or
// "chr:N" / "scan:N".
std::optional<pc::KeyStroke> ParseKey(const std::string& text);
std::string KeyName(pc::KeyStroke key);
// Upper-casing as the player does it: 'a'..'z' only.
constexpr uint8_t UpperKey(uint8_t ch) { return pc::UpperAscii(ch); }

// A menu choice's stored key: an ordinary key as its (upper-cased)
// character, an extended key as scan code + 128. Nothing when the scan code
// does not fit.
std::optional<uint8_t> ChoiceKeyCode(pc::KeyStroke key);
// "Esc", "F1".."F10", a printable character, or nothing (write the number).
std::optional<std::string> ChoiceKeyName(uint8_t code);

// Why a menu of frame type menuType can never take the choice whose stored
// key is code by that key ("" when it can): the bar's own keys, keys the
// menu's loop reads as something else, keys of another kind of menu.
std::string ChoiceKeyProblem(uint8_t menuType, uint8_t code);

// Presentation names. In the source a name is UTF-8 text in which {#N}
// stands for the byte N, so that any file name can be written; NameBytes
// turns it into the bytes of the file name (false with a message for a bad
// escape), NameSource back.
bool NameBytes(const std::string& source, std::string& bytes, std::string& error);
std::string NameSource(const std::string& bytes);
// Why the bytes cannot name a presentation's files ("" when they can): the
// section file names NAME.!NN must fit the player's 80 characters, and a
// name holds no control character, path separator, drive colon or ".".
std::string PresentationNameProblem(const std::string& name);
constexpr size_t kLongestPresentationName = 76;  // 80 less ".!NN"

// Cursor shapes by name, as scan lines of a colour adapter's 8-line cell:
// "underline" 6..7, "half" 4..7, "block" 0..7, "hidden" (start line 32).
struct CursorLines {
  uint8_t startLine = 0;
  uint8_t endLine = 0;
};
std::optional<CursorLines> CursorShapeLines(const std::string& name);
// The name of exactly those lines, or nothing (write the numbers).
std::optional<std::string> CursorShapeName(uint8_t startLine, uint8_t endLine);

// " (did you mean \"wait\"?)" when one candidate is a near miss of word
// (one letter wrong in 3, two in 7, three in longer words; case ignored); "" otherwise.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates);

// " (did you mean \"Enter\"?)" for a misspelt key name, or "".
std::string KeyNameHint(const std::string& text);
// For a colour ParseColour refuses: which part is unknown, with a near name.
std::string ColourHint(const std::string& text);

// Why a character cannot stand in a screen or text: the character with its
// code point, where (" (screen row 2, column 3)", may be empty), and what to
// write for a tab or another control character.
std::string NoGlyphMessage(char32_t codePoint, const std::string& where);

// "A4" = 440 Hz, "C#5", "Bb3", "rest" = 0; nothing for anything else.
std::optional<int> NoteFrequencyHz(const std::string& note);
// The duration code that lasts exactly durationMs, or nothing.
std::optional<uint8_t> DurationCodeFor(int64_t durationMs);
// For a duration no code holds: "(the nearest are 1200 and 1300 ms; ...)",
// so that the author sees what to write instead.
std::string DurationHint(int64_t durationMs);

// Text with {Name} escapes into code page 437 bytes. On failure returns
// false with a message and the 0-based character index of the fault.
bool ParseText(const std::string& utf8, std::string& bytes, std::string& error, int& errorIndex);
// Code page 437 bytes back into that form; stepNames writes the entry
// script's step codes by name.
std::string TextToSource(const std::string& bytes, bool stepNames);
// One byte as the UTF-8 glyph the builder reads back to the same byte, or
// nothing when no glyph does (code 0).
std::optional<std::string> GlyphOf(uint8_t ch);

// UTF-8 into code points (a broken sequence gives U+FFFD).
std::u32string Utf8ToCodePoints(const std::string& utf8);

}  // namespace loomer
