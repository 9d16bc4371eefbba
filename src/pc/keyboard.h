// The keyboard: a key-waiting test and a key read in which an extended key
// gives 0 and then its scan code.
#pragma once
#include <cstdint>
#include "pc/host.h"

namespace pc {

bool KeyPressed();  // a key (or the second byte of an extended one) is waiting
uint8_t ReadKey();  // waits when nothing is waiting
// Reads a whole pair: (ch, 0) or (0, scan).
KeyStroke ReadKeyPair();
void FlushKeys();  // reads and drops every key that is waiting
// How many keys have been taken from the host so far in this run.
uint32_t KeysTaken();

void InitKeyboard();

}  // namespace pc
