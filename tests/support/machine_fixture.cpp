/*
 * Boots an emulated machine on a headless host before each test and lets the test read back what
 * the host traced. A boot parses the key script into the host's options, builds the host, then
 * builds the machine on it and points the player at the new machine. The machine is dropped before
 * its host, both at teardown and on a reboot.
 */
#include "machine_fixture.h"

#include <memory>

void MachineFixture::SetUp() { BootMachine(MachineSetup{}); }

void MachineFixture::TearDown() {
  machine_.reset();
  host_.reset();
}

void MachineFixture::BootMachine(const MachineSetup& setup) {
  machine_.reset();
  HeadlessOptions options;
  std::string error;
  // A bad script is recorded as a failure without returning, so host_ and machine_ are still
  // built.
  if (!ParseKeyScript(setup.keys, false, options.keys, error)) ADD_FAILURE() << error;
  options.maxTimeMs = setup.maxTimeMs;
  host_ = std::make_unique<HeadlessHost>(std::move(options));
  pc::MachineConfig config;
  config.heapKb = setup.heapKb;
  config.mono = setup.mono;
  config.args = setup.args;
  config.environment = setup.environment;
  config.driveC = setup.driveC;
  config.emsKb = setup.emsKb;
  machine_ = std::make_unique<pc::Machine>(*host_, config);
  player.RunOn(*machine_);
  // The context starts afresh on the new machine, whose memory holds its
  // frame screen.
  std::destroy_at(&cx);
  std::construct_at(&cx, player.Top());
}

std::vector<TraceEvent> MachineFixture::Events(const std::string& ev) const {
  std::vector<TraceEvent> out;
  for (const auto& e : host_->Trace())
    if (e.ev == ev) out.push_back(e);
  return out;
}

int MachineFixture::Count(const std::string& ev) const {
  int n = 0;
  for (const auto& e : host_->Trace())
    if (e.ev == ev) ++n;
  return n;
}

int MachineFixture::RunUntilEnd(const std::function<void()>& body, std::string* reason) {
  int code = 0;
  std::string why = "end";
  try {
    body();
  } catch (const pc::RunEnded& ended) {
    code = ended.exitCode;
    why = ended.reason;
    if (ended.runExitHandlers) {
      try {
        machine_->system.RunExitHandlers();
      } catch (const pc::RunEnded& again) {
        // A handler may end the run again; its code and reason then replace the first ones.
        code = again.exitCode;
        why = again.reason;
      }
    }
  }
  if (reason) *reason = why;
  return code;
}
