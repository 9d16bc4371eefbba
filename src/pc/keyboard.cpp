// The keyboard: the host's key pairs as they come, or a byte at a time with
// the scan code of an extended key held back until the next read.
#include "pc/keyboard.h"

#include "pc/timer.h"
#include "pc/video.h"

namespace pc {

KeyStroke Keyboard::ReadKeyPair() {
  if (scanPending_) {  // the rest of a pair whose first byte was read
    scanPending_ = false;
    return KeyStroke{0, pendingScan_};
  }
  const bool waits = !host_.KeyReady();
  if (waits) video_.PresentScreen();
  KeyStroke key = host_.TakeKey(false);
  ++keysTaken_;
  if (waits) timer_.RestartDeadlines();
  if (key.ch != 0) key.scan = 0;  // an ordinary key is its character alone
  return key;
}

uint8_t Keyboard::ReadKey() {
  if (scanPending_) {
    scanPending_ = false;
    return pendingScan_;
  }
  const KeyStroke key = ReadKeyPair();
  if (key.ch == 0) {
    scanPending_ = true;
    pendingScan_ = key.scan;
  }
  return key.ch;
}

void Keyboard::FlushKeys() {
  while (KeyPressed()) ReadKey();
}

}  // namespace pc
