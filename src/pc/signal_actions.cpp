/*
 * Builds one sigaction from a SignalHandling and applies it to a list of signals, either recording
 * the replaced actions for Restore or for good.
 */
#include "pc/signal_actions.h"

#include <cstdlib>

namespace pc {
namespace {

struct sigaction ActionOf(const SignalHandling& handling) {
  struct sigaction action {};
  action.sa_handler = handling.handler;
  if (handling.blockAll)
    sigfillset(&action.sa_mask);
  else
    sigemptyset(&action.sa_mask);
  action.sa_flags = handling.flags;
  return action;
}

}  // namespace

void SignalActions::Install(std::span<const int> signals, const SignalHandling& handling) {
  // Checked before any handling changes: signals_ and old_ have room for kMaxSignals entries.
  if (signals.size() > static_cast<size_t>(kMaxSignals)) abort();
  const struct sigaction action = ActionOf(handling);
  count_ = 0;
  for (int sig : signals) {
    struct sigaction old {};
    if (handling.leaveIgnored) {
      // A null new action only queries; a skipped signal goes unrecorded, so Restore leaves it
      // alone too.
      sigaction(sig, nullptr, &old);
      if (old.sa_handler == SIG_IGN) continue;
      sigaction(sig, &action, nullptr);
    } else {
      sigaction(sig, &action, &old);
    }
    signals_[count_] = sig;
    old_[count_] = old;
    ++count_;
  }
}

void SignalActions::Restore() {
  for (int i = 0; i < count_; ++i) sigaction(signals_[i], &old_[i], nullptr);
  // A repeated Restore then does nothing.
  count_ = 0;
}

// Stores nothing, so kMaxSignals does not limit the list.
void CatchSignals(std::span<const int> signals, const SignalHandling& handling) {
  const struct sigaction action = ActionOf(handling);
  for (int sig : signals) sigaction(sig, &action, nullptr);
}

}  // namespace pc
