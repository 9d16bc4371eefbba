// Video memory and the cursor as the 640x400 picture the window shows: the
// drawing itself, free of SDL, so that tests read its pixels directly.
#pragma once
#include <cstdint>

#include "hosts/window/console_font.h"
#include "hosts/window/window_look.h"
#include "pc/host.h"

namespace winhost {

// Draws the 4,000 bytes of `cells` and the cursor into `pixels`
// (kScreenWidthPx x kScreenHeightPx, 0xAARRGGBB, row after row). The
// cursor takes the foreground colour of the cell it stands on, as the
// adapter draws it; outside the screen it is not drawn.
void PaintScreen(const uint8_t* cells, const pc::CursorState& cursor, bool mono, BlinkPhase phase, const PcFont& font,
                 uint32_t* pixels);

// Draws only cell `index` (row * 80 + column, from 0) and the cursor when
// it stands there: all that a blink of the cursor alone changes.
void PaintCellAndCursor(const uint8_t* cells, const pc::CursorState& cursor, bool mono, BlinkPhase phase,
                        const PcFont& font, uint32_t* pixels, int index);

// True when anything on the screen blinks: a blinking attribute, or a
// visible cursor.
bool AnythingBlinks(const uint8_t* cells, const pc::CursorState& cursor, bool mono);

}  // namespace winhost
