// A program recorded in a pseudo-terminal of 80 x 25: its output read into
// the emulator and the shot taker as it comes, the author's keys passed on
// to it raw (and Ctrl-] ending the recording), keys of a script typed for
// the author, and the program's screen shown live on the author's terminal
// as the PC will show it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/headless/key_script.h"
#include "loomer/sources/recording/recording.h"
#include "loomer/sources/recording/shot_taker.h"

namespace recording {

struct SessionOptions {
  ShotOptions shots;
  // Keys typed for the author: a key with a time (+N) N ms after the one
  // before it, one without once the screen has settled.
  std::vector<ScriptKey> keys;
  // Time passes only while every process of the program sleeps (waits for
  // a key, a timer, a child): the same program and keys give the same
  // recording, however busy the machine. Otherwise time is the real clock.
  bool virtualTime = false;
  // The longest recording, in its own time (virtual time never ends by
  // itself when the program waits for a key no one presses).
  int64_t maxMs = 4 * 3600 * 1000;
};

struct SessionResult {
  bool started = false;  // false: the command could not be run (error says why)
  std::string error;
  int exitCode = 0;       // the program's exit status (128 + N for a signal N)
  bool stopped = false;   // Ctrl-] ended it, or the recording's time ran out
  Recording recording;
};

// Where the command's program is: a name with a slash as it is, else the
// first executable file of that name on PATH; "" when there is none.
std::string FindProgram(const std::string& name);

// Runs argv (argv[0] found by FindProgram) and records it. With standard
// input a terminal, its keys go to the program; with standard output a
// terminal, the program's screen is shown there.
SessionResult RecordSession(const std::vector<std::string>& argv, const SessionOptions& options);

}  // namespace recording
