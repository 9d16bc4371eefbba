// Video memory, the BIOS video mode byte and the hardware cursor.
#pragma once
#include <cstdint>
#include "pc/host.h"
#include "pc/screen_geometry.h"

namespace pc {

class Memory;

constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kMonoSegment = 0xB000;

// The display adapter: its memory lies outside conventional memory; the
// mode byte and the cursor live in the BIOS data area of the machine's
// memory, where the console and the BIOS services both find them.
class Video {
 public:
  Video(Memory& memory, Host& host, bool mono);
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  // The 4,000 bytes of the text screen (character, attribute per cell).
  uint8_t* VideoMemory() { return cells_; }

  // The byte at 0040h:0049h: 7 = monochrome, 3 = colour text.
  uint8_t BiosVideoMode() const;

  // The cursor: position (1-based, the console and BIOS share it) and
  // shape. A start line with bit 5 set (0x20) is the adapter's "hidden"
  // value.
  void SetCursorPos(int col, int row);
  int CursorCol() const;
  int CursorRow() const;
  void SetCursorLines(uint8_t startLine, uint8_t endLine);
  void GetCursorLines(uint8_t& startLine, uint8_t& endLine) const;
  CursorState Cursor() const;

  // Hands the screen and cursor to the host (done before every wait).
  void PresentScreen();

  // The screen as the PC starts: blank, light grey on black.
  void InitVideo(bool mono);

 private:
  Memory& memory_;
  Host& host_;
  uint8_t cells_[kScreenBytes] = {};
};

}  // namespace pc
