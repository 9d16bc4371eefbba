// The keyboard: a key-waiting test and a key read in which an extended key
// gives 0 and then its scan code.
#pragma once
#include <cstdint>
#include "pc/host.h"

namespace pc {

class Timer;
class Video;

class Keyboard {
 public:
  Keyboard(Host& host, Video& video, Timer& timer) : host_(host), video_(video), timer_(timer) {}
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // A key (or the second byte of an extended one) is waiting.
  bool KeyPressed() { return scanPending_ || host_.KeyReady(); }
  // Reads a whole pair, (ch, 0) or (0, scan); waits when nothing is waiting.
  // The engine reads its keys so.
  KeyStroke ReadKeyPair();
  // The same a byte at a time: the character, and after a 0 the scan code.
  uint8_t ReadKey();
  void FlushKeys();  // reads and drops every key that is waiting
  // How many keys have been taken from the host so far in this run.
  uint32_t KeysTaken() const { return keysTaken_; }

 private:
  Host& host_;
  Video& video_;
  Timer& timer_;
  bool scanPending_ = false;
  uint8_t pendingScan_ = 0;
  uint32_t keysTaken_ = 0;
};

}  // namespace pc
