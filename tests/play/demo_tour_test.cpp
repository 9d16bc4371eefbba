// The bundled tour, walked headless through every menu item and back to its
// end: every frame of both section files is played, no problem or shortage
// box appears, and the player ends normally.
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "play/play_fixture.h"

namespace play {
namespace {

std::string ReadSource() {
  std::ifstream in(std::string(LL_SOURCE_DIR) + "/samples/demo/demo.toml");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class DemoTour : public PlayTest {};

// Keys for the whole tour, item by item. Timed frames go by themselves.
const char* kWalk =
    "Space Enter "                                    // what a runtime file is; the keys
    "1 Space x y "                                    // waiting frames (x is refused with the bell)
    "2 "                                              // eleven transitions
    "3 Space "                                        // tune, bell, tone, click, disk, typed text
    "4 d i r Enter L O O M Enter L E S S O N Enter "  // the three entry frames
    "5 F E K Y K N Right Enter "                      // menu bar: File, Edit, Keys twice (Y, N), Right to Back
    "6 Space Space "                                  // the command frame and the frame after it
    "7 Space "                                        // the second section file, through to its end
    "7 Esc "                                          // and back from it with Esc
    "F1 Space "                                       // help as a subprogram from the main menu
    "8";                                              // the end of the tour

TEST_F(DemoTour, EveryMenuItemAndBackToTheEnd) {
  Build(ReadSource());
  PlayerResult r = Play(kWalk);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Boxes(r), "");

  std::set<std::string> seen;
  for (const std::string& f : this->Road(r)) seen.insert(f);
  for (const auto& [label, place] : built_.labels) {
    const std::string name =
        place.first == 0 ? label : label + "@" + (place.first < 10 ? "0" : "") + std::to_string(place.first);
    EXPECT_TRUE(seen.count(name)) << "never played: " << name;
  }
  // The refused key rang the bell; the goodbye frame was the last one read.
  EXPECT_GE(r.Count("bell"), 1);
  ASSERT_FALSE(this->Road(r).empty());
  EXPECT_EQ(this->Road(r).back(), "goodbye");
}

// The cursor as the viewer sees it: told when it moves or changes shape,
// and with every key wait and the end.
TEST_F(DemoTour, TheTraceTellsTheCursorAtEveryChangeAndEveryKeyWait) {
  Build(ReadSource());
  PlayerResult r = Play(kWalk);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  using Pair = std::vector<int64_t>;
  Pair cursor;
  Pair shape;
  int changes = 0;
  // The first key wait after each frame read, by label.
  std::map<std::string, std::pair<Pair, Pair>> firstWait;
  std::string frame;
  size_t frameIndex = 0;
  const auto road = this->Road(r);
  for (const TraceEvent& e : r.trace) {
    if (e.ev == "frame") {
      frame = frameIndex < road.size() ? road[frameIndex] : "";
      ++frameIndex;
    }
    if (e.ev == "cursor") {
      EXPECT_TRUE(e.List("cursor") != cursor || e.List("shape") != shape) << "told without a change at " << e.t;
      cursor = e.List("cursor");
      shape = e.List("shape");
      ASSERT_EQ(cursor.size(), 2u);
      ASSERT_EQ(shape.size(), 2u);
      EXPECT_TRUE(cursor[0] >= 1 && cursor[0] <= 80 && cursor[1] >= 1 && cursor[1] <= 25) << e.t;
      ++changes;
    }
    if (e.ev == "wait_key" || e.ev == "exit") {
      EXPECT_EQ(e.List("cursor"), cursor) << e.ev << " at " << e.t;
      EXPECT_EQ(e.List("shape"), shape) << e.ev << " at " << e.t;
      if (e.ev == "wait_key" && !frame.empty()) firstWait.emplace(frame, std::make_pair(cursor, shape));
      frame.clear();
    }
  }
  EXPECT_GT(changes, 10);
  // Where the viewer finds the cursor when a frame first waits: the main
  // menu hides it (start line 32, as the adapter holds it) at the bottom
  // left; typed text leaves it after the text ("Press any key to go on ..."
  // from column 6); a waiting frame and an entry field keep the start shape.
  const std::map<std::string, std::pair<Pair, Pair>> want = {
      {"menu", {{1, 25}, {32, 0}}},         {"runtime-file", {{32, 22}, {6, 7}}},  {"specific-key", {{24, 21}, {6, 7}}},
      {"entry-append", {{13, 14}, {6, 7}}}, {"second-end@01", {{1, 25}, {32, 0}}},
  };
  for (const auto& [label, seen] : want) {
    ASSERT_TRUE(firstWait.count(label)) << label;
    EXPECT_EQ(firstWait[label], seen) << label;
  }
}

TEST_F(DemoTour, EscInTheMainMenuLeavesAndF10LeavesFromAnywhere) {
  Build(ReadSource());
  PlayerResult esc = Play("Space Enter Esc");
  EXPECT_EQ(esc.exitCode, 0);
  EXPECT_EQ(this->Road(esc).back(), "menu");

  PlayerResult f10 = Play("Space Enter 1 F10");
  EXPECT_EQ(f10.exitCode, 0);
  EXPECT_EQ(this->Road(f10).back(), "any-key");
}

}  // namespace
}  // namespace play
