// The names an author writes: colours, keys, notes, duration codes, texts.
#include <gtest/gtest.h>

#include <string>

#include "loomer/model/names.h"
#include "runfile/format.h"

namespace {

using loomer::ParseColour;

// The text colour is the low four bits and the background the high four: yellow (14) on blue (1)
// is 1 * 16 + 14 = 0x1E. Without "on" the background is black. Case, hyphens and a missing space
// make no difference, and a plain number, decimal or hex, is taken as the attribute itself.
TEST(Colours, NamesGiveTheirAttributes) {
  const struct {
    const char* text;
    int attr;
  } kCases[] = {
      {"yellow on blue", 0x1E},
      {"white", 0x0F},
      {"Light Grey on Black", 0x07},
      {"light-gray", 0x07},
      {"black on white", 0xF0},
      {"dark grey on red", 0x48},
      {"0x1F", 0x1F},
      {"31", 31},
      {"LightMagenta on brown", 0x6D},
  };
  for (const auto& c : kCases) {
    auto a = ParseColour(c.text);
    // ASSERT, because reading an empty optional on the next line would be undefined behaviour. The
    // other tests here guard their optionals in the same way.
    ASSERT_TRUE(a.has_value()) << c.text;
    EXPECT_EQ(*a, c.attr) << c.text;
  }
  // Each is refused for its own reason: an unknown colour, a half missing on either side of "on",
  // a number that does not fit in a byte, nothing at all, and a second "on".
  for (const char* bad : {"purple", "yellow on", "on blue", "0x100", "", "blue on yellow on red"})
    EXPECT_FALSE(ParseColour(bad).has_value()) << bad;
}

TEST(Colours, EveryAttributeReadsBackFromItsName) {
  // The counter is an int, since a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int a = 0; a < 256; ++a) {
    auto back = ParseColour(loomer::ColourName(static_cast<uint8_t>(a)));
    ASSERT_TRUE(back.has_value()) << loomer::ColourName(static_cast<uint8_t>(a));
    EXPECT_EQ(*back, a);
  }
}

// The rows show three ranges. Up to 100 the code is the number of ms. From there to 1000 it is 100
// + ms / 10, so 150 gives 115. Above that it is 200 + ms / 100, so 5500 gives 255, the last value
// of a byte. A duration between two steps, such as 101 or 1010, is refused and not rounded.
TEST(DurationCodes, ExactDurationsOnlyAndEachDecodesBack) {
  const struct {
    int64_t ms;
    int code;  // -1: refused
  } kCases[] = {{0, 0},      {1, 1},      {100, 100}, {101, -1}, {110, 111}, {1000, 200}, {1010, -1},
                {1100, 211}, {5500, 255}, {5600, -1}, {-1, -1},  {150, 115}, {155, -1},   {2000, 220}};
  for (const auto& c : kCases) {
    auto code = loomer::DurationCodeFor(c.ms);
    if (c.code < 0) {
      EXPECT_FALSE(code.has_value()) << c.ms;
    } else {
      ASSERT_TRUE(code.has_value()) << c.ms;
      EXPECT_EQ(*code, c.code) << c.ms;
      // Decoding goes through runfile's own function, so the two directions are checked against
      // each other and not only against this table.
      EXPECT_EQ(runfile::DurationMs(*code), static_cast<uint32_t>(c.ms));
    }
  }
}

// The hint names the codable durations on either side of a refused one.
TEST(DurationCodes, HintNamesTheNearestHeldDurations) {
  // The neighbours follow the step of the range: 105 lies between tens, 1234 between hundreds.
  // Past either end there is only one neighbour, and the hint names that limit.
  const struct {
    int64_t ms;
    const char* says;
  } kCases[] = {{105, "the nearest are 100 and 110 ms"},
                {1234, "the nearest are 1200 and 1300 ms"},
                {5600, "the longest is 5500 ms"},
                {-3, "the shortest is 0 ms"}};
  for (const auto& c : kCases)
    EXPECT_NE(loomer::DurationHint(c.ms).find(c.says), std::string::npos) << loomer::DurationHint(c.ms);
}

