// The known screen the terminal probe draws, shared by the probe and the
// tests that read it back.
#pragma once
#include <cstdint>
#include <cstring>

namespace probe {

constexpr int kCodeRows = 4;   // rows 1..4: codes 0..255, 64 a row, in 07h
constexpr int kColourTop = 6;  // rows 6..13: background 0..7; columns 1..16: foreground 0..15
constexpr int kBlinkRow = 15;  // "BLINK" in 8Eh
constexpr int kMonoRow = 17;   // the monochrome attributes below, one cell each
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

// Step `step` (1, 2, ...) of a run of screen changes of every kind, from the
// screen before it: a wipe's column, rows of text in a new colour, a box,
// scattered cells, blanks changing colour, the last cell. Printable codes
// and lines only, which every UTF-8 terminal shows in one column.
inline void StepScreen(uint8_t* cells, int step) {
  uint32_t seed = static_cast<uint32_t>(step) * 2654435761u + 12345u;
  auto pick = [&seed](int low, int high) {
    seed = seed * 1103515245u + 12345u;
    return low + static_cast<int>((seed >> 8) % static_cast<uint32_t>(high - low + 1));
  };
  auto text = [&pick] { return static_cast<uint8_t>(pick(33, 126)); };
  switch (step % 6) {
    case 0: {  // a wipe's column
      const int col = pick(1, 80);
      const uint8_t attr = static_cast<uint8_t>(pick(0x10, 0x7F));
      for (int row = 1; row <= 25; ++row) Put(cells, col, row, text(), attr);
      break;
    }
    case 1: {  // rows of text in one colour
      const int top = pick(1, 22), left = pick(1, 50), width = pick(1, 30);
      const uint8_t attr = static_cast<uint8_t>(pick(0, 0xFF));
      for (int row = top; row < top + 3; ++row)
        for (int col = left; col < left + width; ++col) Put(cells, col, row, text(), attr);
      break;
    }
    case 2: {  // a box
      const int left = pick(1, 60), top = pick(1, 18), right = left + pick(2, 19), bottom = top + pick(2, 6);
      for (int col = left; col <= right; ++col) {
        Put(cells, col, top, 0xC4, 0x1F);
        Put(cells, col, bottom, 0xCD, 0x1F);
      }
      for (int row = top; row <= bottom; ++row) {
        Put(cells, left, row, 0xB3, 0x1F);
        Put(cells, right, row, 0xBA, 0x1F);
      }
      break;
    }
    case 3:  // scattered cells
      for (int n = pick(1, 30); n > 0; --n)
        Put(cells, pick(1, 80), pick(1, 25), text(), static_cast<uint8_t>(pick(0, 0x7F)));
      break;
    case 4:  // blanks that change colour
      for (int n = pick(1, 100); n > 0; --n)
        Put(cells, pick(1, 80), pick(1, 25), ' ', static_cast<uint8_t>(pick(0, 0x7F)));
      break;
    default:  // the last cell
      Put(cells, 80, 25, text(), static_cast<uint8_t>(pick(0x10, 0x7F)));
      break;
  }
}

// Step `step` (1..80) of a left wipe from `from` to `to`: columns 1 to step
// of `to`, the rest of `from`.
inline void WipeStep(uint8_t* cells, const uint8_t* from, const uint8_t* to, int step) {
  for (int i = 0; i < 2000; ++i) {
    const uint8_t* source = (i % 80) < step ? to : from;
    cells[i * 2] = source[i * 2];
    cells[i * 2 + 1] = source[i * 2 + 1];
  }
}

}  // namespace probe
