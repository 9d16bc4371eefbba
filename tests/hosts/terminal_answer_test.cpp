// The xterm family's reply to the device attributes request, which lets a
// terminal whose TERM the database lacks be played as an xterm.
#include <gtest/gtest.h>

#include "hosts/terminal/terminal_answer.h"

namespace {

TEST(TerminalAnswer, TheXtermFamilysDeviceAttributesReplyIsKnown) {
  const struct {
    const char* bytes;
    bool xterm;
  } kCases[] = {
      {"\x1b[?62;22c", true},       // a VT220-class answer with colour
      {"\x1b[?1;2c", true},         // a VT100 with advanced video
      {"\x1b[?64;1;2;6;9;15;18;21;22c", true},
      {"x\x1b[?6c", true},          // a key typed before the answer
      {"\x1b[?c", false},           // no attribute at all
      {"\x1b[62;22c", false},       // not the private form
      {"\x1b[?62;22", false},       // not finished
      {"\x1b[?62;22cx", false},     // something after it
      {"\x1b[?1;2R", false},        // a cursor report
      {"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(termhost::IsXtermAttributesReply(c.bytes), c.xterm) << c.bytes + 1;
}

}  // namespace