TEST(CursorShapes, NamesGiveTheirLinesAndReadBack) {
  // "Block" and " hidden " are there to show that case and outer spaces are ignored.
  const struct {
    const char* name;
    int startLine, endLine;
  } kCases[] = {{"underline", 6, 7}, {"Block", 0, 7}, {"half", 4, 7}, {" hidden ", 32, 0}};
  for (const auto& c : kCases) {
    auto lines = loomer::CursorShapeLines(c.name);
    ASSERT_TRUE(lines.has_value()) << c.name;
    EXPECT_EQ(lines->startLine, c.startLine) << c.name;
    EXPECT_EQ(lines->endLine, c.endLine) << c.name;
    // The name that comes back need not be spelled as in the row ("Block"), so it is the lines it
    // gives that are compared.
    auto back = loomer::CursorShapeName(lines->startLine, lines->endLine);
    ASSERT_TRUE(back.has_value()) << c.name;
    EXPECT_EQ(loomer::CursorShapeLines(*back)->startLine, c.startLine);
  }
  EXPECT_FALSE(loomer::CursorShapeLines("bar").has_value());
  // Lines no name gives stay numbers.
  EXPECT_FALSE(loomer::CursorShapeName(2, 5).has_value());
  // A start line of 32 is not enough to be "hidden": the pair must be 32 and 0.
  EXPECT_FALSE(loomer::CursorShapeName(32, 7).has_value());
}

// Near covers a difference in case, a left-out underscore, a missing letter and two swapped ones.
// The hint begins with a space and stands in brackets, so it can be put straight after a message,
// and it is empty when nothing is near.
TEST(Hints, OnlyNearMissesAreSuggested) {
  const std::vector<std::string> names = {"wait", "text", "typed", "key", "cursor_shape"};
  const struct {
    const char* word;
    const char* suggestion;  // "" = none
  } kCases[] = {{"wiat", "wait"}, {"WAIT", "wait"}, {"cursorshape", "cursor_shape"},
                {"tex", "text"},  {"ky", "key"},    {"colour", ""},
                {"zz", ""},       {"speed", ""}};
  for (const auto& c : kCases) {
    const std::string hint = loomer::DidYouMean(c.word, names);
    if (*c.suggestion == 0)
      EXPECT_EQ(hint, "") << c.word;
    else
      EXPECT_EQ(hint, std::string(" (did you mean \"") + c.suggestion + "\"?)") << c.word;
  }
  // Two letters swapped are one slip: nearer than a word two letters away.
  EXPECT_EQ(loomer::DidYouMean("kyes", {"bye", "keys"}), " (did you mean \"keys\"?)");
}

TEST(Texts, CharactersWithoutAGlyphAreNamedWithWhatToWrite) {
  const struct {
    const char* text;
    const char* says;
  } kCases[] = {
      {"a\tb", "a tab in a text is written {Tab}"},
      {"x\x01", "the control character U+0001 has no place in code page 437 (a text may give a byte as {#N})"},
      {"5 \xE2\x82\xAC", "the character \"\xE2\x82\xAC\" (U+20AC) has no place in code page 437"}};
  for (const auto& c : kCases) {
    std::string bytes, error;
    int at = -1;
    EXPECT_FALSE(loomer::ParseText(c.text, bytes, error, at)) << c.text;
    // The whole message is compared, so a change of wording in ParseText has to be made here too.
    EXPECT_EQ(error, c.says);
  }
}

// Source text as code points: a byte that does not begin a character shows
// as U+FFFD, one for each byte, and the bytes after it are read again (a
// cut sequence costs one U+FFFD a byte, not one for all).
TEST(Texts, SourceTextAsCodePointsWithEachBrokenByteShown) {
  // In the row with a cut sequence, E2 announces three bytes but b cannot continue it: E2 gives
  // one U+FFFD, reading goes on at 82, which gives another, and b stays itself. That literal is
  // split before the b because \x82b would be read as one longer hex escape. ED A0 80 comes out as
  // 0xD800, so callers can receive surrogates.
  const struct {
    std::string utf8;
    std::u32string want;
  } cases[] = {
      {"plain", U"plain"},
      {"\xC3\xA9t\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9t\u20AC\U0001F600"},
      {"a\xE2\x82"
       "b",
       U"a\uFFFD\uFFFDb"},
      {"\xE2\x82\xC3\xA9", U"\uFFFD\uFFFD\u00E9"},
      {"x\xFFy\x80", U"x\uFFFDy\uFFFD"},
      {"\xF0\x9F\x98", U"\uFFFD\uFFFD\uFFFD"},
      // Taken as their bits give them.
      {std::string("\xC0\x80", 2), std::u32string(1, U'\0')},
      {"\xED\xA0\x80", std::u32string(1, static_cast<char32_t>(0xD800))},
  };
  for (const auto& c : cases) EXPECT_EQ(loomer::Utf8ToCodePoints(c.utf8), c.want) << c.utf8;
}

