// A terminal emulator (libvterm) that a session's output is fed into, and
// that hands out what it shows as the PC's screen: a window of 80 x 25
// cells in code page 437 with PC attributes, and the cursor.
#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "loomer/sources/recording/recording.h"
#include "pc/host.h"

struct VTerm;
struct VTermScreen;

namespace recording {

class ScreenEmulator {
 public:
  // A terminal of cols x rows cells (at least 1 x 1, at most 1000 x 1000).
  ScreenEmulator(int cols, int rows);
  ~ScreenEmulator();
  ScreenEmulator(const ScreenEmulator&) = delete;
  ScreenEmulator& operator=(const ScreenEmulator&) = delete;

  // Bytes of the program's output. Control sequences the emulator cannot
  // take are left out and counted in leftOut: one beyond its limits (more
  // than 16 parameters, a parameter of more than 5 digits, more than 64
  // bytes), and a repeat of the last character (CSI N b) before any
  // character was written, which it would repeat for ever.
  void Feed(const char* bytes, size_t n);
  void Feed(const std::string& bytes) { Feed(bytes.data(), bytes.size()); }
  // A new size (an asciicast resize event); the same limits.
  void Resize(int cols, int rows);
  int Cols() const { return cols_; }
  int Rows() const { return rows_; }

  // The 80 x 25 window whose top-left cell is (left, top) of the terminal,
  // both from 1; cells outside the terminal are blank. A character without
  // a glyph near it shows as the replacement mark and joins `replaced`.
  void Take(int left, int top, Screen& cells, pc::CursorState& cursor, std::set<char32_t>& replaced) const;

  // The bytes a terminal sends for a key of the PC (Enter, an arrow, a
  // letter), in the modes the program has set (application cursor keys).
  std::string KeyBytes(pc::KeyStroke key);

  const std::string& Title() const { return title_; }
  size_t leftOut = 0;
  bool AltScreen() const { return altScreen_; }

 public:  // for the emulator's callbacks
  std::string title_;
  bool altScreen_ = false;
  bool cursorVisible_ = true;
  int cursorShape_ = 0;  // 0: never chosen by the program
  std::string keyOutput_;

 private:
  void Pass(const std::string& bytes);

  VTerm* vt_ = nullptr;
  int escape_ = 0;      // 0 text, 1 after ESC, 2 inside a control sequence
  std::string sequence_;  // the control sequence so far
  bool glyphSeen_ = false;
  int parameters_ = 1, digits_ = 0;
  bool overLimit_ = false;
  VTermScreen* screen_ = nullptr;
  int cols_;
  int rows_;
};

// The PC attribute for a cell's colours and rendition: foreground from the
// sixteen, background from the eight (blink sets bit 7), bold brightens a
// foreground of the eight, reverse swaps them.
struct CellLook {
  int fg = 7;       // PC colour 0..15
  int bg = 0;       // PC colour 0..7
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};
uint8_t PcAttribute(const CellLook& look);

}  // namespace recording
