// A gtest fixture with the emulated PC booted in-process on a HeadlessHost:
// virtual clock, keys from a script, and a Player with a fresh run state
// (st) and its top context (cx) for engine routines. Powers off after each
// test.
//
//   class MenuTest : public MachineFixture {};
//   TEST_F(MenuTest, EnterTakesTheBar) {
//     BootMachine({.keys = "Down Enter"});
//     ... call engine routines ...
//     EXPECT_EQ(Count("key"), 2);
//   }
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "pc/machine.h"
#include "player/player.h"

struct MachineSetup {
  std::string keys{};  // key script (as --keys)
  uint32_t heapKb = 480;
  bool mono = false;
  std::vector<std::string> args{};  // the player's command line
  std::vector<std::pair<std::string, std::string>> environment{};
  std::string driveC{};  // "" = the test's current directory
  uint32_t emsKb = 0;    // no expanded memory unless asked for
  int64_t maxTimeMs = -1;
};

class MachineFixture : public ::testing::Test {
 protected:
  void SetUp() override;     // boots with MachineSetup{}
  void TearDown() override;  // powers off

  // Boots afresh (dropping the previous machine) and resets the run state
  // (the context goes back to no section run and no frame loop).
  // A bad key script fails the test.
  void BootMachine(const MachineSetup& setup);

  HeadlessHost& Host() { return *host_; }
  pc::Machine& Machine() { return *machine_; }
  const pc::Machine& Machine() const { return *machine_; }
  const std::vector<TraceEvent>& Trace() const { return host_->Trace(); }
  std::vector<TraceEvent> Events(const std::string& ev) const;
  int Count(const std::string& ev) const;

  // Runs body as main does: a pc::RunEnded ends it and gives its exit code
  // (exit handlers run as Halt asked); the end of body gives 0.
  int RunUntilEnd(const std::function<void()>& body, std::string* reason = nullptr);

 private:
  // A machine from the start, for the context to be made on; BootMachine
  // replaces it (and the context with it).
  std::unique_ptr<HeadlessHost> host_ = std::make_unique<HeadlessHost>(HeadlessOptions{});
  std::unique_ptr<pc::Machine> machine_ = std::make_unique<pc::Machine>(*host_, pc::MachineConfig{});

 protected:
  Player player{*machine_};
  RunState& st = player.state;
  Context cx = player.Top();  // on the machine's frame screen
};
