// The signal helper: what Install replaces comes back with Restore, in full
// (handler, flags, mask), and a signal left ignored stays so.
#include "pc/signal_actions.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace {

volatile sig_atomic_t gLast = 0;
void Note(int sig) { gLast = sig; }
void Other(int) {}

struct sigaction Current(int sig) {
  struct sigaction now {};
  sigaction(sig, nullptr, &now);
  return now;
}

// Sets a known handling on sig for the test and puts what was there back.
class KnownHandling {
 public:
  KnownHandling(int sig, void (*handler)(int), int flags) : sig_(sig) {
    struct sigaction known {};
    known.sa_handler = handler;
    sigemptyset(&known.sa_mask);
    sigaddset(&known.sa_mask, SIGUSR2);
    known.sa_flags = flags;
    sigaction(sig_, &known, &saved_);
  }
  ~KnownHandling() { sigaction(sig_, &saved_, nullptr); }

 private:
  int sig_;
  struct sigaction saved_ {};
};

TEST(SignalActions, InstallsAndGivesTheFormerHandlingBack) {
  KnownHandling before(SIGUSR1, Other, SA_RESTART);
  static constexpr int kSignals[] = {SIGUSR1};
  pc::SignalActions actions;
  actions.Install(kSignals, {.handler = Note, .blockAll = true});
  const struct sigaction during = Current(SIGUSR1);
  EXPECT_EQ(during.sa_handler, Note);
  EXPECT_EQ(during.sa_flags & SA_RESTART, 0);
  EXPECT_EQ(sigismember(&during.sa_mask, SIGTERM), 1);
  gLast = 0;
  raise(SIGUSR1);
  EXPECT_EQ(gLast, SIGUSR1);

  actions.Restore();
  const struct sigaction after = Current(SIGUSR1);
  EXPECT_EQ(after.sa_handler, Other);
  EXPECT_NE(after.sa_flags & SA_RESTART, 0);
  EXPECT_EQ(sigismember(&after.sa_mask, SIGUSR2), 1);
  EXPECT_EQ(sigismember(&after.sa_mask, SIGTERM), 0);
  // Nothing is kept after a restore: a second one changes nothing.
  KnownHandling later(SIGUSR1, Note, 0);
  actions.Restore();
  EXPECT_EQ(Current(SIGUSR1).sa_handler, Note);
}

TEST(SignalActions, LeavesAnIgnoredSignalIgnored) {
  KnownHandling ignored(SIGUSR1, SIG_IGN, 0);
  KnownHandling caught(SIGUSR2, Other, 0);
  static constexpr int kSignals[] = {SIGUSR1, SIGUSR2};
  pc::SignalActions actions;
  actions.Install(kSignals, {.handler = Note, .leaveIgnored = true});
  EXPECT_EQ(Current(SIGUSR1).sa_handler, SIG_IGN);
  EXPECT_EQ(Current(SIGUSR2).sa_handler, Note);
  actions.Restore();
  EXPECT_EQ(Current(SIGUSR1).sa_handler, SIG_IGN);
  EXPECT_EQ(Current(SIGUSR2).sa_handler, Other);

  // Without leaveIgnored an ignored signal is caught too, and given back.
  actions.Install(kSignals, {.handler = Note});
  EXPECT_EQ(Current(SIGUSR1).sa_handler, Note);
  actions.Restore();
  EXPECT_EQ(Current(SIGUSR1).sa_handler, SIG_IGN);
}

TEST(SignalActions, CatchSignalsSetsTheHandlingWithFlags) {
  KnownHandling before(SIGUSR1, Other, 0);
  static constexpr int kSignals[] = {SIGUSR1};
  pc::CatchSignals(kSignals, {.handler = Note, .flags = SA_RESTART});
  const struct sigaction now = Current(SIGUSR1);
  EXPECT_EQ(now.sa_handler, Note);
  EXPECT_NE(now.sa_flags & SA_RESTART, 0);
  EXPECT_EQ(sigismember(&now.sa_mask, SIGTERM), 0);
}

}  // namespace
