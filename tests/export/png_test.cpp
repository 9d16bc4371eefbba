// Pictures of screens: drawn in-process as the ansilove command draws the
// same screen, and the fast drawing of the recordings the same again.
#include <gtest/gtest.h>

#include "export/pictures.h"
#include "hosts/export/screen_png.h"
#include "hosts/export/screen_raster.h"
#include "support/player_run.h"

namespace {

using exporthost::PictureOptions;
using exporttest::Picture;

class PictureOptionsTest : public ::testing::TestWithParam<PictureOptions> {};

// GoogleTest needs unique names of letters, digits and underscores here; {9, 3} becomes
// cell9_scale3.
std::string OptionsName(const ::testing::TestParamInfo<PictureOptions>& info) {
  return "cell" + std::to_string(info.param.cellWidth) + "_scale" + std::to_string(info.param.scale);
}

INSTANTIATE_TEST_SUITE_P(Options, PictureOptionsTest,
                         ::testing::Values(PictureOptions{8, 1}, PictureOptions{9, 1}, PictureOptions{8, 2},
                                           PictureOptions{9, 3}),
                         OptionsName);

TEST_P(PictureOptionsTest, PngEqualsTheAnsiloveCommandPixelForPixel) {
  TempDir dir;
  const auto screen = exporttest::EveryGlyphAndColour();
  std::vector<uint8_t> png;
  std::string error;
  // ASSERT rather than EXPECT, because the later steps would have no picture to decode; the
  // message carries the renderer's own error text.
  ASSERT_TRUE(exporthost::ScreenPng(screen.data(), GetParam(), png, error)) << error;
  const std::string reference = exporttest::AnsiloveCommandPng(screen.data(), GetParam(), dir.Path());
  ASSERT_FALSE(reference.empty()) << "the ansilove command failed";
  Picture ours, theirs;
  ASSERT_TRUE(exporttest::DecodePng(png, ours));
  ASSERT_TRUE(exporttest::DecodePng(reference, theirs));
  // The comparison at the end only shows that both pictures agree, so the size is also held
  // against the functions that callers use to predict it.
  EXPECT_EQ(ours.width, exporthost::PictureWidth(GetParam()));
  EXPECT_EQ(ours.height, exporthost::PictureHeight(GetParam()));
  EXPECT_EQ(exporttest::FirstDifference(theirs, ours), "");
}

TEST_P(PictureOptionsTest, RecordingsDrawTheSamePixelsAsThePictures) {
  const auto screen = exporttest::EveryGlyphAndColour();
  exporthost::GlyphAtlas atlas;
  std::string error;
  ASSERT_TRUE(exporthost::MakeGlyphAtlas(GetParam(), atlas, error)) << error;
  std::vector<uint8_t> indices;
  exporthost::RasterScreen(atlas, screen.data(), indices);
  Picture drawn{exporthost::PictureWidth(GetParam()), exporthost::PictureHeight(GetParam()), {}};
  // The raster gives one colour index per pixel in row order; looking each up in the atlas's
  // colours yields the same layout that DecodePng fills.
  for (uint8_t index : indices) drawn.pixels.push_back(atlas.rgb[index]);
  std::vector<uint8_t> png;
  ASSERT_TRUE(exporthost::ScreenPng(screen.data(), GetParam(), png, error)) << error;
  Picture expected;
  ASSERT_TRUE(exporttest::DecodePng(png, expected));
  EXPECT_EQ(exporttest::FirstDifference(expected, drawn), "");
}

TEST(ScreenPngTest, BlinkingTextIsDrawnOnItsOwnDarkBackground) {
  auto blinking = exporttest::EveryGlyphAndColour();
  const auto still = blinking;
  // Attributes are the odd bytes. Setting bit 7 turns 0x07 into 0x87, while the copy taken before
  // keeps the bit clear.
  for (size_t i = 1; i < blinking.size(); i += 2) blinking[i] |= 0x80;
  std::vector<uint8_t> a, b;
  std::string error;
  ASSERT_TRUE(exporthost::ScreenPng(blinking.data(), {}, a, error)) << error;
  ASSERT_TRUE(exporthost::ScreenPng(still.data(), {}, b, error)) << error;
  Picture pa, pb;
  ASSERT_TRUE(exporttest::DecodePng(a, pa));
  ASSERT_TRUE(exporttest::DecodePng(b, pb));
  // Equal pictures mean that the blink bit changes no pixel, for all the glyph and colour pairs on
  // this screen.
  EXPECT_EQ(exporttest::FirstDifference(pb, pa), "");
  // Black behind blinking text, not the dark grey of background 8.
  std::array<uint8_t, 4000> one{};
  // A space shows nothing but its background, so the top left pixel is the background colour. With
  // bit 7 read as blink, 0x87 has background 0; read as part of the colour it would have
  // background 8.
  for (int i = 0; i < 2000; ++i) one[i * 2] = ' ', one[i * 2 + 1] = 0x87;
  ASSERT_TRUE(exporthost::ScreenPng(one.data(), {}, a, error)) << error;
  ASSERT_TRUE(exporttest::DecodePng(a, pa));
  EXPECT_EQ(pa.pixels[0], (exporttest::Rgb{0, 0, 0}));
}

TEST(ScreenPngTest, BadOptionsAreRefusedWithAMessage) {
  const auto screen = exporttest::EveryGlyphAndColour();
  // Widths 7 and 10 lie just outside the accepted 8 and 9, and the scales just below 1 and just
  // above kMaxScale, so both ends of each range are tested.
  for (const PictureOptions bad : {PictureOptions{7, 1}, PictureOptions{10, 1}, PictureOptions{8, 0},
                                   PictureOptions{8, exporthost::kMaxScale + 1}}) {
    std::vector<uint8_t> png;
    std::string error;
    EXPECT_FALSE(exporthost::ScreenPng(screen.data(), bad, png, error));
    EXPECT_FALSE(error.empty());
    // A refusal must also leave the output empty, so that no partial picture can be taken for a
    // result.
    EXPECT_TRUE(png.empty());
  }
}

TEST(ScreenPngTest, AnUnwritablePathIsAnError) {
  const auto screen = exporttest::EveryGlyphAndColour();
  std::string error;
  EXPECT_FALSE(exporthost::WriteScreenPng(screen.data(), {}, "/nonexistent/dir/x.png", error));
  // The message has to name the path, so that a user can tell which file failed.
  EXPECT_NE(error.find("/nonexistent/dir/x.png"), std::string::npos);
}

}  // namespace
