// Bringing FrameScreen onto the display with the frame's transition.
#pragma once

void ShowFrameScreen();
