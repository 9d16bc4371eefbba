// Entry frames: the viewer types the author's script into a field.
#pragma once
#include <cstdint>
#include <string>

#include "state/outcome.h"

struct Context;

// The key rules of the step codes outside 32..126 (Backspace for 225,
// Enter for 251, the arrows and Del for 24..27 and 127).
bool MatchesSpecialKey(uint8_t code, uint8_t key, uint8_t scan);
// Whether the key pair answers one code of the script.
bool EntryKeyMatches(uint8_t code, uint8_t key, uint8_t scan, bool matchAnyCase);
// The step codes of a script: Enter (13, 251), Up, Down, Right, Left (24..27),
// Del (127) and Backspace (225).
bool IsEntryStepCode(uint8_t code);
// The characters a redraw shows: 32..126 only, closed up.
std::string ShownEditText(const std::string& text);

// The edit text of one entry and where in it the cursor stands (position
// 1 is the field's first cell).
struct EditState {
  std::string text;
  int16_t position = 1;
  bool overwriteStarted = false;
};
// A character typed in the field by editMode ('E' overwrite, 'I' insert,
// anything else append). The position is not moved here.
void TypeEditChar(EditState& edit, uint8_t editMode, uint8_t ch);
// Del: the character at the position goes, a blank comes at the end.
void DeleteEditChar(EditState& edit);

// Hands back how the frame ended (a key's outcome, kGoOn once the script is typed).
Outcome RunEntryFrame(Context& cx);
void ShowEditText(const Context& cx, uint8_t col, uint8_t row, const std::string& text);
