// The one narrow interface between the emulated PC and the world around it.
// A host shows video memory, supplies keys, keeps time, sounds the speaker
// and steps aside while a child program runs. The engine never sees a host;
// only the pc/ layer calls it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pc/key_pair.h"

namespace pc {

// The hardware cursor: 1-based position and the scan lines of its shape.
struct CursorState {
  int col = 1;
  int row = 1;
  uint8_t startLine = 6;
  uint8_t endLine = 7;
};

// An event the engine wants observers (the headless trace) to know about:
// a name and integer or string fields, e.g. {"box", {{"code","C"}}}.
struct Note {
  std::string ev;
  std::vector<std::pair<std::string, std::string>> text;  // string fields
  std::vector<std::pair<std::string, int64_t>> numbers;   // integer fields
};

class Host {
 public:
  virtual ~Host() = default;

  // Shows video memory (4,000 bytes) and the cursor. The PC calls this
  // before every wait (a delay, a key wait, line input, a child program,
  // the end of the run); a host need not draw at any other time.
  virtual void Present(const uint8_t* cells, const CursorState& cursor, uint8_t videoMode) = 0;

  // True when a key has been pressed and not yet taken. Never blocks.
  virtual bool KeyReady() = 0;
  // Takes the next key, waiting for one if none is ready. `lineInput`
  // tells that the PC is reading a line rather than a single key.
  virtual KeyStroke TakeKey(bool lineInput) = 0;

  // Milliseconds since the run began (virtual on the headless host).
  virtual int64_t NowMs() = 0;
  // Returns once NowMs() has reached deadlineMs. May return early only
  // when the run is ended (by throwing pc::RunEnded).
  virtual void WaitUntil(int64_t deadlineMs) = 0;
  // The same in microseconds. Hosts on a real clock give the finer reading,
  // so that a string of waits starts from the true moment and lasts its
  // nominal total; the defaults serve hosts that count whole milliseconds.
  virtual int64_t NowUs() { return NowMs() * 1000; }
  virtual void WaitUntilUs(int64_t deadlineUs) { WaitUntil((deadlineUs + 999) / 1000); }

  // The speaker: a square wave at freqHz until ToneOff.
  virtual void ToneOn(uint32_t freqHz) = 0;
  virtual void ToneOff() = 0;
  // The console bell: one short beep.
  virtual void Bell() = 0;

  // A child program is about to use the terminal, and has ended.
  virtual void StepAside() = 0;
  virtual void ComeBack() = 0;
  // True when a child program may read the terminal (a host that steps aside
  // for it); otherwise the child's standard input is /dev/null.
  virtual bool ChildUsesTerminal() { return false; }

  // Tells `listener` each time the host begins to hold the presentation
  // still (a terminal too small to show it: the clock stops) and lets it go
  // on, so that a wrapper sounding the speaker can silence it meanwhile.
  virtual void WatchHold(std::function<void(bool held)> listener) { (void)listener; }

  // Something worth recording happened (box shown, frame read, command run).
  virtual void Observe(const Note& note) { (void)note; }

  // Ends the run (throws RunEnded) when a signal has asked for that and no
  // other call has taken it up; called once the player has returned, so
  // that a signal that came at the very end still decides the exit code.
  virtual void EndIfStopped() {}

  // The run is over; the host gives the terminal back. Called once.
  virtual void EndOfRun(int exitCode, const std::string& reason) = 0;

  // The outputs asked of the host (the files it writes) that could not be
  // written whole, a line each in plain words; asked after EndOfRun.
  virtual std::vector<std::string> OutputFailures() const { return {}; }
};

}  // namespace pc
