// Screens from art files: ANSI (escape sequences interpreted, SAUCE read),
// BIN and XBin (raw and compressed), their faults placed on the key that
// names them, and loomer import's round trip. Every fixture is made here,
// byte by byte.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "loomer/art/art_files.h"
#include "loomer/build/build.h"
#include "loomer/commands.h"
#include "loomer_fixture.h"
#include "runfile/format.h"

namespace {

using Bytes = std::vector<uint8_t>;
using runfile::CellOffset;

// Keeps the bytes as they are, so "\xDB" becomes 0xDB. A literal passed here turns into a
// std::string first and ends at its first zero byte, so fixtures that need zeros are built as
// Bytes instead.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A SAUCE record (with the end-of-file byte before it) for data of the
// given type, file type and width.
Bytes Sauce(uint8_t dataType, uint8_t fileType, uint16_t width, uint8_t flags = 0) {
  Bytes r = B("\x1ASAUCE00");
  // The 8 bytes so far are filled up with blanks to 95, which puts dataType 94 bytes after the
  // "S". The blanks also cover the record's 4-byte file size, so that field holds no usable
  // length.
  r.resize(1 + 7 + 35 + 20 + 20 + 8 + 4, ' ');
  r.push_back(dataType);
  r.push_back(fileType);
  r.push_back(static_cast<uint8_t>(width & 0xFF));
  r.push_back(static_cast<uint8_t>(width >> 8));
  r.resize(r.size() + 2 + 4 + 1, 0);  // lines, tinfo3/4, comments
  r.push_back(flags);
  // Zeros fill the tail to exactly 129 bytes: the end-of-file byte and a record of 128. The record
  // is found by its distance from the end of the file, so the total must not change.
  r.resize(1 + 128, 0);
  return r;
}

// The left side is taken by value, so shared fixtures such as kXbCells stay unchanged, and a chain
// of header, font and cells is appended from left to right.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The cell (character, attribute) at 1-based column and row of a picture.
std::pair<int, int> Cell(const loomer::ArtImage& art, int col, int row) {
  // In a picture 80 wide, column 7 of row 2 is at (80 + 6) * 2 = 172.
  const size_t at = (static_cast<size_t>(row - 1) * art.width + (col - 1)) * 2;
  // at() throws past the end, so a picture with too few rows fails its test. A column beyond the
  // width is not caught: it reads from the next row.
  return {art.cells.at(at), art.cells.at(at + 1)};
}

const std::string kEsc = "\x1b[";

Bytes AnsiFixture() {
  std::string a;
  // ANSI numbers red 1, but the PC attribute has it as 4; bold adds 8, which gives 0x0C.
  a += kEsc + "0mAB" + kEsc + "1;31mC";              // bold red: bright red
  // ANSI blue is 4 and the attribute's is 1, so the background adds 0x10. Blink adds 0x80, and
  // over the 0x0C still in force D gets 0x9C.
  a += kEsc + "44m" + kEsc + "5mD";                  // blink: the bright background
  // The 0 must clear bold, blink and the colours first. Then 102, bright green, gives 0xA0 over
  // the normal foreground 7: 0xA7.
  a += kEsc + "0;102mE" + kEsc + "0m\r\n";           // a bright background by number
  a += kEsc + "5CF";                                 // cursor right 5
  // "H" takes the row before the column, so G lands at column 20 of row 10. The saved place is the
  // one after F, column 7 of row 2, and H is drawn there.
  a += kEsc + "s" + kEsc + "10;20HG" + kEsc + "uH";  // save, move, restore
  // 0x9B is also the one-byte form of "ESC [" in 8-bit terminal codes; here it has to come out as
  // a character.
  a += "\r\n\x80\x9B\x01\xDB\r\n";                   // PC glyphs, 0x80..0x9F among them
  a += std::string(85, 'x');                         // wraps at 80
  return B(a) + Sauce(1, 1, 80);
}

TEST(ArtFiles, AnsiEscapesColoursCursorAndWrapAsArtEditorsWriteThem) {
  loomer::ArtImage art;
  std::string error;
  ASSERT_TRUE(loomer::DecodeAnsi(AnsiFixture(), art, error)) << error;
  EXPECT_EQ(art.width, 80);
  // The text ends in row 5; the height of 10 comes from G alone, the lowest cell written.
  EXPECT_EQ(art.height, 10);
  EXPECT_EQ(Cell(art, 1, 1), std::make_pair(int('A'), 0x07));
  EXPECT_EQ(Cell(art, 3, 1), std::make_pair(int('C'), 0x0C));
  EXPECT_EQ(Cell(art, 4, 1), std::make_pair(int('D'), 0x9C));
  EXPECT_EQ(Cell(art, 5, 1), std::make_pair(int('E'), 0xA7));
  EXPECT_EQ(Cell(art, 6, 2), std::make_pair(int('F'), 0x07));
  EXPECT_EQ(Cell(art, 20, 10).first, 'G');
  EXPECT_EQ(Cell(art, 7, 2).first, 'H');
  EXPECT_EQ(Cell(art, 1, 3).first, 0x80);
  EXPECT_EQ(Cell(art, 2, 3).first, 0x9B);
  EXPECT_EQ(Cell(art, 3, 3).first, 0x01);
  EXPECT_EQ(Cell(art, 4, 3).first, 0xDB);
  EXPECT_EQ(Cell(art, 80, 4).first, 'x');
  EXPECT_EQ(Cell(art, 5, 5).first, 'x');
  EXPECT_EQ(Cell(art, 6, 5).first, ' ');
}

TEST(ArtFiles, AFullLineAndItsLineBreakAreOneRow) {
  // Editors end a row of 80 characters with a line break or without one;
  // both give the same picture.
  loomer::ArtImage with, without;
  std::string error;
  // If the wrap after the 80th character and the line break both moved down, "b" would land in row
  // 3 and the height would be 3.
  ASSERT_TRUE(loomer::DecodeAnsi(B(std::string(80, 'a') + "\r\nb"), with, error)) << error;
  ASSERT_TRUE(loomer::DecodeAnsi(B(std::string(80, 'a') + "b"), without, error)) << error;
  EXPECT_EQ(with.height, 2);
  EXPECT_EQ(Cell(with, 1, 2).first, 'b');
  EXPECT_EQ(with.cells, without.cells);
}

TEST(ArtFiles, TheSauceRecordGivesTheWidthAndIsNotDrawn) {
  loomer::ArtImage art;
  std::string error;
  ASSERT_TRUE(loomer::DecodeAnsi(B(std::string(45, 'y')) + Sauce(1, 1, 40, 1), art, error)) << error;
  EXPECT_EQ(art.width, 40);
  // 45 letters at width 40 fill one row and 5 columns of the next. Drawing the 129 bytes of the
  // record as well would take more rows.
  EXPECT_EQ(art.height, 2);
  EXPECT_EQ(Cell(art, 40, 1).first, 'y');
  EXPECT_EQ(Cell(art, 5, 2).first, 'y');
  EXPECT_EQ(Cell(art, 6, 2).first, ' ');
  const loomer::SauceRecord s = loomer::ReadSauce(B("abc") + Sauce(1, 1, 40, 1));
  EXPECT_TRUE(s.present);
  EXPECT_EQ(s.info1, 40);
  EXPECT_EQ(s.flags, 1);
  // Counts "abc", the bytes before the end-of-file byte. It cannot come from the record's own size
  // field, which holds blanks here.
  EXPECT_EQ(s.dataSize, 3u);
}

Bytes BinRows(int rows) {
  Bytes b;
  // Letters repeat after 26 cells and attributes after 256, so a picture shifted by a cell or with
  // its pairs swapped does not match.
  for (int i = 0; i < rows * 80; ++i) {
    b.push_back(static_cast<uint8_t>('a' + i % 26));
    b.push_back(static_cast<uint8_t>(i % 256));
  }
  return b;
}

TEST(ArtFiles, BinIsRowsOfPairs) {
  loomer::ArtImage art;
  std::string error;
  // For BIN data the record's file type carries half the width, so 40 means 80 columns and the
  // width field stays 0.
  ASSERT_TRUE(loomer::DecodeBin(BinRows(2) + Sauce(5, 40, 0), art, error)) << error;
  EXPECT_EQ(art.width, 80);
  EXPECT_EQ(art.height, 2);
  EXPECT_EQ(Cell(art, 2, 2), std::make_pair(int('a' + 81 % 26), 81));
}

// The picture (3 x 2): "ab", "c" cells with attributes, as raw XBin data.
const Bytes kXbCells = {'a', 0x1E, 'a', 0x1E, 'a', 0x1F, 'x', 0x20, 'y', 0x20, 'z', 0x21};

// Width and height go low byte first, followed by the font height of 16. The flag bits used below
// are 1 for a palette, 2 for a font and 4 for compressed data.
Bytes XbHeader(uint8_t flags, int width = 3, int height = 2) {
  return Bytes{'X',
               'B',
               'I',
               'N',
               0x1A,
               static_cast<uint8_t>(width),
               static_cast<uint8_t>(width >> 8),
               static_cast<uint8_t>(height),
               static_cast<uint8_t>(height >> 8),
               16,
               flags};
}

TEST(ArtFiles, XBinRawAndCompressedGiveTheSamePicture) {
  loomer::ArtImage raw, packed;
  std::string error;
  ASSERT_TRUE(loomer::DecodeXBin(XbHeader(0) + kXbCells, raw, error)) << error;
  EXPECT_EQ(raw.cells, kXbCells);
  // Runs of each kind: both repeated (a/1E twice), the character repeated
  // with attributes given (a: 1F), the attribute repeated (20: x y), none
  // repeated (z/21).
  const Bytes runs = {0xC1, 'a', 0x1E, 0x40, 'a', 0x1F, 0x81, 0x20, 'x', 'y', 0x00, 'z', 0x21};
  // The top two bits of a run's first byte give its kind, the low six its length less one. 0xC1 is
  // 2 cells, 0x40 is 1, 0x81 is 2 and 0x00 is 1: six cells, with a run ending at the end of each
  // row of 3.
  ASSERT_TRUE(loomer::DecodeXBin(XbHeader(4) + runs, packed, error)) << error;
  EXPECT_EQ(packed.cells, kXbCells);
  EXPECT_TRUE(packed.warnings.empty());
  // Its own font: taken, with a warning.
  loomer::ArtImage withFont;
  // 16 bytes for each of 256 characters stand between header and cells. A decoder that did not
  // skip these 4096 zeros would return zeros as the picture.
  ASSERT_TRUE(loomer::DecodeXBin(XbHeader(2) + Bytes(16 * 256, 0) + kXbCells, withFont, error)) << error;
  EXPECT_EQ(withFont.cells, kXbCells);
  ASSERT_EQ(withFont.warnings.size(), 1u);
  EXPECT_NE(withFont.warnings[0].find("own font"), std::string::npos);
  // Its own palette, before the picture: taken, with a warning.
  loomer::ArtImage withPalette;
  // 48 bytes are 16 colours of 3 bytes each.
  ASSERT_TRUE(loomer::DecodeXBin(XbHeader(1) + Bytes(48, 0x3F) + kXbCells, withPalette, error)) << error;
  EXPECT_EQ(withPalette.cells, kXbCells);
  ASSERT_EQ(withPalette.warnings.size(), 1u);
  EXPECT_NE(withPalette.warnings[0].find("own palette"), std::string::npos);
}

TEST(ArtFiles, PicturesTheScreenCannotHoldAreRefused) {
  // "wide.xb" holds all 162 bytes of its 81 cells, so only its width can refuse it. "short.xb" has
  // 5 of the 12 bytes it needs, and "short-runs.xb" announces 6 equal cells but ends before their
  // attribute.
  const struct {
    const char* name;
    Bytes bytes;
    const char* says;
  } kCases[] = {
      {"wide.ans", B("x") + Sauce(1, 1, 100), "100 columns wide"},
      {"tall.bin", BinRows(26), "26 rows tall"},
      {"wide.bin", Bytes(200, 0) + Sauce(5, 50, 0), "100 columns wide"},
      {"odd.bin", Bytes(161, 0), "whole rows of 160 bytes"},
      {"wide.xb", XbHeader(0, 81, 1) + Bytes(162, 0), "81 columns wide"},
      {"short.xb", XbHeader(0) + Bytes(5, 0), "ends inside its picture"},
      {"short-runs.xb", XbHeader(4) + Bytes{0xC5, 'a'}, "ends inside its picture"},
      {"not.xb", B("XBIM"), "not an XBin file"},
  };
  for (const auto& c : kCases) {
    loomer::ArtImage art;
    std::string error;
    TempDir dir;
    // The cases go through real files because the ending of the name decides how the bytes are
    // read.
    dir.Write(c.name, c.bytes);
    EXPECT_FALSE(loomer::ReadArtFile(dir.File(c.name), art, error)) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
  std::string tall;
  // The last line break must not open a 27th row: the message has to say 26.
  for (int i = 0; i < 26; ++i) tall += "row\r\n";
  loomer::ArtImage art;
  std::string error;
  EXPECT_FALSE(loomer::DecodeAnsi(B(tall), art, error));
  EXPECT_NE(error.find("26 rows tall"), std::string::npos) << error;
}

std::string FrameWith(const std::string& key) { return "[[section]]\n[[section.frame]]\ntype = \"A\"\n" + key + "\n"; }

TEST(ArtFiles, AFrameOrALayerTakesItsScreenFromAFile) {
  TempDir dir;
  dir.Write("art/pic.ans", AnsiFixture());
  dir.Write("band.bin", BinRows(1));
  const std::string source = R"(
[[layer]]
name = "band"
row = 25
screen_file = "band.bin"

[[section]]
[[section.frame]]
type = "A"
screen_file = "art/pic.ans"
layers = ["band"]
put = [ { at = [1, 12], text = "over it" } ]
)";
  // show.toml itself is not written. Its path gives the folder from which "art/pic.ans" and
  // "band.bin" are found.
  const loomer::BuildResult r = loomer::BuildToDirectory(source, dir.File("out"), "ART", dir.File("show.toml"));
  ASSERT_TRUE(r.ok()) << r.ErrorText();
  EXPECT_EQ(r.inputs.size(), 2u);
  const loomer::RuntimeSet set = loomertest::Load(dir.File("out/ART"));
  const auto& s = set.sections[0].frames[0].screen;
  EXPECT_EQ(s[CellOffset(4, 1)], 'D');
  EXPECT_EQ(s[CellOffset(4, 1) + 1], 0x9C);
  // Row 12 lies below the 10 rows of the picture, and the put still reaches it.
  EXPECT_EQ(s[CellOffset(1, 12)], 'o');
  EXPECT_EQ(s[CellOffset(2, 25)], 'b');
  EXPECT_EQ(s[CellOffset(2, 25) + 1], 1);
}

TEST(ArtFiles, AMissingOrUnfitArtFileIsAnErrorAtItsKeyAndNothingIsWritten) {
  TempDir dir;
  dir.Write("wide.bin", Bytes(200, 0) + Sauce(5, 50, 0));
  // A file inside it makes "folder.ans" a folder, though it has an art file's ending.
  dir.Write("folder.ans/x", "");
  dir.Write("title.ans", "x");
  const struct {
    std::string key;
    std::string says;
  } kCases[] = {
      {"screen_file = \"missing.ans\"", "show.toml:4:15: the art file " + dir.File("missing.ans") + " does not exist"},
      {"screen_file = \"wide.bin\"",
       "show.toml:4:15: the art file " + dir.File("wide.bin") + ": the picture is 100 columns wide"},
      {"screen_file = \"folder.ans\"", "is a folder"},
      {"screen_file = \"pic.png\"", "an art file is .ans, .bin or .xb"},
      {"screen_file = \"titel.ans\"", "titel.ans does not exist (did you mean \"title.ans\"?)"},
      {"screen = \"x\"\nscreen_file = \"wide.bin\"", "give \"screen\" or \"screen_file\", not both"},
  };
  for (const auto& c : kCases) {
    const loomer::BuildResult r =
        loomer::BuildToDirectory(FrameWith(c.key), dir.File("out"), "ART", dir.File("show.toml"));
    EXPECT_FALSE(r.ok()) << c.key;
    EXPECT_NE(r.ErrorText().find(c.says), std::string::npos) << r.ErrorText();
    // The cases share one output folder, so a set left behind by one would also fail those after
    // it.
    EXPECT_FALSE(dir.Exists("out/ART.!00")) << c.key;
  }
  // A layer's file: the place is the layer's key.
  const loomer::BuildResult r = loomer::BuildSource(
      "[[layer]]\nname = \"l\"\nrow = 1\nscreen_file = \"nope.xb\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\n",
      dir.File("show.toml"));
  // No frame lists the layer "l", and its missing file is an error all the same.
  EXPECT_NE(r.ErrorText().find("show.toml:4:15: the art file"), std::string::npos) << r.ErrorText();
}

TEST(ArtFiles, AnXBinsOwnFontIsAWarningOfTheBuild) {
  TempDir dir;
  dir.Write("f.xb", XbHeader(2) + Bytes(16 * 256, 0) + kXbCells);
  const loomer::BuildResult r = loomer::BuildSource(FrameWith("screen_file = \"f.xb\""), dir.File("show.toml"));
  ASSERT_TRUE(r.ok()) << r.ErrorText();
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_NE(r.warnings[0].Text().find("show.toml:4:15: the art file"), std::string::npos) << r.warnings[0].Text();
  EXPECT_NE(r.warnings[0].Text().find("the player shows the PC's own characters"), std::string::npos);
}

TEST(Import, TheImportedSourceBuildsTheArtFilesScreen) {
  TempDir dir;
  // Characters a screen block cannot carry (code 0, three quotes in a row)
  // go into cells.
  Bytes bin = BinRows(3);
  bin[0] = 0;
  // Bytes 2, 4 and 6 are the characters of cells 2 to 4; the attributes between them stay as they
  // were.
  for (int i = 0; i < 3; ++i) bin[2 + i * 2] = '\'';
  dir.Write("pic.ans", AnsiFixture());
  dir.Write("pic.bin", bin);
  dir.Write("pic.xb", XbHeader(4) + Bytes{0xC1, 'a', 0x1E, 0x40, 'a', 0x1F, 0x81, 0x20, 'x', 'y', 0x00, 'z', 0x21});
  for (const char* name : {"pic.ans", "pic.bin", "pic.xb"}) {
    std::ostringstream out, err;
    const std::string toml = dir.File(std::string(name) + ".toml");
    ASSERT_EQ(loomer::RunLoomer({"import", dir.File(name), "-o", toml}, out, err), 0) << err.str();
    const loomer::BuildResult direct = loomer::BuildToDirectory(
        FrameWith("screen_file = \"" + std::string(name) + "\""), dir.File("direct"), "D", dir.File("show.toml"));
    ASSERT_TRUE(direct.ok()) << direct.ErrorText();
    const loomer::BuildResult imported =
        loomer::BuildToDirectory(dir.Read(std::string(name) + ".toml"), dir.File("imported"), "I", toml);
    ASSERT_TRUE(imported.ok()) << imported.ErrorText() << dir.Read(std::string(name) + ".toml");
    // Compares whole screens, attributes included, so import may write its source in whatever form
    // builds the same cells.
    EXPECT_EQ(loomertest::Load(dir.File("direct/D")).sections[0].frames[0].screen,
              loomertest::Load(dir.File("imported/I")).sections[0].frames[0].screen)
        << name;
  }
  std::ostringstream out, err;
  EXPECT_EQ(loomer::RunLoomer({"import", dir.File("none.ans"), "-o", dir.File("x.toml")}, out, err), 2);
  EXPECT_FALSE(dir.Exists("x.toml"));
  // Without "-o" the command ends with 2, the same code as for a missing art file.
  EXPECT_EQ(loomer::RunLoomer({"import", dir.File("pic.ans")}, out, err), 2);
}

}  // namespace
