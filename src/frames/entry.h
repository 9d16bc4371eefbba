// Entry frames: the viewer types the author's script into a field.
#pragma once
#include <cstdint>
#include <string>

void RunEntryFrame();
void ShowEditText(uint8_t col, uint8_t row, const std::string& text);
bool MatchesSpecialKey(uint8_t code, uint8_t key, uint8_t scan);