// Tuned to A4 = 440 Hz, with a factor of 2^(1/12) for each semitone, rounded to whole Hz: C4 is
// nine semitones lower, 261.63, so 262, and A0 is 27.5, so 28. A rest is a valid note of 0 Hz,
// which is why refusal is an empty optional and not 0. The octave is exactly one digit, so "A" and
// "A44" are refused.
TEST(Notes, NamesInEqualTemperament) {
  const struct {
    const char* note;
    int hz;  // -1: refused
  } kCases[] = {{"A4", 440}, {"a4", 440}, {"C4", 262}, {"C#5", 554}, {"Db5", 554}, {"A0", 28}, {"B9", 15804},
                {"rest", 0}, {"REST", 0}, {"H4", -1},  {"A", -1},    {"A44", -1},  {"", -1}};
  for (const auto& c : kCases) {
    auto hz = loomer::NoteFrequencyHz(c.note);
    if (c.hz < 0)
      EXPECT_FALSE(hz.has_value()) << c.note;
    else {
      ASSERT_TRUE(hz.has_value()) << c.note;
      EXPECT_EQ(*hz, c.hz) << c.note;
    }
  }
}

TEST(Keys, NamesCharactersAndRawPairs) {
  using pc::KeyStroke;
  // The pair is a character and a scan code. Keys without a character have 0 first, so F1 is {0,
  // 59}. The é becomes 130, its place in code page 437. "chr:" and "scan:" give either half by
  // number.
  const struct {
    const char* name;
    KeyStroke key;
  } kCases[] = {{"Esc", {27, 0}}, {"F1", {0, 59}}, {"f10", {0, 68}},      {"Enter", {13, 0}},     {"a", {'a', 0}},
                {"7", {'7', 0}},  {"é", {130, 0}}, {"chr:200", {200, 0}}, {"scan:133", {0, 133}}, {"Alt-X", {0, 45}}};
  for (const auto& c : kCases) {
    auto k = loomer::ParseKey(c.name);
    ASSERT_TRUE(k.has_value()) << c.name;
    EXPECT_EQ(*k, c.key) << c.name;
  }
  // There is no F13 among the names, and "Escape key" shows that a name must match as a whole, not
  // by its beginning.
  EXPECT_FALSE(loomer::ParseKey("F13").has_value());
  EXPECT_FALSE(loomer::ParseKey("Escape key").has_value());
}

TEST(Keys, EveryPairReadsBackFromItsName) {
  for (int ch = 0; ch < 256; ++ch) {
    const pc::KeyStroke k{static_cast<uint8_t>(ch), 0};
    // A character of 0 belongs to the keys told apart by scan code, which the second loop goes
    // through.
    if (ch == 0) continue;
    // An optional is compared with a plain value here: an empty one is unequal, so a name that
    // does not parse fails without a separate check.
    EXPECT_EQ(loomer::ParseKey(loomer::KeyName(k)), k) << ch;
  }
  for (int scan = 1; scan < 256; ++scan) {
    const pc::KeyStroke k{0, static_cast<uint8_t>(scan)};
    EXPECT_EQ(loomer::ParseKey(loomer::KeyName(k)), k) << scan;
  }
}

// A choice key is stored in one byte: a character in upper case, or a scan code plus 128. F1 gives
// 59 + 128 = 187. F11 would give 133 + 128 = 261, past 255, and has no code.
TEST(ChoiceKeys, StoredAsTheMenusCompareThem) {
  EXPECT_EQ(loomer::ChoiceKeyCode({'q', 0}), 'Q');
  EXPECT_EQ(loomer::ChoiceKeyCode({'7', 0}), '7');
  EXPECT_EQ(loomer::ChoiceKeyCode({27, 0}), 27);
  EXPECT_EQ(loomer::ChoiceKeyCode({0, 59}), 187);             // F1
  EXPECT_EQ(loomer::ChoiceKeyCode({0, 68}), 196);             // F10
  EXPECT_FALSE(loomer::ChoiceKeyCode({0, 133}).has_value());  // F11 does not fit in a byte
  for (int code = 1; code < 256; ++code) {
    auto name = loomer::ChoiceKeyName(static_cast<uint8_t>(code));
    // Some codes may have no name. They are passed over, so the round trip holds for the named
    // ones only.
    if (!name) continue;
    auto key = loomer::ParseKey(*name);
    ASSERT_TRUE(key.has_value()) << *name;
    EXPECT_EQ(loomer::ChoiceKeyCode(*key), code) << *name;
  }
}

