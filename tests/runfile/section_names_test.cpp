// Section file names: the section number read from a name, and the name of
// another section of the same set.
#include <gtest/gtest.h>

#include <string>

#include "runfile/format.h"

namespace {

TEST(SectionNames, TheNumberIsTheTwoCharactersAfterTheBang) {
  const struct {
    const char* name;
    const char* number;
  } cases[] = {
      {"INTRO.!07", "07"},
      {"SHOW.!00", "00"},
      {"C:\\SHOW\\INTRO.!12", "12"},
      {"C:/SHOW/INTRO.!12", "12"},
      // The dot of the file name counts, not one in a directory above it.
      {"C:\\MY.DIR\\INTRO.!03", "03"},
      // Places p + 2 and p + 3, whatever stands there, as far as the name goes.
      {"SHOW.!123", "12"},
      {"SHOW.X", ""},
      {"SHOW.!4", "4"},
      {"SHOW.!", ""},
      {"SHOW", ""},
      {"", ""},
      {"DIR.EXT\\SHOW", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(runfile::SectionNumberOf(c.name), c.number) << c.name;
}

TEST(SectionNames, AnotherSectionReplacesEverythingFromTheDot) {
  const struct {
    const char* name;
    int32_t n;
    const char* file;
  } cases[] = {
      {"SHOW.!00", 9, "SHOW.!09"},
      {"SHOW.!00", 12, "SHOW.!12"},
      {"SHOW.!03", 0, "SHOW.!00"},
      {"C:\\SHOW\\INTRO.!00", 7, "C:\\SHOW\\INTRO.!07"},
      {"C:\\MY.DIR\\INTRO.!00", 7, "C:\\MY.DIR\\INTRO.!07"},
      {"SHOW.EXE", 1, "SHOW.!01"},
      {"SHOW", 2, "SHOW.!02"},
      {"SHOW.!00", 254, "SHOW.!254"},
  };
  for (const auto& c : cases) EXPECT_EQ(runfile::SectionFileNameFor(c.name, c.n), c.file) << c.name << " " << c.n;
}

TEST(SectionNames, ANewNameKeepsAtMostEightyCharacters) {
  const std::string dir = std::string(76, 'D') + "\\";
  const std::string name = runfile::SectionFileNameFor(dir + "SHOW.!00", 5);
  EXPECT_EQ(name.size(), 80u);
  EXPECT_EQ(name, dir + "SHO");
}

TEST(SectionNames, SectionTextHasTwoDigitsAtLeast) {
  EXPECT_EQ(runfile::SectionText(0), "00");
  EXPECT_EQ(runfile::SectionText(9), "09");
  EXPECT_EQ(runfile::SectionText(10), "10");
  EXPECT_EQ(runfile::SectionText(99), "99");
  EXPECT_EQ(runfile::SectionText(100), "100");
}

}  // namespace
