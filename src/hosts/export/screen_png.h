// Pictures of the text screen in the PC's own 8x16 code page 437 font and
// sixteen colours, drawn by libansilove from the screen handed over as an
// 80-column binary screen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace exporthost {

struct PictureOptions {
  int cellWidth = 8;  // 8, or 9: the adapter's ninth column (line drawing runs on)
  int scale = 1;      // 1 to 8: every pixel drawn as scale x scale
};

constexpr int kCellHeight = 16;
constexpr int kMaxScale = 8;

// "" when the options can be drawn, else what is wrong with them.
std::string CheckPictureOptions(const PictureOptions& options);

// The picture's size in pixels.
int PictureWidth(const PictureOptions& options);
int PictureHeight(const PictureOptions& options);

// The 4,000 bytes handed to the renderer: the screen with the blink bit of
// every attribute cleared. A still picture shows blinking text in its
// visible phase, on the background's own dark colour (the renderer would
// otherwise draw background 8, dark grey, behind blinking text on black).
void BinaryScreenOf(const uint8_t* cells, uint8_t* binary);

// The screen (4,000 bytes of character/attribute cells) as PNG bytes. False
// with a message when the options are bad or the renderer fails.
bool ScreenPng(const uint8_t* cells, const PictureOptions& options, std::vector<uint8_t>& png, std::string& error);
bool WriteScreenPng(const uint8_t* cells, const PictureOptions& options, const std::string& path, std::string& error);

}  // namespace exporthost
