// The keyboard: the host's key pairs given out a byte at a time, the scan
// code of an extended key held back until the next read.
#include "pc/keyboard.h"

#include "pc/timer.h"
#include "pc/video.h"

namespace pc {

uint8_t Keyboard::ReadKey() {
  if (scanPending_) {
    scanPending_ = false;
    return pendingScan_;
  }
  const bool waits = !host_.KeyReady();
  if (waits) video_.PresentScreen();
  const KeyStroke key = host_.TakeKey(false);
  ++keysTaken_;
  if (waits) timer_.RestartDeadlines();
  if (key.ch == 0) {
    scanPending_ = true;
    pendingScan_ = key.scan;
  }
  return key.ch;
}

KeyStroke Keyboard::ReadKeyPair() {
  KeyStroke key;
  key.ch = ReadKey();
  if (key.ch == 0) key.scan = ReadKey();
  return key;
}

void Keyboard::FlushKeys() {
  while (KeyPressed()) ReadKey();
}

}  // namespace pc
