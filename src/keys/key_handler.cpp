// Placeholder until this routine family is built.
#include "keys/key_handler.h"

void LoadHotKeys() {}
bool FindHotKey(uint8_t, uint8_t, int32_t& target, bool& isSubprogram) { target = -1; isSubprogram = false; return false; }
bool IsExitKey(uint8_t, uint8_t) { return false; }
void HandleFrameKey(uint8_t, uint8_t, char, int32_t, bool& hotKeyTaken, bool&) { hotKeyTaken = false; }
