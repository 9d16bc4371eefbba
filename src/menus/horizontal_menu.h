// 'H' frames: a highlight moves along one row of items.
#pragma once
#include <cstdint>

void RunHorizontalMenuFrame();
void HighlightBarItem(int16_t i);
void UnhighlightBarItem(int16_t i);
