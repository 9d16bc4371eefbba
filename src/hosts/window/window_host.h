// The window host: video memory drawn in an SDL2 window with the PC's 8x16
// font and palette, blinking as the adapter blinks, the window's keys as PC
// pairs, and real time against deadlines with events taken while waiting.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/window/window_options.h"
#include "pc/host.h"

// Opens the window. Returns nullptr, with a message for the viewer in
// `error`, when there is no PC font or no display to open it on.
std::unique_ptr<pc::Host> MakeWindowHost(const WindowOptions& options, std::string& error);

// The SDL window of a window host, or nullptr for any other host (for
// checks that read back what it shows).
SDL_Window* WindowOf(pc::Host& host);
