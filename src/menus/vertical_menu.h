// 'M' frames: the vertical menu with a moving bar.
#pragma once
#include <cstdint>
#include <string>

#include "runfile/records.h"
#include "state/outcome.h"

namespace pc {
class Machine;
}
struct Context;

constexpr uint8_t kMonoBarAttr = 0x78;

// The keys a choice can be typed with: Esc, digits, letters, F1..F10 as
// stored (187..196).
bool IsValidChoiceKey(uint8_t key);
// One character per item 1..itemCount (at most 23): its key when valid,
// otherwise character 1 (so Ctrl+A takes the first such item).
std::string BuildChoiceLetters(const uint8_t* menuRecord, int16_t itemCount);
// The rows the bar may stand on (the menu table's rule, shared with
// loomer's check).
using runfile::MenuItemCount;
// The item the bar starts on when the frame begins.
int16_t StartMenuItem(uint8_t defaultChoice, int16_t itemCount);
// The bar's attribute as the record gives it, with 0 meaning the default.
uint8_t MenuBarAttr(uint8_t highlightAttr, bool mono);
// Up (72) and Down (80) move the bar one row, wrapping at the ends; other
// scan codes leave it.
int16_t MoveMenuBar(int16_t row, int16_t firstRow, int16_t lastRow, uint8_t scan);

void PrepareMenuFrame(Context& cx);
// Hands back how the menu ended (kStopSection or more: the frame loop it is
// in ends with it).
Outcome RunMenuFrame(Context& cx);
// The key loop. row comes in as the bar row of the selected item and goes
// out as the bar row of the item taken (kGoOn). Otherwise the menu ends
// with what it hands back: the exit key (kStopAll), Esc (kStopSection when
// Esc leaves, kBackToMenu to the menu at escBackTarget, the one before this
// menu), a jump, or how a subprogram called by a hot key ended.
Outcome SelectMenuItem(Context& cx, int16_t firstRow, int16_t lastRow, int16_t column, int16_t width, uint8_t attr,
                       const std::string& letters, int16_t& row, const uint8_t* saved, int32_t escBackTarget);
// Gives the bar's cells on row the attributes they have in saved.
void RestoreBarRow(pc::Machine& machine, int16_t row, int16_t column, int16_t width, const uint8_t* saved);
// A hot key to target in the menu: a jump (kJump, to target), or the call
// of a subprogram there and how it ended.
Outcome TakeMenuHotKey(Context& cx, int32_t target, bool isCall);
