// The wrapper hosts' base: every call reaches the host inside unchanged, with
// its arguments and its answer, so a wrapper that overrides nothing is no
// wrapper at all.
#include "hosts/common/forwarding_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/fake_host.h"

namespace {

// The fake host, also noting the calls it has no log for.
class InnerHost : public testsupport::FakeHost {
 public:
  // The extra 250 makes this answer differ from NowMs times 1000, so a wrapper that worked out
  // microseconds from milliseconds would be caught.
  int64_t NowUs() override { return nowMs * 1000 + 250; }
  // Only notes the deadline and leaves the clock alone, so the test can compare the exact value
  // handed on.
  void WaitUntilUs(int64_t deadlineUs) override { waitedUs = deadlineUs; }
  void StepAside() override { calls += "aside "; }
  void ComeBack() override { calls += "back "; }
  bool ChildUsesTerminal() override { return true; }
  // Kept so that the test can call the listener itself and see that the very one given to the
  // wrapper arrived.
  void WatchHold(std::function<void(bool)> l) override { listener = std::move(l); }
  void EndIfStopped() override { calls += "stopped? "; }
  void EndOfRun(int exitCode, const std::string& reason) override {
    calls += "end " + std::to_string(exitCode) + " " + reason;
  }

  int64_t waitedUs = 0;
  std::string calls;
  std::function<void(bool)> listener;
};

// Overrides nothing, so what the test sees is the base's own forwarding. The wrapper owns the
// inner host, and a reference from Inner is good only while the wrapper lives.
class Bare : public hostcommon::ForwardingHost<InnerHost> {
 public:
  Bare() : ForwardingHost(std::make_unique<InnerHost>()) {}
  using ForwardingHost::Inner;
};

TEST(ForwardingHost, HandsEveryCallOnUnchanged) {
  Bare host;
  InnerHost& inner = host.Inner();
  uint8_t cells[4000] = {};
  cells[0] = 'Z';
  host.Present(cells, pc::CursorState{3, 4, 0, 7}, 3);
  EXPECT_EQ(inner.presents, 1);
  EXPECT_EQ(inner.lastPresented[0], 'Z');
  EXPECT_EQ(inner.lastCursor.col, 3);
  EXPECT_EQ(inner.lastCursor.row, 4);

  // The key is due at 50 and the clock stands at 0, so it is not ready until the wait to 60 has
  // moved the inner host's clock.
  inner.AddKey('a', 0, 50);
  EXPECT_FALSE(host.KeyReady());
  host.WaitUntil(60);
  EXPECT_EQ(inner.nowMs, 60);
  EXPECT_EQ(host.NowMs(), 60);
  EXPECT_TRUE(host.KeyReady());
  EXPECT_EQ(host.TakeKey(false), (pc::KeyStroke{'a', 0}));
  EXPECT_EQ(host.NowUs(), 60 * 1000 + 250);
  host.WaitUntilUs(70'500);
  EXPECT_EQ(inner.waitedUs, 70'500);

  host.ToneOn(440);
  host.ToneOff();
  host.Bell();
  EXPECT_EQ(inner.ToneSwitches(), (std::vector<uint32_t>{440, 0}));
  EXPECT_EQ(inner.bells.size(), 1u);

  host.Observe(pc::Note{"box", {{"code", "H"}}, {}});
  EXPECT_EQ(inner.boxes, "H");
  EXPECT_TRUE(host.ChildUsesTerminal());
  bool heard = false;
  host.WatchHold([&heard](bool held) { heard = held; });
  ASSERT_TRUE(inner.listener);
  inner.listener(true);
  EXPECT_TRUE(heard);

  host.StepAside();
  host.ComeBack();
  host.EndIfStopped();
  host.EndOfRun(7, "done");
  // Each call adds its word to one string, so a single comparison checks the calls, their order
  // and the arguments of the last.
  EXPECT_EQ(inner.calls, "aside back stopped? end 7 done");
}

}  // namespace
