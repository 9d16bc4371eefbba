// loomer export png: one picture per frame, in file order, named by section
// and position, each the screen as reading the frames in that order leaves it.
#include <gtest/gtest.h>

#include <sstream>

#include "export/pictures.h"
#include "hosts/common/ansi_screen.h"
#include "hosts/export/recording_host.h"
#include "loomer/build/build.h"
#include "loomer/commands.h"
#include "loomer/exports/export_png.h"
#include "support/player_run.h"
#include "support/pty_vterm.h"

namespace {

using exporttest::Picture;

// The presentation the fixture's tests export: three frames in two sections. The second frame
// builds on the previous one and adds one text, so its picture is right only when the frames are
// read in order. The first two frames carry labels and the third has none, which gives the naming
// checks both cases.
constexpr const char* kTwoSections = R"(
[presentation]
name = "PICS"

[[section]]
[[section.frame]]
label = "one"
type = "T"
wait = 1
attr = "white on blue"
screen = "The first screen"

[[section.frame]]
label = "two"
type = "T"
wait = 1
base = "previous"
put = [ { at = [5, 3], text = "added on top", attr = "yellow on red" } ]

[[section]]
[[section.frame]]
type = "A"
screen = "Section one"
)";

// SetUp builds the presentation into a temporary directory and loads the result back. Tests then
// have the build's label positions in built_, the decoded screens in set_ as the expected
// pictures, and the files themselves under dir_ for commands that take a path.
class LoomerExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    built_ = loomer::BuildToDirectory(kTwoSections, dir_.Path());
    ASSERT_TRUE(built_.ok()) << built_.ErrorText();
    std::string error;
    ASSERT_TRUE(loomer::LoadRuntimeSet(dir_.File("PICS"), set_, error)) << error;
  }
  // Both streams are emptied first, so a check after several runs sees the text of the latest run
  // only.
  int Run(const loomer::Args& args) {
    out_.str("");
    err_.str("");
    return loomer::RunLoomer(args, out_, err_);
  }
  TempDir dir_;
  loomer::BuildResult built_;
  loomer::RuntimeSet set_;
  std::ostringstream out_, err_;
};

TEST_F(LoomerExportTest, EveryFrameInFileOrderAsItsDecodedScreen) {
  std::vector<std::string> written;
  std::string error;
  ASSERT_TRUE(loomer::ExportPngs(set_, dir_.File("out"), {}, written, error)) << error;
  // Where the second frame starts depends on how the first was stored, so the position comes from
  // the build's labels instead of being written out here.
  const int32_t twoAt = built_.labels.at("two").second;
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0], dir_.File("out/PICS-00-00000000.png"));
  EXPECT_EQ(written[1], dir_.File("out/" + loomer::PictureFileName("PICS", 0, twoAt)));
  EXPECT_EQ(written[2], dir_.File("out/PICS-01-00000000.png"));
  const loomer::DecodedFrame* frames[] = {&set_.sections[0].frames[0], &set_.sections[0].frames[1],
                                          &set_.sections[1].frames[0]};
  std::vector<Picture> pictures;
  for (size_t i = 0; i < 3; ++i) {
    std::vector<uint8_t> png;
    // The expected picture is encoded from the decoded screen with the same default options, then
    // both PNGs are decoded again: the comparison is of pixels, not of file bytes.
    ASSERT_TRUE(exporthost::ScreenPng(frames[i]->screen.data(), {}, png, error)) << error;
    Picture expected, actual;
    ASSERT_TRUE(exporttest::DecodePng(png, expected));
    ASSERT_TRUE(exporttest::DecodePng(ptytest::ReadFileText(written[i]), actual)) << written[i];
    EXPECT_EQ(exporttest::FirstDifference(expected, actual), "") << written[i];
    pictures.push_back(actual);
  }
  // The second frame stores only its change: its picture still shows the
  // first frame's text around it.
  EXPECT_NE(pictures[0], pictures[1]);
  const Picture& two = pictures[1];
  // Pixel 0 lies in the top left cell, which the text put at [5, 3] does not touch.
  EXPECT_EQ(two.pixels[0], pictures[0].pixels[0]);  // blue background from the first frame
}

TEST_F(LoomerExportTest, TheCommandWritesPicturesWithItsOptions) {
  ASSERT_EQ(Run({"export", "png", dir_.File("PICS"), "-o", dir_.File("big"), "--cell-width", "9", "--scale", "2"}), 0)
      << err_.str();
  EXPECT_EQ(out_.str(), "wrote 3 pictures to " + dir_.File("big") + "\n");
  Picture p;
  ASSERT_TRUE(exporttest::DecodePng(dir_.Read("big/PICS-01-00000000.png"), p));
  // Scale multiplies both directions, while the cell width changes the columns only: 1440 by 800
  // pixels here.
  EXPECT_EQ(p.width, 80 * 9 * 2);
  EXPECT_EQ(p.height, 25 * 16 * 2);
}

