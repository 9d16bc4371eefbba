// Runs a program in a real pseudo-terminal and reads what it draws back
// through a terminal emulator (libvterm): cells with their glyphs, colours
// and attributes, the cursor, and the terminal's modes. Keys are typed as a
// terminal would send them.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace ptytest {

struct Cell {
  char32_t ch = U' ';
  // Colour as the program chose it: palette index, or -1 for the default.
  int fgIndex = -1;
  int bgIndex = -1;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
};

enum class CursorShape { kBlock, kUnderline, kBar };

class PtyTerminal {
 public:
  PtyTerminal(int rows, int cols);
  ~PtyTerminal();  // kills a child still running
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Starts argv[0] with the given extra environment ("NAME=value"), TERM
  // set to xterm-256color unless given, in directory cwd (or here). The pty
  // starts in the usual cooked modes (see StartModes). False when forkpty
  // fails.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
             const std::string& cwd = "");

  // Feeds bytes to the emulator as if a program had written them (for
  // output made in the test itself; no program needs to run).
  void FeedBytes(const std::string& bytes) { Feed(bytes.data(), bytes.size()); }

  // Feeds what the program wrote into the emulator, waiting at most
  // timeoutMs for the first byte.
  void Pump(int timeoutMs);
  // Pumps until done() is true or timeoutMs passed; returns done().
  bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
  // Pumps until the program has written nothing for quietMs.
  void PumpUntilQuiet(int quietMs, int timeoutMs);

  // Typing, as the emulator encodes keys (xterm conventions).
  void TypeText(const std::string& utf8);
  void TypeKey(int vtermKey, int vtermModifiers = 0);
  void TypeBytes(const std::string& bytes);

  void Signal(int sig);
  void Resize(int rows, int cols);
  // Waits for the program to end (pumping its output); the wait status, or
  // -1 when it did not end within timeoutMs.
  int WaitExit(int timeoutMs);
  bool Running() const { return pid_ > 0; }

  // The terminal's modes now, and the ones it started with.
  termios Modes() const;
  const termios& StartModes() const { return startModes_; }
  // Sets the terminal's modes, as a shell does when it takes the terminal.
  void SetModes(const termios& modes);

  // Row and column from 0.
  Cell CellAt(int row, int col) const;
  std::string RowText(int row) const;  // UTF-8, trailing blanks dropped
  int CursorRow() const { return cursorRow_; }
  int CursorCol() const { return cursorCol_; }
  bool CursorVisible() const { return cursorVisible_; }
  CursorShape Shape() const { return cursorShape_; }
  bool AltScreen() const { return altScreen_; }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

  // Whether the emulator answers the program's requests (device
  // attributes and the like), as terminals do; a terminal that does not
  // is false.
  void SetAnswering(bool answers) { answers_ = answers; }

  // Everything the program wrote, as raw bytes.
  const std::string& Output() const { return output_; }

 private:
  void Feed(const char* bytes, size_t n);

  int rows_;
  int cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  termios startModes_{};
  std::string output_;

 public:  // for the emulator's callbacks
  int MasterFd() const { return master_; }
  bool feeding_ = false;  // the emulator is reading the program's output
  bool answers_ = true;   // it answers the program's requests (SetAnswering)
  int cursorRow_ = 0;
  int cursorCol_ = 0;
  bool cursorVisible_ = true;
  CursorShape cursorShape_ = CursorShape::kBlock;
  bool altScreen_ = false;
};

// Reads a whole file ("" when it cannot be read).
std::string ReadFileText(const std::string& path);

}  // namespace ptytest