TEST(Texts, StepNamesBytesAndBraces) {
  std::string bytes, error;
  int at = -1;
  ASSERT_TRUE(loomer::ParseText("dir{Enter}{Left}{#0}{{x}}é", bytes, error, at)) << error;
  // {Left} becomes the byte 27, {#0} a real zero byte, and doubled braces become single ones. The
  // expected text is put together from pieces with stated lengths, because a string made from a
  // plain literal would end at the zero byte.
  EXPECT_EQ(bytes, std::string("dir\x0D\x1B", 5) + std::string(1, '\0') + "{x}\x82");
  EXPECT_FALSE(loomer::ParseText("ab{Bogus}", bytes, error, at));
  // at is the index in the source where the faulty piece begins: 2 for the brace after "ab", and 1
  // for the euro sign below.
  EXPECT_EQ(at, 2);
  EXPECT_NE(error.find("Bogus"), std::string::npos);
  EXPECT_FALSE(loomer::ParseText("a€", bytes, error, at));  // the euro sign came after code page 437
  EXPECT_EQ(at, 1);
  EXPECT_FALSE(loomer::ParseText("x{Enter", bytes, error, at));
}

TEST(Texts, EveryByteReadsBackFromItsSourceForm) {
  std::string all;
  // All 256 values in one string, so braces, control characters and the zero byte are also tried
  // next to other bytes.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Both ways of writing must read back the same. The flag may change the source form but not the
  // bytes it stands for.
  for (bool steps : {false, true}) {
    std::string back, error;
    int at = 0;
    ASSERT_TRUE(loomer::ParseText(loomer::TextToSource(all, steps), back, error, at)) << error;
    EXPECT_EQ(back, all);
  }
}

TEST(PresentationNames, WhatTheRulesRefuse) {
  // The limit of 76 counts bytes: 75 letters and an é of two bytes make the "77 characters" of the
  // message. A byte that is not valid UTF-8 is no reason for refusal (the row with FF).
  const struct {
    std::string name;
    std::string says;  // "" when the name is taken
  } kCases[] = {
      {"SHOW", ""},
      {"show-2 final", ""},
      {"\xC3\xA9t\xC3\xA9", ""},
      {"x\xFFy", ""},
      {std::string(76, 'A'), ""},
      {std::string(77, 'A'), "a name fits with at most 76 characters, such as \"" + std::string(76, 'A') + "\""},
      {std::string(75, 'A') + "\xC3\xA9", "the name has 77 characters"},  // not cut inside the é
      {"", "the name is empty"},
      {std::string("x\0y", 3), "the control character 0"},
      {"a\tb", "the control character 9"},
      {"a\x7F", "the control character 127"},
      {"out/SHOW", "holds \"/\""},
      {"out\\SHOW", "holds \"\\\""},
      {"C:SHOW", "holds \":\""},
      {"SHOW.X", "holds a \".\""},
  };
  for (const auto& c : kCases) {
    const std::string problem = loomer::PresentationNameProblem(c.name);
    if (c.says.empty())
      EXPECT_EQ(problem, "") << c.name;
    else
      EXPECT_NE(problem.find(c.says), std::string::npos) << c.name << ": " << problem;
  }
  // The suggestion of a name cut before an é ends before it.
  EXPECT_NE(loomer::PresentationNameProblem(std::string(75, 'A') + "\xC3\xA9").find("\"" + std::string(75, 'A') + "\""),
            std::string::npos);
}