// A source is built first, as list and check take it: the same pictures as
// from the files a build writes, named by the presentation's name.
TEST_F(LoomerExportTest, ASourceIsBuiltAndPicturedAsItsFilesAre) {
  dir_.Write("pics.toml", std::string(kTwoSections));
  ASSERT_EQ(Run({"export", "png", dir_.File("PICS"), "-o", dir_.File("from-set")}), 0) << err_.str();
  ASSERT_EQ(Run({"export", "png", dir_.File("pics.toml"), "-o", dir_.File("from-source")}), 0) << err_.str();
  EXPECT_EQ(out_.str(), "wrote 3 pictures to " + dir_.File("from-source") + "\n");
  // From the source the labelled frames are named by their labels too (the
  // runtime files hold no labels).
  const std::string twoAt = loomer::PictureFileName("PICS", 0, built_.labels.at("two").second);
  const struct {
    std::string fromSource, fromSet;
  } kSame[] = {
      {"PICS-00-00000000-one.png", "PICS-00-00000000.png"},
      {twoAt.substr(0, twoAt.size() - 4) + "-two.png", twoAt},
      {"PICS-01-00000000.png", "PICS-01-00000000.png"},
  };
  for (const auto& c : kSame) {
    ASSERT_TRUE(dir_.Exists("from-source/" + c.fromSource)) << c.fromSource;
    // Here the files must match byte for byte, not just in their pixels.
    EXPECT_EQ(dir_.Read("from-source/" + c.fromSource), dir_.Read("from-set/" + c.fromSet)) << c.fromSource;
  }
  // An error in the source is told as build tells it, and nothing is written.
  dir_.Write("bad.toml", std::string("[[section]]\n[[section.frame]]\ntype = \"A\"\nattr = \"purple\"\n"));
  EXPECT_EQ(Run({"export", "png", dir_.File("bad.toml"), "-o", dir_.File("none")}), 1);
  EXPECT_EQ(err_.str().rfind(dir_.File("bad.toml") + ":4:8: unknown colour", 0), 0u) << err_.str();
  EXPECT_FALSE(dir_.Exists("none"));
}

TEST_F(LoomerExportTest, BadCommandLinesAndMissingFilesAreRefused) {
  // Code 2 is for a command line that cannot be accepted, such as an unknown option, a missing
  // value or one out of range; code 1 is for a well-formed command whose presentation cannot be
  // found.
  const std::pair<loomer::Args, int> cases[] = {
      {{"export"}, 2},
      {{"export", "gif", dir_.File("PICS")}, 2},
      {{"export", "png"}, 2},
      {{"export", "png", dir_.File("PICS"), "--scale", "9"}, 2},
      {{"export", "png", dir_.File("PICS"), "--cell-width", "10"}, 2},
      {{"export", "png", dir_.File("PICS"), "--scale"}, 2},
      {{"export", "png", dir_.File("PICS"), "-o"}, 2},
      {{"export", "png", dir_.File("PICS"), "--frobnicate"}, 2},
      {{"export", "png", dir_.File("NOSUCH"), "-o", dir_.File("x")}, 1},
  };
  for (const auto& [args, code] : cases) {
    EXPECT_EQ(Run(args), code) << args.size() << " arguments, last " << args.back();
    EXPECT_FALSE(err_.str().empty());
  }
  // The failed load must not leave an output directory behind.
  EXPECT_FALSE(dir_.Exists("x"));
  // A GIF is the player's recording: the refusal says how to make one.
  EXPECT_EQ(Run({"export", "gif", dir_.File("PICS")}), 2);
  EXPECT_NE(err_.str().find("lessonloom --record-gif FILE.gif NAME"), std::string::npos) << err_.str();
}

TEST_F(LoomerExportTest, AnUnwritableDirectoryIsAnError) {
  // A regular file stands where the output directory should go, so the export fails whatever
  // permissions the test runs with.
  dir_.Write("file", std::string("not a directory"));
  EXPECT_EQ(Run({"export", "png", dir_.File("PICS"), "-o", dir_.File("file")}), 1);
  EXPECT_NE(err_.str().find("file"), std::string::npos);
}

// Zero padding makes sorting by name follow section, then position. In a label the slash, space
// and colon each become an underscore, while a hyphen stays.
TEST(PictureNames, SortInFileOrderAndCarryTheLabelAsAFileNameMay) {
  EXPECT_EQ(loomer::PictureFileName("SHOW", 0, 0), "SHOW-00-00000000.png");
  EXPECT_EQ(loomer::PictureFileName("SHOW", 2, 1234, "main-menu"), "SHOW-02-00001234-main-menu.png");
  EXPECT_EQ(loomer::PictureFileName("SHOW", 1, 7, "a/b c:d"), "SHOW-01-00000007-a_b_c_d.png");
}

TEST(PictureCellsTest, MonochromeAttributesArePicturedAsTheirColourLook) {
  std::array<uint8_t, 4000> mono{}, out{};
  // 2000 cells with i % 256 run through every attribute value at least seven times.
  for (int i = 0; i < 2000; ++i) mono[i * 2] = 'x', mono[i * 2 + 1] = static_cast<uint8_t>(i % 256);
  exporthost::PictureCells(mono.data(), 7, out.data());
  for (int i = 0; i < 2000; ++i) {
    EXPECT_EQ(out[i * 2], 'x');
    EXPECT_EQ(out[i * 2 + 1], ansiscreen::MonoAsColour(mono[i * 2 + 1]));
  }
  // out still holds the converted attributes of the first call, so equality shows that this call
  // writes the originals over them.
  exporthost::PictureCells(mono.data(), 3, out.data());
  EXPECT_EQ(out, mono);
}

}  // namespace
