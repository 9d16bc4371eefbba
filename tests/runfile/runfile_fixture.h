// A booted machine with one section run, for reading frames through the
// section cache: the shared fake host (virtual time, the boxes shown), a
// scratch drive C:, and the run's buffers.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/memory.h"
#include "player/player.h"
#include "runfile/format.h"
#include "player/cached_reads.h"
#include "support/fake_host.h"
#include "support/frame_writer.h"

namespace rftest {

using RecordingHost = testsupport::FakeHost;

class RunfileTest : public ::testing::Test {
 protected:
  // heapKb of the machine; a test that needs another heap calls Boot again.
  void SetUp() override { Boot(480); }

  void TearDown() override {
    if (st.RunFile.open) st.RunFile.Close();
    GiveBackSectionCache(cx);
    player.Reset();
    machine_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  void Boot(uint32_t heapKb) {
    if (st.RunFile.open) st.RunFile.Close();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process in the name: runs side by side never share a folder.
    std::string leaf =
        "runfile_" + std::to_string(::getpid()) + "_" + std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : leaf)
      if (c == '/') c = '_';  // parameterised tests have "/" in their names
    dir_ = (std::filesystem::path(::testing::TempDir()) / leaf).string();
    std::filesystem::create_directories(dir_);
    pc::MachineConfig config;
    config.heapKb = heapKb;
    config.driveC = dir_;
    machine_.reset();
    host_ = RecordingHost{};
    host_.endWhenOut = pc::RunEnded{3, "no keys in this test", true};
    machine_ = std::make_unique<pc::Machine>(host_, config);
    player.RunOn(*machine_);
    // The context starts afresh on the new machine, whose memory holds its
    // frame screen.
    std::destroy_at(&cx);
    std::construct_at(&cx, player.Top());
    run_ = SectionRun{};
    run_.frameRecord = frameRecord_;
    run_.menuRecord = menuRecord_;
    run_.workArea = workArea_;
    cx.run = &run_;
  }

  pc::Machine& Machine() { return *machine_; }

  // Writes the file and opens it as the running section file.
  void Open(const std::string& dosName, const fw::Bytes& bytes) {
    Write(dosName, bytes);
    OpenExisting(dosName);
  }
  void Write(const std::string& dosName, const fw::Bytes& bytes) { fw::WriteFile(dir_, dosName, bytes); }
  void OpenExisting(const std::string& dosName) {
    if (st.RunFile.open) st.RunFile.Close();
    st.RunFile.Assign(dosName);
    ASSERT_EQ(st.RunFile.Reset(), 0) << dosName;
    run_.SectionNumber = runfile::SectionNumberOf(dosName);
  }

  // Bytes read through the cache.
  fw::Bytes Read(int32_t position, int16_t count) {
    fw::Bytes out(static_cast<size_t>(count), 0xEE);
    ReadAt(cx, position, out.data(), count);
    return out;
  }

  // Bytes whose value tells their position: block b, offset o -> distinct
  // enough that a byte from the wrong block or place shows.
  static fw::Bytes Patterned(int32_t size, uint8_t salt = 0) {
    fw::Bytes out(static_cast<size_t>(size));
    for (int32_t i = 0; i < size; ++i)
      out[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 7 + i / runfile::kBlockSize * 31 + salt) & 0xFF);
    return out;
  }

  RecordingHost host_;
  // A machine from the start, for the context to be made on; Boot replaces
  // it (and the context with it).
  std::unique_ptr<pc::Machine> machine_ = std::make_unique<pc::Machine>(host_, pc::MachineConfig{});
  Player player{*machine_};
  RunState& st = player.state;
  Context cx = player.Top();  // on the machine's frame screen
  SectionRun run_;
  uint8_t frameRecord_[runfile::kFrameRecordSize] = {};
  uint8_t menuRecord_[runfile::kMenuRecordSize] = {};
  uint8_t workArea_[4000] = {};
  std::string dir_;
};

}  // namespace rftest
