#include "hosts/web/web_host.h"

#include <algorithm>

#include "hosts/sound/square_wave.h"
#include "hosts/web/web_bridge.h"
#include "hosts/window/console_font.h"
#include "hosts/window/screen_paint.h"
#include "hosts/window/window_look.h"

namespace webhost {
namespace {

// A wait this long shows a screen worth looking at: the page holds the
// clock at the first one until the viewer starts the show (the start-up's
// short waits before it go by).
constexpr int64_t kLongWaitUs = 500 * 1000;
constexpr int64_t kLongestPageWaitUs = 10 * 1000 * 1000;

// The PC's font, taken from the console font when the page was built.
const winhost::PcFont& EmbeddedFont() {
  static const winhost::PcFont font = [] {
    static const uint8_t kRows[256 * winhost::kGlyphHeight] = {
#include "pc_font.inc"
    };
    winhost::PcFont f;
    for (int code = 0; code < 256; ++code) {
      std::copy(kRows + code * winhost::kGlyphHeight, kRows + (code + 1) * winhost::kGlyphHeight, f.rows[code]);
      f.present[code] = true;
    }
    return f;
  }();
  return font;
}

HeadlessOptions InnerOptions(const WebOptions& options) {
  HeadlessOptions headless;
  headless.keys = options.keys;
  headless.maxTimeMs = options.maxTimeMs;
  headless.keepTrace = true;  // the page is given the whole trace at the end
  headless.realClock = !options.virtualClock;
  if (headless.realClock) {
    headless.realTime.nowUs = [] { return static_cast<int64_t>(ll_page_now_us()); };
    headless.realTime.sleepUntilUs = [](int64_t untilUs) { ll_page_sleep_until(static_cast<double>(untilUs)); };
    // A stop (Ctrl-C, Ctrl-Break) comes with a key, and every key wakes
    // the wait: a waiting presentation need not wake on its own.
    headless.realTime.longestSleepUs = kLongestPageWaitUs;
    // Keys given in the URL are the whole of an automated run; without
    // them the viewer types.
    if (!options.hasKeys)
      headless.realTime.awaitKey = [](int64_t untilUs) { return ll_page_await_key(static_cast<double>(untilUs)) != 0; };
  }
  return headless;
}

}  // namespace

WebHost::WebHost(const WebOptions& options)
    : ForwardingHost(std::make_unique<HeadlessHost>(InnerOptions(options))), mono_(options.mono) {
  for (size_t i = 0; i < cells_.size(); i += 2) {
    cells_[i] = ' ';
    cells_[i + 1] = 0x07;
  }
}

void WebHost::Present(const uint8_t* cells, const pc::CursorState& cursor, uint8_t videoMode) {
  Inner().Present(cells, cursor, videoMode);
  if (std::equal(cells_.begin(), cells_.end(), cells) && cursor.col == cursor_.col && cursor.row == cursor_.row &&
      cursor.startLine == cursor_.startLine && cursor.endLine == cursor_.endLine)
    return;
  std::copy(cells, cells + cells_.size(), cells_.begin());
  cursor_ = cursor;
  ll_page_screen_changed();
}

void WebHost::WaitUntil(int64_t deadlineMs) {
  if (deadlineMs * 1000 - Inner().NowUs() >= kLongWaitUs) ll_page_long_wait();
  Inner().WaitUntil(deadlineMs);
}

void WebHost::WaitUntilUs(int64_t deadlineUs) {
  if (deadlineUs - Inner().NowUs() >= kLongWaitUs) ll_page_long_wait();
  Inner().WaitUntilUs(deadlineUs);
}

void WebHost::ToneOn(uint32_t freqHz) {
  ll_page_tone(static_cast<int>(freqHz));
  Inner().ToneOn(freqHz);
}

void WebHost::ToneOff() {
  ll_page_tone(0);
  Inner().ToneOff();
}

void WebHost::Bell() {
  ll_page_bell(static_cast<int>(sound::kBellFreqHz), sound::kBellMs);
  Inner().Bell();
}

void WebHost::EndOfRun(int exitCode, const std::string& reason) {
  if (ended_) return;
  ended_ = true;
  ll_page_tone(0);
  Inner().EndOfRun(exitCode, reason);
  const std::string hex = HexOfCells(Inner().LastPresented().data(), Inner().LastPresented().size());
  const std::string trace = TraceText(Inner().Trace());
  ll_page_ended(exitCode, hex.c_str(), trace.c_str());
}

const uint32_t* WebHost::Paint(int64_t pageMs, int onlyCell) {
  static uint32_t pixels[winhost::kScreenWidthPx * winhost::kScreenHeightPx];
  // The canvas wants its bytes red, green, blue, alpha.
  auto toCanvas = [](uint32_t& p) { p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16); };
  const winhost::BlinkPhase phase = winhost::BlinkAt(pageMs);
  if (onlyCell < 0 || onlyCell >= pc::kScreenCells) {
    winhost::PaintScreen(cells_.data(), cursor_, mono_, phase, EmbeddedFont(), pixels);
    for (uint32_t& p : pixels) toCanvas(p);
    return pixels;
  }
  winhost::PaintCellAndCursor(cells_.data(), cursor_, mono_, phase, EmbeddedFont(), pixels, onlyCell);
  uint32_t* topLeft = pixels + (onlyCell / pc::kScreenCols) * winhost::kCellLines * winhost::kScreenWidthPx +
                      (onlyCell % pc::kScreenCols) * winhost::kGlyphWidth;
  for (int line = 0; line < winhost::kCellLines; ++line)
    for (int x = 0; x < winhost::kGlyphWidth; ++x) toCanvas(topLeft[line * winhost::kScreenWidthPx + x]);
  return pixels;
}

int64_t WebHost::NextBlinkChangeMs(int64_t pageMs) const {
  if (!winhost::AnythingBlinks(cells_.data(), cursor_, mono_)) return -1;
  return winhost::NextBlinkChangeMs(pageMs);
}

int WebHost::CursorOnlyBlinkCell() const {
  for (size_t i = 1; i < cells_.size(); i += 2)
    if (cells_[i] & 0x80) return -1;
  if (cursor_.col < 1 || cursor_.col > pc::kScreenCols || cursor_.row < 1 || cursor_.row > pc::kScreenRows) return -1;
  return (cursor_.row - 1) * pc::kScreenCols + (cursor_.col - 1);
}

}  // namespace webhost
