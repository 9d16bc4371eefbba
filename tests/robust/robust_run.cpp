/*
 * Plays the player inside the test process and gathers what a test needs to judge the run.
 * PlayInProcess parses the key script, sets up an emulated machine on a counting host, runs the
 * player and its exit handlers, then measures stack, heap and directory. The host sees each wait
 * and note on its way to the headless host, and can end the run by throwing from a wait.
 * UndefinedEnd afterwards weighs the exit code against the boxes. Tour, WriteBuilt and RandomKeys
 * supply the files and keys for such runs.
 */
#include "robust/robust_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

#include "hosts/common/forwarding_host.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/system.h"
#include "player/player.h"
#include "runfile/format.h"

namespace robust {
namespace {

namespace fs = std::filesystem;

// Takes in the names directly in dir, without going down into subdirectories.
std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Counts the frames read, the message boxes shown and the waits (for time
// or for a key), on top of the headless host; ends the run at wait
// endAtWait when that is above 0.
class CountingHost : public hostcommon::ForwardingHost<HeadlessHost> {
 public:
  CountingHost(HeadlessOptions options, int64_t endAt)
      : ForwardingHost(std::make_unique<HeadlessHost>(std::move(options))), endAtWait(endAt) {}
  void WaitUntil(int64_t deadlineMs) override {
    // Counted before forwarding, so a run ended here never enters the wait itself.
    Waited();
    Inner().WaitUntil(deadlineMs);
  }
  void WaitUntilUs(int64_t deadlineUs) override {
    Waited();
    Inner().WaitUntilUs(deadlineUs);
  }
  pc::KeyStroke TakeKey(bool lineInput) override {
    Waited();
    return Inner().TakeKey(lineInput);
  }
  void Observe(const pc::Note& note) override {
    if (note.ev == "frame") ++frames;
    // Appends the code of each box, so the string keeps their order and its last character belongs
    // to the last box.
    if (note.ev == "box")
      for (const auto& [name, value] : note.text)
        if (name == "code") boxes += value;
    Inner().Observe(note);
  }

  int frames = 0;
  std::string boxes;
  int64_t waits = 0;
  const int64_t endAtWait;

 private:
  void Waited() {
    // The count starts at 1, so an endAtWait of 0 never matches. The test is for equality, so
    // waits made later by exit handlers are not ended again. The true asks for those handlers to
    // be run.
    if (++waits == endAtWait) throw pc::RunEnded{kEndedAtWaitExitCode, "ended at a wait", true};
  }
};

}  // namespace

const loomer::BuildResult& Tour() {
  // Built on the first call and shared from then on. If the build throws, nothing is kept and the
  // next call tries again.
  static const loomer::BuildResult built = [] {
    std::ifstream in(std::string(LL_SOURCE_DIR) + "/samples/demo/demo.toml");
    std::stringstream text;
    text << in.rdbuf();
    loomer::BuildResult r = loomer::BuildSource(text.str(), "demo.toml");
    if (!r.ok()) throw std::runtime_error("the tour does not build: " + r.ErrorText());
    return r;
  }();
  return built;
}

void WriteBuilt(const loomer::BuildResult& built, const std::string& dir) {
  const std::string error = loomer::WriteSections(dir, built.name, built.sections);
  if (!error.empty()) throw std::runtime_error(error);
}

std::string RandomKeys(uint32_t seed, int count, bool withExitKey) {
  static const char* const kKeys[] = {
      "Enter", "Esc", "Space", "Backspace", "Tab", "Up", "Down", "Left", "Right", "Home", "End",   "PgUp",
      "PgDn",  "Ins", "Del",   "F1",        "F2",  "F3", "F4",   "F5",   "F9",    "F11",  "1",     "2",
      "3",     "4",   "5",     "6",         "7",   "8",  "9",    "0",    "a",     "e",    "f",     "k",
      "n",     "q",   "x",     "y",         "Y",   "N",  "E",    "d",    "i",     "r",    "chr:0", "scan:0"};
  static const int kDelaysMs[] = {0, 5, 50, 300, 1000, 4000};
  // A linear congruential generator, so that a seed means the same keys
  // everywhere.
  uint32_t state = seed * 2654435761u + 1;
  // The state wraps at 32 bits. The low 8 bits are dropped because in a generator of this kind
  // they repeat after short periods. below must not be 0.
  auto next = [&state](uint32_t below) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % below;
  };
  std::string script;
  for (int i = 0; i < count; ++i) {
    if (!script.empty()) script += ' ';
    if (next(5) == 0) script += "+" + std::to_string(kDelaysMs[next(std::size(kDelaysMs))]) + " ";
    // Without the exit key no number is drawn here, so one seed gives different scripts for the
    // two settings.
    const bool exitKey = withExitKey && next(40) == 0;
    script += exitKey ? "F10" : kKeys[next(std::size(kKeys))];
  }
  return script;
}

InProcessResult PlayInProcess(const InProcessRun& run) {
  InProcessResult result;
  HeadlessOptions options;
  std::string error;
  if (!ParseKeyScript(run.keys, false, options.keys, error)) throw std::invalid_argument(error);
  options.maxTimeMs = run.maxTimeMs;
  CountingHost host(std::move(options), run.endAtWait);

  pc::MachineConfig config;
  config.heapKb = run.heapKb;
  config.emsKb = run.emsKb;
  config.mono = run.mono;
  config.driveC = run.dir;
  config.args = run.args;
  config.environment = {{"COMSPEC", "/bin/true"}};
  // Taken before the machine exists, so that scratch files made at its start count as new.
  const std::set<std::string> before = Listing(run.dir);

  auto machine = std::make_unique<pc::Machine>(host, config);
  Player player(*machine);
  const uint32_t stackAtBoot = machine->memory.StackRemaining();
  result.reason = "end";
  // Exit handlers may end the run once more. When they do so from the inner catch, the outer one
  // takes it, and the later code and reason replace the earlier.
  try {
    try {
      result.exitCode = player.Main();
      result.returned = true;
      machine->system.RunExitHandlers();
    } catch (const pc::RunEnded& ended) {
      result.exitCode = ended.exitCode;
      result.reason = ended.reason;
      if (ended.runExitHandlers) machine->system.RunExitHandlers();
    }
  } catch (const pc::RunEnded& again) {
    result.exitCode = again.exitCode;
    result.reason = again.reason;
  } catch (const std::exception& failure) {
    result.exception = failure.what();
  }
  result.stackGivenBack = machine->memory.StackRemaining() == stackAtBoot;
  const pc::MemoryLayout& layout = machine->memory.Layout();
  // The size is rounded up to a multiple of 8, as 100 would become 104; without a table nothing is
  // allowed for.
  const uint32_t tableBytes = player.state.HotKeyTable ? (sizeof(HotKeyEntry) * runfile::kMaxHotKeys + 7u) & ~7u : 0u;
  // Both ends must be back: the heap top just above the hot-key table, and the free pointer at the
  // heap's end.
  result.heapGivenBack =
      machine->memory.HeapPtr() == layout.heapOrg + tableBytes && machine->memory.FreePtr() == layout.heapEnd;
  result.waits = host.waits;
  result.frames = host.frames;
  result.boxes = host.boxes;
  // Everything read from the machine must come before this. The directory is listed after it, so
  // files removed as the machine goes away are not reported.
  machine.reset();  // powered off
  for (const std::string& name : Listing(run.dir))
    if (!before.count(name)) result.leftBehind.push_back(name);
  return result;
}

std::string UndefinedEnd(const InProcessResult& r) {
  const std::string what = "exit code " + std::to_string(r.exitCode) + " (" + r.reason + "), boxes " + r.boxes;
  // A host's end is accepted with 3 or 4 alone; kEndedAtWaitExitCode would be reported here, so
  // tests that use endAtWait compare the code themselves.
  if (!r.returned) return r.exitCode == 3 || r.exitCode == 4 ? "" : what;
  // The last box decides: boxes "FC" with code 65 is a defined end, "CF" with 65 is not. Code 2 is
  // also accepted when no box was shown.
  const char last = r.boxes.empty() ? 0 : r.boxes.back();
  switch (r.exitCode) {
    case 0: return "";
    case 2: return last == 'F' || last == 0 ? "" : what;
    case 65: return last == 'C' ? "" : what;
    case 67: return last == 'H' || last == 'S' ? "" : what;
    default: return what;
  }
}

}  // namespace robust
