// The command line, the environment, the exit chain, Halt and the random
// numbers.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/system.h"
#include "support/machine_fixture.h"

namespace {

// Tests what a program gets from its surroundings and how it ends. The fixture adds nothing of its
// own; tests that need arguments or an environment boot again with them. Halt does not return but
// throws RunEnded, which RunUntilEnd turns into an exit code, running the exit handlers first
// unless the halt said not to.
class SystemTest : public MachineFixture {};

TEST_F(SystemTest, ParamStrIsOneBasedAndEmptyOutsideTheRange) {
  BootMachine({.args = {"DEMO", "l", "5"}});
  EXPECT_EQ(Machine().system.ParamCount(), 3);
  EXPECT_EQ(Machine().system.ParamStr(1), "DEMO");
  EXPECT_EQ(Machine().system.ParamStr(3), "5");
  // The list given at boot holds no program name, so index 0 is empty just like one past the end.
  EXPECT_EQ(Machine().system.ParamStr(0), "");
  EXPECT_EQ(Machine().system.ParamStr(4), "");
  EXPECT_EQ(Machine().system.ParamStr(-1), "");
}

TEST_F(SystemTest, TheCommandTailIsLaidIntoThePsp) {
  BootMachine({.args = {"DEMO", "R"}});
  const uint8_t* tail = Machine().memory.At(pc::kPspAddr + 0x80);
  // Counts the space put before each parameter, 1 + 4 + 1 + 1 = 7, but not the carriage return
  // that follows.
  EXPECT_EQ(tail[0], 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(tail + 1), 7), " DEMO R");
  EXPECT_EQ(tail[8], 13);
}

TEST_F(SystemTest, ALongCommandTailIsCutTo126) {
  BootMachine({.args = {std::string(200, 'x')}});
  EXPECT_EQ(*Machine().memory.At(pc::kPspAddr + 0x80), 126);
  // The PSP is 256 bytes long, so 126 characters from 0x81 on leave exactly its last byte, 0xFF,
  // for the carriage return.
  EXPECT_EQ(*Machine().memory.At(pc::kPspAddr + 0x80 + 127), 13);
  EXPECT_EQ(Machine().system.ParamStr(1).size(), 200u);  // the parameter itself is whole
}

TEST_F(SystemTest, GetEnvIgnoresCaseAndTheBlockIsInThePsp) {
  BootMachine({.environment = {{"COMSPEC", "C:\\COMMAND.COM"}, {"Path", "C:\\"}}});
  EXPECT_EQ(Machine().system.GetEnv("COMSPEC"), "C:\\COMMAND.COM");
  EXPECT_EQ(Machine().system.GetEnv("comspec"), "C:\\COMMAND.COM");
  EXPECT_EQ(Machine().system.GetEnv("PATH"), "C:\\");
  EXPECT_EQ(Machine().system.GetEnv("NOPE"), "");
  const uint8_t* psp = Machine().memory.At(pc::kPspAddr);
  // The PSP holds the environment's segment, low byte first; times 16 it is an address.
  const pc::Addr env = static_cast<pc::Addr>(psp[0x2C] | psp[0x2D] << 8) * 16;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Machine().memory.At(env))), "COMSPEC=C:\\COMMAND.COM");
}

TEST_F(SystemTest, ExitHandlersRunInReverseOrderOnce) {
  std::vector<int> ran;
  Machine().system.InstallExitHandler([&] { ran.push_back(1); });
  const int second = Machine().system.InstallExitHandler([&] { ran.push_back(2); });
  Machine().system.InstallExitHandler([&] { ran.push_back(3); });
  Machine().system.RemoveExitHandler(second);
  Machine().system.RunExitHandlers();
  // The first pass used up the handlers, so this one finds none and the list stays at 3, 1.
  Machine().system.RunExitHandlers();
  EXPECT_EQ(ran, (std::vector<int>{3, 1}));
}

TEST_F(SystemTest, AHandlerThatEndsTheRunLeavesTheRestToRun) {
  std::vector<int> ran;
  Machine().system.InstallExitHandler([&] { ran.push_back(1); });
  Machine().system.InstallExitHandler([&] {
    ran.push_back(2);
    // Halting inside a handler replaces the first code and reason, 5 becoming 9. This handler is
    // already off the chain by then, so the later pass runs only the older one.
    pc::Halt(9, "again");
  });
  std::string reason;
  const int code = RunUntilEnd([] { pc::Halt(5, "first"); }, &reason);
  EXPECT_EQ(code, 9);
  EXPECT_EQ(reason, "again");
  Machine().system.RunExitHandlers();  // what remained
  EXPECT_EQ(ran, (std::vector<int>{2, 1}));
}

TEST_F(SystemTest, HaltUnwindsWithItsCodeReasonAndHandlerChoice) {
  try {
    pc::Halt(1, "no memory back", false);
    FAIL() << "Halt returned";
  } catch (const pc::RunEnded& ended) {
    EXPECT_EQ(ended.exitCode, 1);
    EXPECT_EQ(ended.reason, "no memory back");
    EXPECT_FALSE(ended.runExitHandlers);
  }
  bool ran = false;
  Machine().system.InstallExitHandler([&] { ran = true; });
  EXPECT_EQ(RunUntilEnd([] { pc::Halt(1, "direct", false); }), 1);
  EXPECT_FALSE(ran);
}

TEST_F(SystemTest, RandomIsTheSameSequenceInEveryRun) {
  std::vector<uint32_t> first;
  for (int i = 0; i < 20; ++i) first.push_back(Machine().system.Random(1000));
  // A fresh machine starts from the same seed again.
  BootMachine({});
  std::vector<uint32_t> second;
  for (int i = 0; i < 20; ++i) second.push_back(Machine().system.Random(1000));
  EXPECT_EQ(first, second);
  EXPECT_GT(std::set<uint32_t>(first.begin(), first.end()).size(), 15u);  // not stuck
  Machine().system.RandSeed(42);
  // With a range this wide, two equal draws are hardly chance.
  const uint32_t a = Machine().system.Random(1u << 30);
  Machine().system.RandSeed(42);
  EXPECT_EQ(Machine().system.Random(1u << 30), a);
}

TEST_F(SystemTest, RandomStaysInRangeAndCoversIt) {
  // An empty range has no valid number, so 0 is the agreed answer.
  EXPECT_EQ(Machine().system.Random(0), 0u);
  EXPECT_EQ(Machine().system.Random(1), 0u);
  std::set<uint32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const uint32_t r = Machine().system.Random(11);
    ASSERT_LT(r, 11u);
    seen.insert(r);
  }
  // About 180 draws fall on each of the eleven values, so a missing one means that it cannot be
  // reached.
  EXPECT_EQ(seen.size(), 11u);
}

}  // namespace