// Every byte string is written so that it reads back to the same bytes,
// and valid UTF-8 is written as itself.
TEST(PresentationNames, SourceFormReadsBackToTheSameBytes) {
  // A brace needs care only before a #: in "a{#1}" it is written as {#123}, its own byte value, or
  // the text would read back as the byte 1, while "{x}" stays as it is. F4 90 80 80 would be
  // 0x110000, one past the last code point, so its four bytes are written singly.
  const struct {
    std::string bytes;
    const char* source;
  } kCases[] = {{"SHOW", "SHOW"},
                {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
                {"x\xFFy", "x{#255}y"},
                {"\xC3", "{#195}"},
                {"a{#1}", "a{#123}#1}"},
                {"{x}", "{x}"},
                {"\xED\xA0\x80", "{#237}{#160}{#128}"},
                {std::string("\0", 1), "{#0}"},
                // What TOML takes is written as itself; overlong forms, code
                // points past U+10FFFF and cut characters byte by byte.
                {"\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", "\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
                {"\xC0\xAF", "{#192}{#175}"},
                {"\xE0\x80\xAF", "{#224}{#128}{#175}"},
                {"\xF4\x90\x80\x80", "{#244}{#144}{#128}{#128}"},
                {"\xE2\x82"
                 "A",
                 "{#226}{#130}A"}};
  for (const auto& c : kCases) {
    EXPECT_EQ(loomer::NameSource(c.bytes), c.source);
    std::string back, error;
    ASSERT_TRUE(loomer::NameBytes(c.source, back, error)) << error;
    EXPECT_EQ(back, c.bytes) << c.source;
  }
  // A fixed seed gives the same strings in each run, so a failure can be repeated. It is not reset
  // between rounds, and the lengths go from 1 to 9.
  uint32_t seed = 7;
  for (int round = 0; round < 500; ++round) {
    std::string bytes;
    for (int i = 0; i < 1 + round % 9; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Taken from bits 16 to 23, as the low bits of such a generator repeat after short cycles.
      // The overflow of the unsigned product is well defined.
      bytes += static_cast<char>((seed >> 16) & 0xFF);
    }
    std::string back, error;
    ASSERT_TRUE(loomer::NameBytes(loomer::NameSource(bytes), back, error)) << error;
    EXPECT_EQ(back, bytes);
  }
  // A byte form needs one to three decimal digits, a value up to 255 and its closing brace. Each
  // of these breaks one of those rules.
  for (const char* bad : {"{#}", "{#256}", "{#12", "{#1a}", "{#1234}"}) {
    std::string back, error;
    EXPECT_FALSE(loomer::NameBytes(bad, back, error)) << bad;
  }
}

// Which stored choice keys each kind of menu can take by that key.
TEST(ChoiceKeys, KeysAMenuNeverTakesAreNamed) {
  // Codes from 128 up are scan codes plus 128, as ChoiceKeyCode stores them: 200 is 72 (Up), 208
  // is 80 (Down), 203 is 75 (Left), 205 is 77 (Right). The same key can be free in one kind and
  // taken in another: Up moves the bar in 'M' but can be a choice in 'K' and 'H'. Small letters
  // are refused in all three, since a typed letter is upper-cased before it is compared.
  const struct {
    char menu;
    int code;
    const char* says;  // "" when the menu takes the key
  } kCases[] = {
      {'M', 'A', ""},
      {'M', '7', ""},
      {'M', 27, ""},
      {'M', 200, "moves the bar"},
      {'M', 208, "moves the bar"},
      {'M', 187, "a key of 'K' and 'H' menus"},
      {'M', 196, "a key of 'K' and 'H' menus"},
      {'M', 13, "takes the item under the bar"},
      {'M', '?', "letters, digits and Esc"},
      {'M', 203, "letters, digits and Esc"},
      {'K', 200, ""},
      {'K', 187, ""},
      {'K', 13, ""},
      {'K', '?', ""},
      {'K', 'a', "upper-cases"},
      {'H', 188, ""},
      {'H', 200, ""},
      {'H', 203, "moves the highlight"},
      {'H', 205, "moves the highlight"},
      {'H', 'b', "upper-cases"},
      {'M', 'z', "upper-cases"},
  };
  for (const auto& c : kCases) {
    const std::string problem = loomer::ChoiceKeyProblem(static_cast<uint8_t>(c.menu), static_cast<uint8_t>(c.code));
    if (std::string(c.says).empty())
      EXPECT_EQ(problem, "") << c.menu << " " << c.code;
    else
      EXPECT_NE(problem.find(c.says), std::string::npos) << c.menu << " " << c.code << ": " << problem;
  }
}

}  // namespace
