// What the web host asks of the page; web_bridge.js implements these. The
// ones marked waiting give the page back (Asyncify) until they return.
#pragma once
#include <cstdint>

extern "C" {
// Microseconds of the run's clock (held still until the viewer's first
// click or key, so that nothing is missed behind the start notice).
double ll_page_now_us();
// Waiting: returns at (or just after) untilUs of that clock.
void ll_page_sleep_until(double untilUs);
// Waiting: returns 1 once a key has been pressed, 0 at untilUs.
int ll_page_await_key(double untilUs);
// A wait long enough to look at the screen begins: the first one is where
// the clock is held for the start notice.
void ll_page_long_wait();
// The screen changed: paint it at the next animation frame.
void ll_page_screen_changed();
void ll_page_tone(int freqHz);  // 0: off
void ll_page_bell(int freqHz, int durationMs);
// The run is over: exit code, 8,000 hex digits of video memory, the trace.
void ll_page_ended(int exitCode, const char* screenHex, const char* trace);
}

extern "C" {
// A run begins; `waitsForViewer`: the page holds the clock and shows its
// start notice until the viewer's first click or key.
void ll_page_begin(int waitsForViewer);
}
