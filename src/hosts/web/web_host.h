// The web host: the presentation on a canvas in a browser page. It wraps a
// headless host, which keeps the clock (virtual, or the page's own real
// clock), the keys (a script from the URL, then the page's keyboard) and
// the trace, so that a page run leaves the very same trace as the headless
// program; on top it paints video memory and sounds the speaker through
// the page (web_bridge.js).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "hosts/common/forwarding_host.h"
#include "hosts/headless/headless_host.h"
#include "hosts/web/web_options.h"
#include "pc/host.h"
#include "pc/screen_geometry.h"

namespace webhost {

class WebHost : public hostcommon::ForwardingHost<HeadlessHost> {
 public:
  explicit WebHost(const WebOptions& options);

  void Present(const uint8_t* cells, const pc::CursorState& cursor, uint8_t videoMode) override;
  void WaitUntil(int64_t deadlineMs) override;
  void WaitUntilUs(int64_t deadlineUs) override;
  void ToneOn(uint32_t freqHz) override;
  void ToneOff() override;
  void Bell() override;
  void EndOfRun(int exitCode, const std::string& reason) override;

  // A key of the page's keyboard (or its on-screen keys).
  void Press(pc::KeyStroke key) { Inner().Press(key); }

  // The last screen presented, painted (RGBA, 640x400) at the page's time;
  // with onlyCell (from 0) that cell alone (see CursorOnlyBlinkCell).
  const uint32_t* Paint(int64_t pageMs, int onlyCell = -1);
  // When the picture next changes by itself (blinking), or -1 for never.
  int64_t NextBlinkChangeMs(int64_t pageMs) const;
  // The one cell (row * 80 + column, from 0) that blinking changes when
  // only the cursor blinks, else -1: the page then puts only that cell.
  int CursorOnlyBlinkCell() const;

 private:
  bool mono_ = false;
  std::array<uint8_t, pc::kScreenBytes> cells_{};
  pc::CursorState cursor_;
  bool ended_ = false;
};

}  // namespace webhost
