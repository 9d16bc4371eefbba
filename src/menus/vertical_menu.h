// 'M' frames: the vertical menu with a moving bar.
#pragma once
#include <cstdint>
#include <string>
#include "player/run_state.h"

void PrepareMenuFrame();
void RunMenuFrame();
