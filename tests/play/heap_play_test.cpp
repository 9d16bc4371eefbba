// Heap shortage end to end: the player is given a small heap (--heap-kb) and
// each test point shows the shortage box and either stops or goes on.
#include <string>

#include "play/play_fixture.h"

namespace play {
namespace {

constexpr const char* kSource = R"(
[[section]]
[[section.frame]]
label = "plain"
type = "A"
screen = "PLAIN"
[[section.frame]]
label = "menu"
type = "K"
[section.frame.menu]
choices = [ { key = "A", go = "plain" } ]
[[section.frame]]
label = "help"
type = "A"
hotkey = "F1"
hotkey_action = "subprogram"
next = "stop"
)";

struct HeapCase {
  const char* what;
  int heapKb;
  const char* boxes;
  play::Road road;
  int exitCode;  // 67 when a shortage stopped play, 0 when the viewer left
};

class HeapPlay : public PlayTest, public ::testing::WithParamInterface<HeapCase> {};

TEST_P(HeapPlay, ShortageBoxAtEachTestPoint) {
  const HeapCase& c = GetParam();
  Build(kSource);
  const PlayerResult r = Play("F1 x a Esc", {}, {"--heap-kb", std::to_string(c.heapKb)});
  EXPECT_EQ(r.exitCode, c.exitCode) << c.what << r.stderrText;
  EXPECT_EQ(r.stderrText.find("lessonloom: not enough memory") == 0, c.exitCode == 67) << r.stderrText;
  EXPECT_EQ(Boxes(r), c.boxes) << c.what;
  EXPECT_EQ(Road(r), c.road) << c.what;
}

class HeapShortPlay : public PlayTest {};

TEST_F(HeapShortPlay, WithRepeatAShortageBeforeTheFirstFrameEndsThePlayer) {
  Build(kSource);
  // Every pass would meet the same shortage: the first one shows it and the
  // player ends, as without repeat.
  for (const char* kb : {"4", "20"}) {
    const PlayerResult r = Play("", {Name(), "L", "R"}, {"--heap-kb", kb});
    EXPECT_EQ(r.exitCode, 67) << kb << " KB: " << r.stderrText;
    EXPECT_EQ(Boxes(r), "H") << kb << " KB";
    EXPECT_EQ(Road(r), play::Road{}) << kb << " KB";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeapPlay,
                         ::testing::Values(
                             // 4 KB cannot hold the section run's 4,231 bytes of buffers.
                             HeapCase{"section run buffers", 4, "H", {}, 67},
                             // Room for the buffers but not for one 16 KB block of the file: the
                             // cache says so once and nothing is read (no damaged-frame box).
                             HeapCase{"no block for the section cache", 20, "H", {}, 67},
                             // Frames play, but neither a subprogram's screen copy nor a menu
                             // frame's 4,000 bytes fit: the subprogram is refused and play goes
                             // on, the menu stops the presentation.
                             HeapCase{"subprogram screen copy and menu frame", 24, "HH", {"plain", "menu"}, 67},
                             HeapCase{"enough for everything", 26, "", {"plain", "help", "menu", "plain"}, 0}));

}  // namespace
}  // namespace play
