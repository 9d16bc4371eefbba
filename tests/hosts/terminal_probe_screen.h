// The known screen the terminal probe draws, shared by the probe and the
// tests that read it back.
#pragma once
#include <cstdint>
#include <cstring>

namespace probe {

constexpr int kCodeRows = 4;      // rows 1..4: codes 0..255, 64 a row, in 07h
constexpr int kColourTop = 6;     // rows 6..13: background 0..7; columns 1..16: foreground 0..15
constexpr int kBlinkRow = 15;     // "BLINK" in 8Eh
constexpr int kMonoRow = 17;      // the monochrome attributes below, one cell each
constexpr uint8_t kMonoAttrs[] = {0x07, 0x01, 0x09, 0x0F, 0x70, 0x00, 0x87, 0x78, 0x08};

inline void Put(uint8_t* cells, int col, int row, uint8_t ch, uint8_t attr) {
  const int at = ((row - 1) * 80 + (col - 1)) * 2;
  cells[at] = ch;
  cells[at + 1] = attr;
}

inline void BuildScreen(uint8_t* cells) {
  for (int i = 0; i < 4000; i += 2) {
    cells[i] = ' ';
    cells[i + 1] = 0x07;
  }
  for (int code = 0; code < 256; ++code) Put(cells, code % 64 + 1, code / 64 + 1, static_cast<uint8_t>(code), 0x07);
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < 16; ++fg)
      Put(cells, fg + 1, kColourTop + bg, static_cast<uint8_t>('A' + fg), static_cast<uint8_t>(bg * 16 + fg));
  const char* blink = "BLINK";
  for (int i = 0; blink[i] != 0; ++i) Put(cells, i + 1, kBlinkRow, static_cast<uint8_t>(blink[i]), 0x8E);
  for (unsigned i = 0; i < sizeof kMonoAttrs; ++i) Put(cells, static_cast<int>(i) + 1, kMonoRow, 'M', kMonoAttrs[i]);
  // A box in single and double lines, for the line-drawing fallbacks.
  const uint8_t box[] = {0xDA, 0xC4, 0xBF, 0xC9, 0xCD, 0xBB, 0xB3, 0xBA, 0xDB, 0xB1, 0x82};
  for (unsigned i = 0; i < sizeof box; ++i) Put(cells, static_cast<int>(i) + 1, 19, box[i], 0x1F);
}

}  // namespace probe
