// The text console: clear, position, colours, character and line output with
// wrap and scroll, line input with echo, and the bell character.
#pragma once
#include <cstdint>
#include <string>

namespace pc {

// The console's current text attribute (shared with direct drawing).
uint8_t TextAttr();
void SetTextAttr(uint8_t attr);
void TextColor(uint8_t fg);       // low four bits (and blink bit 7) of the attribute
void TextBackground(uint8_t bg);  // bits 4..6
void NormVideo();                 // back to the attribute found at start
uint8_t NormalAttr();

void ClrScr();  // whole screen blank in TextAttr, cursor to (1,1)
void GotoXY(int col, int row);
int WhereX();
int WhereY();

// Writes at the cursor in TextAttr. Character 7 rings the bell (nothing is
// written, the cursor stays); 13 returns to column 1, 10 goes down a row,
// 8 moves left; past column 80 the text wraps, past row 25 the screen scrolls.
void Write(const std::string& text);
void WriteChar(uint8_t ch);
void WriteLn(const std::string& text = "");

// Reads a line of at most maxLen characters with echo; Backspace edits,
// Enter ends. The line's end moves the cursor to the next line.
std::string ReadLn(int maxLen);

void InitConsole();

}  // namespace pc
