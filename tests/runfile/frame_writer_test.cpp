// The frame writer's section files are what the player opens by its own
// naming rules, and a patched link lands where the reader looks for it.
#include <gtest/gtest.h>

#include "player/frame_reader.h"
#include "runfile_fixture.h"

namespace rftest {
namespace {

class FrameWriterFiles : public RunfileTest {};

TEST_F(FrameWriterFiles, SectionFilesOpenUnderThePlayersNames) {
  fw::Section first;
  const int32_t link = first.Add(fw::Frame('T').Set("nextFile", 12));
  fw::Section twelfth;
  twelfth.PadTo(100, 0xCC);
  const int32_t second = twelfth.Add(fw::Frame('A').Text("twelve"));
  first.Patch32(link + fw::FrameField("nextPos").offset, second);
  fw::WriteSectionFiles(dir_, "SHOW", {{0, first.Data()}, {7, fw::Bytes(10, 1)}, {12, twelfth.Data()}});

  OpenExisting("SHOW.!00");
  bool ok = false;
  PreloadSection(cx, ok);
  ReadFrame(cx, 0);
  const int32_t nextPos = runfile::Get32(frameRecord_, runfile::fr::nextPos);
  EXPECT_EQ(nextPos, 100);
  OpenExisting(runfile::SectionFileNameFor("SHOW.!00", frameRecord_[runfile::fr::nextFile]));
  EXPECT_EQ(run_.SectionNumber, "12");
  PreloadSection(cx, ok);
  ReadFrame(cx, nextPos);
  EXPECT_EQ(st.FrameText, "twelve");
  EXPECT_EQ(frameRecord_[runfile::fr::frameType], 'A');
  OpenExisting("SHOW.!07");
  EXPECT_EQ(run_.SectionNumber, "07");
}

}  // namespace
}  // namespace rftest
