// The common key handler of all waiting frames, and the hot-key table.
#pragma once
#include <cstdint>

void LoadHotKeys();
bool FindHotKey(uint8_t key, uint8_t scan, int32_t& target, bool& isSubprogram);
bool IsExitKey(uint8_t key, uint8_t scan);
void HandleFrameKey(uint8_t key, uint8_t scan, char frameType, int32_t escBackTarget,
                    bool& hotKeyTaken, bool& escPressed);
