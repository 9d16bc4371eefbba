// The keyboard: the host's key pairs given out a byte at a time, the scan
// code of an extended key held back until the next read.
#include "pc/keyboard.h"

#include "pc/machine.h"
#include "pc/timer.h"
#include "pc/video.h"

namespace pc {
namespace {

bool gScanPending = false;
uint8_t gPendingScan = 0;
uint32_t gKeysTaken = 0;

}  // namespace

bool KeyPressed() { return gScanPending || AttachedHost().KeyReady(); }

uint8_t ReadKey() {
  if (gScanPending) {
    gScanPending = false;
    return gPendingScan;
  }
  Host& host = AttachedHost();
  const bool waits = !host.KeyReady();
  if (waits) PresentScreen();
  const KeyStroke key = host.TakeKey(false);
  ++gKeysTaken;
  if (waits) RestartDeadlines();
  if (key.ch == 0) {
    gScanPending = true;
    gPendingScan = key.scan;
  }
  return key.ch;
}

KeyStroke ReadKeyPair() {
  KeyStroke key;
  key.ch = ReadKey();
  if (key.ch == 0) key.scan = ReadKey();
  return key;
}

void FlushKeys() {
  while (KeyPressed()) ReadKey();
}

uint32_t KeysTaken() { return gKeysTaken; }

void InitKeyboard() {
  gScanPending = false;
  gPendingScan = 0;
  gKeysTaken = 0;
}

}  // namespace pc
