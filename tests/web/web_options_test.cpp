// The page's URL options (typed by people: a bad one is reported and
// ignored), the files a viewer drops, and what a run leaves on the page.
#include <gtest/gtest.h>

#include "hosts/web/web_options.h"

namespace webhost {
namespace {

// The keys value decodes to "Space Enter +500 F1": %20 and a bare + both become spaces, and %2B
// becomes a real plus. The +500 is no key of its own but the delay of the key after it, so three
// keys come out.
TEST(WebQuery, TakesTheAutomationOptions) {
  const WebOptions o = ParseQuery("?keys=Space%20Enter+%2B500%20F1&virtual=1&max_time=9000&mono=1&heap_kb=40&ems_kb=0");
  EXPECT_TRUE(o.hasKeys);
  ASSERT_EQ(o.keys.size(), 3u);
  EXPECT_EQ(o.keys[0].key, (pc::KeyStroke{' ', 0}));
  EXPECT_EQ(o.keys[1].key, (pc::KeyStroke{13, 0}));
  EXPECT_EQ(o.keys[2].afterMs, 500);
  // A function key has character 0 and is told by its scan code, 59 for F1.
  EXPECT_EQ(o.keys[2].key, (pc::KeyStroke{0, 59}));
  EXPECT_TRUE(o.virtualClock);
  EXPECT_EQ(o.maxTimeMs, 9000);
  EXPECT_TRUE(o.mono);
  EXPECT_EQ(o.heapKb, 40);
  // Zero is a real setting, no expanded memory, and differs from the -1 of an option not given.
  EXPECT_EQ(o.emsKb, 0);
  EXPECT_TRUE(o.warnings.empty());
}

// Empty parts between the & signs are skipped without a warning.
TEST(WebQuery, NothingGivenIsAViewersRun) {
  for (const char* query : {"", "?", "?&&"}) {
    const WebOptions o = ParseQuery(query);
    EXPECT_FALSE(o.hasKeys) << query;
    EXPECT_FALSE(o.virtualClock) << query;
    EXPECT_EQ(o.maxTimeMs, -1) << query;
    EXPECT_EQ(o.heapKb, -1) << query;
    EXPECT_TRUE(o.warnings.empty()) << query;
  }
}

struct BadOption {
  const char* query;
  const char* named;  // the warning names this
};

class BadOptions : public ::testing::TestWithParam<BadOption> {};

// Each query also has virtual=1, before or after the bad option, so parsing must go on past the
// fault in either order.
TEST_P(BadOptions, AreReportedAndIgnored) {
  const WebOptions o = ParseQuery(GetParam().query);
  ASSERT_EQ(o.warnings.size(), 1u);
  EXPECT_NE(o.warnings[0].find(GetParam().named), std::string::npos) << o.warnings[0];
  // The rest of the query still counts.
  EXPECT_TRUE(o.virtualClock);
  // One unknown key name drops the whole key script, not just that key.
  EXPECT_FALSE(o.hasKeys);
  EXPECT_EQ(o.maxTimeMs, -1);
  EXPECT_EQ(o.heapKb, -1);
}

// 561 is one above the largest heap, and the warning tells the limit, 560. Option names are
// case-sensitive, so Virtual is an unknown option beside the valid virtual.
INSTANTIATE_TEST_SUITE_P(
    Table, BadOptions,
    ::testing::Values(BadOption{"?speed=2&virtual=1", "speed"}, BadOption{"?virtual=1&keys=NoSuchKey", "NoSuchKey"},
                      BadOption{"?max_time=soon&virtual=1", "max_time"}, BadOption{"?virtual=1&heap_kb=561", "560"},
                      BadOption{"?virtual=1&mono=maybe", "mono"}, BadOption{"?Virtual=0&virtual=1", "Virtual"}));

// An escaped plus stays a plus while a bare one is a space, and hex digits may be in either case.
// An escape that is cut short or not hex is kept as typed.
TEST(WebQuery, DecodesTheUrlsEscapes) {
  EXPECT_EQ(UrlDecode("a%20b+c%2bd%3D"), "a b c+d=");
  EXPECT_EQ(UrlDecode("%C3%A4"), "\xC3\xA4");
  EXPECT_EQ(UrlDecode("100%"), "100%");  // a stray % stands for itself
  EXPECT_EQ(UrlDecode("%zz%4"), "%zz%4");
}

struct PickedCase {
  const char* name;
  std::vector<std::string> files;
  std::string setName;    // "" when refused
  std::string mentioned;  // the message names this
};

class PickedFiles : public ::testing::TestWithParam<PickedCase> {};

// Exactly one of name and message is filled: a set that is accepted has no message.
TEST_P(PickedFiles, AreOneSetOrNamed) {
  const PickedCase& c = GetParam();
  const PickedSet set = CheckPickedFiles(c.files);
  EXPECT_EQ(set.name, c.setName);
  if (c.setName.empty()) {
    EXPECT_NE(set.message.find(c.mentioned), std::string::npos) << set.message;
  } else {
    EXPECT_EQ(set.message, "");
  }
}

// Set names compare without case and come out in capitals. A missing section file is accepted
// here, but each name that does not fit is listed in the message, and a name with a directory is
// refused rather than shortened.
INSTANTIATE_TEST_SUITE_P(
    Table, PickedFiles,
    ::testing::Values(PickedCase{"OneSet", {"DEMO.!00", "DEMO.!01"}, "DEMO", ""},
                      PickedCase{"AnyCase", {"demo.!00", "Demo.!01"}, "DEMO", ""},
                      PickedCase{"IncompleteIsThePlayersBusiness", {"DEMO.!01"}, "DEMO", ""},
                      PickedCase{"Strangers", {"DEMO.!00", "notes.txt", "DEMO.!0"}, "", "notes.txt, DEMO.!0"},
                      PickedCase{"TwoSets", {"DEMO.!00", "EXAMPLE.!00"}, "", "EXAMPLE (EXAMPLE.!00)"},
                      PickedCase{"NotTwoDigits", {"DEMO.!0A"}, "", "DEMO.!0A"},
                      PickedCase{"NoName", {".!00"}, "", ".!00"},
                      PickedCase{"APath", {"../DEMO.!00"}, "", "../DEMO.!00"},
                      PickedCase{"Nothing", {}, "", "No files"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Each byte gives two digits, so 0x0F must keep its leading zero or all later cells would shift.
TEST(WebResults, ScreenIsLowerCaseHexOfEveryByte) {
  const uint8_t cells[] = {0x00, 0x0F, 0xA0, 0xFF};
  EXPECT_EQ(HexOfCells(cells, 4), "000fa0ff");
}

// Each event is one TraceLine ended by a newline, the last one included.
TEST(WebResults, TraceIsTheHeadlessHostsJsonLines) {
  TraceEvent key{1200, "key", {}, {{"char", 13}, {"scan", 0}}, {}};
  TraceEvent exit{1300, "exit", {{"reason", "end"}}, {{"code", 0}}, {}};
  EXPECT_EQ(TraceText({key, exit}), TraceLine(key) + "\n" + TraceLine(exit) + "\n");
}

}  // namespace
}  // namespace webhost
