// Two machines in one process, each on a host of its own, share nothing:
// memory, screen, keys, clock, files and exit chain are each machine's own;
// and a machine that ends (powers off) closes its files.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "pc/machine.h"
#include "support/player_run.h"

namespace {

HeadlessOptions WithKeys(const std::string& script) {
  HeadlessOptions options;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(script, false, options.keys, error)) << error;
  return options;
}

pc::MachineConfig OnDriveC(const std::string& dir) {
  pc::MachineConfig config;
  config.driveC = dir;
  return config;
}

TEST(TwoMachines, KeepTheirMemoryScreensKeysClocksAndFilesApart) {
  TempDir dirA;
  TempDir dirB;
  HeadlessHost hostA(WithKeys("a +100 b"));
  HeadlessHost hostB(WithKeys("x"));
  pc::Machine a(hostA, OnDriveC(dirA.Path()));
  pc::Machine b(hostB, OnDriveC(dirB.Path()));

  // Memory: a block taken and a byte written on one leave the other alone.
  const pc::Addr block = a.memory.GetMem(1000);
  ASSERT_NE(block, 0u);
  *a.memory.At(block) = 0x5A;
  EXPECT_NE(a.memory.Image(), b.memory.Image());
  EXPECT_EQ(b.memory.HeapPtr(), b.memory.Layout().heapOrg);
  EXPECT_EQ(b.memory.MemAvail(), a.memory.MemAvail() + 1000);
  EXPECT_EQ(*b.memory.At(block), 0);
  {
    pc::StackUse nested(b.memory, 300);
    EXPECT_EQ(b.memory.StackRemaining(), pc::kStackSize - 300);
    EXPECT_EQ(a.memory.StackRemaining(), pc::kStackSize);
  }

  // Screens and cursors.
  a.console.TextColor(14);
  a.console.GotoXY(10, 5);
  a.console.Write("A");
  b.console.Write("B");
  EXPECT_EQ(a.video.VideoMemory()[(4 * 80 + 9) * 2], 'A');
  EXPECT_EQ(a.video.VideoMemory()[(4 * 80 + 9) * 2 + 1], 14);
  EXPECT_EQ(a.video.VideoMemory()[0], ' ');
  EXPECT_EQ(b.video.VideoMemory()[0], 'B');
  EXPECT_EQ(b.video.VideoMemory()[1], 0x07);
  EXPECT_EQ(b.video.VideoMemory()[(4 * 80 + 9) * 2], ' ');
  EXPECT_EQ(a.console.WhereX(), 11);
  EXPECT_EQ(b.console.WhereX(), 2);

  // Clocks: a wait on one moves only its host's time.
  a.timer.Delay(250);
  EXPECT_EQ(a.timer.NowMs(), 250);
  EXPECT_EQ(b.timer.NowMs(), 0);

  // Keys: each machine reads its own host's script, and counts its own.
  EXPECT_EQ(b.keyboard.ReadKey(), 'x');
  EXPECT_EQ(a.keyboard.ReadKey(), 'a');
  EXPECT_EQ(a.keyboard.ReadKey(), 'b');  // waits on a's clock only
  EXPECT_EQ(a.timer.NowMs(), 350);
  EXPECT_EQ(b.timer.NowMs(), 0);
  EXPECT_EQ(a.keyboard.KeysTaken(), 2u);
  EXPECT_EQ(b.keyboard.KeysTaken(), 1u);

  // Files: each drive C: is its own folder, each handle table its own.
  uint16_t handle = 0;
  uint32_t written = 0;
  ASSERT_EQ(a.files.DosCreate("NOTE.TXT", pc::kAttrNormal, handle), 0);
  ASSERT_EQ(a.files.DosWrite(handle, "from a", 6, written), 0);
  EXPECT_EQ(b.files.DosClose(handle), 6);  // not open on b
  EXPECT_EQ(a.files.DosClose(handle), 0);
  EXPECT_EQ(dirA.Read("NOTE.TXT"), "from a");
  EXPECT_FALSE(dirB.Exists("NOTE.TXT"));
  dirA.Write("SUB/INSIDE.TXT", "");
  EXPECT_NE(a.files.DosOpen("SUB", pc::OpenMode::Read, handle), 0);
  EXPECT_EQ(a.files.LastOpenFailure(), "is a directory");
  EXPECT_EQ(b.files.DosOpen("NOTE.TXT", pc::OpenMode::Read, handle), 2);
  EXPECT_EQ(b.files.LastOpenFailure(), "not found");
  EXPECT_EQ(a.files.LastOpenFailure(), "is a directory");
  ASSERT_EQ(a.files.DosSetAttributes("NOTE.TXT", pc::kAttrHidden), 0);
  uint8_t attributes = 0;
  ASSERT_EQ(a.files.DosGetAttributes("NOTE.TXT", attributes), 0);
  EXPECT_EQ(attributes & pc::kAttrHidden, pc::kAttrHidden);

  // Exit chains and random numbers.
  int ranA = 0;
  int ranB = 0;
  a.system.InstallExitHandler([&] { ++ranA; });
  b.system.InstallExitHandler([&] { ++ranB; });
  a.system.RunExitHandlers();
  EXPECT_EQ(ranA, 1);
  EXPECT_EQ(ranB, 0);
  const uint32_t first = a.system.Random(1000);
  a.system.Random(1000);
  EXPECT_EQ(b.system.Random(1000), first);  // b's generator has not moved
}

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(MachinePower, PoweringOffClosesWhatIsStillOpen) {
  TempDir dir;
  dir.Write("A.TXT", "a");
  dir.Write("B.TXT", "b");
  HeadlessHost host{HeadlessOptions{}};
  const int before = OpenDescriptors();
  {
    pc::Machine machine(host, OnDriveC(dir.Path()));
    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t c = 0;
    ASSERT_EQ(machine.files.DosOpen("A.TXT", pc::OpenMode::Read, a), 0);
    ASSERT_EQ(machine.files.DosOpen("B.TXT", pc::OpenMode::ReadWrite, b), 0);
    ASSERT_EQ(machine.files.DosCreate("C.TXT", pc::kAttrNormal, c), 0);
    EXPECT_EQ(OpenDescriptors(), before + 3);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
