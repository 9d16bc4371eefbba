// Key scripts and the key name table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/common/key_names.h"
#include "hosts/headless/key_script.h"
#include "hosts/headless/trace.h"

namespace {

// Checks that ParseKeyScript turns a script into pairs of character and scan code with their
// delays, that its errors are one short line naming the fault, and that key names and pairs lead
// back to each other. Good scripts run through one table of cases, whose expected keys are built
// with K; bad ones have tables of their own and are matched by a part of the message. A delay of
// -1 means that the script gave none, which keeps it apart from "+0".
ScriptKey K(int ch, int scan = 0, int64_t afterMs = -1) {
  return ScriptKey{pc::KeyStroke{static_cast<uint8_t>(ch), static_cast<uint8_t>(scan)}, afterMs};
}

struct ScriptCase {
  const char* name;
  const char* script;
  // Decides what # means: in a file it starts a comment that runs to the end of the line, on the
  // command line it is a key.
  bool fromFile;
  std::vector<ScriptKey> keys;
};

class KeyScriptParse : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(KeyScriptParse, GivesThePcPairs) {
  const ScriptCase& c = GetParam();
  std::vector<ScriptKey> keys;
  std::string error;
  ASSERT_TRUE(ParseKeyScript(c.script, c.fromFile, keys, error)) << error;
  EXPECT_EQ(keys, c.keys);
}

// Keys such as Home have character 0 and a scan code, the others a character and scan code 0. A
// delay belongs to the next key alone, so +20 before "hi" times the h and not the i. UTF-8 becomes
// code page 437: the three bytes E2 95 90 give the single key 0xCD.
const ScriptCase kScripts[] = {
    {"Empty", "", false, {}},
    {"PrintableCharacters", "a Y 5 + #", false, {K('a'), K('Y'), K('5'), K('+'), K('#')}},
    {"NamesAnyCase", "Enter esc BACKSPACE Tab Space", false, {K(13), K(27), K(8), K(9), K(32)}},
    {"CursorKeys",
     "Home Up PgUp Left Right End Down PgDn Ins Del",
     false,
     {K(0, 71), K(0, 72), K(0, 73), K(0, 75), K(0, 77), K(0, 79), K(0, 80), K(0, 81), K(0, 82), K(0, 83)}},
    {"FunctionKeys",
     "F1 F10 F11 F12 Shift-F1 Ctrl-F1 Alt-F1 Alt-F12",
     false,
     {K(0, 59), K(0, 68), K(0, 133), K(0, 134), K(0, 84), K(0, 94), K(0, 104), K(0, 140)}},
    {"CtrlAndAlt",
     "Ctrl-A Ctrl-Z Alt-A Alt-B Alt-Q Alt-M Shift-Tab",
     false,
     {K(1), K(26), K(0, 30), K(0, 48), K(0, 16), K(0, 50), K(0, 15)}},
    {"NumberedForms", "chr:0 chr:255 scan:59 chr:34", false, {K(0), K(255), K(0, 59), K('"')}},
    // The names terminal multiplexers, X input tools and browsers give.
    {"OtherToolsNames",
     "Escape Return BackSpace Delete Insert PageUp PageDown Page_Up Page_Down Prior Next ArrowUp ArrowDown "
     "ArrowLeft ArrowRight BTab escape RETURN",
     false,
     {K(27), K(13), K(8), K(0, 83), K(0, 82), K(0, 73), K(0, 81), K(0, 73), K(0, 81), K(0, 73), K(0, 81), K(0, 72),
      K(0, 80), K(0, 75), K(0, 77), K(0, 15), K(27), K(13)}},
    {"QuotedTextWithBlanks", "\"ab c\" Enter", false, {K('a'), K('b'), K(' '), K('c'), K(13)}},
    {"EmptyText", "\"\" x", false, {K('x')}},
    {"TimedKeys", "+500 Esc a +0 b", false, {K(27, 0, 500), K('a'), K('b', 0, 0)}},
    {"TimingAppliesToTheFirstCharacterOfText", "+20 \"hi\"", false, {K('h', 0, 20), K('i')}},
    {"CommentsInAFile", "a # the rest is ignored Enter\n  b\t#\nc", true, {K('a'), K('b'), K('c')}},
    {"HashIsAKeyOnTheCommandLine", "# a", false, {K('#'), K('a')}},
    {"Code437CharactersFromUtf8", "\xC3\xA9 \"\xE2\x95\x90\"", false, {K(0x82), K(0xCD)}},
};

INSTANTIATE_TEST_SUITE_P(Headless, KeyScriptParse, ::testing::ValuesIn(kScripts),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// What an error shows of the script is one short line: a text or a token
// that runs over lines, goes on for megabytes or holds control characters
// is cut and cleaned.
TEST(KeyScriptErrors, ShowOneShortLineOfTheScript) {
  const struct {
    std::string script;
    bool fromFile;
    std::string error;
  } cases[] = {
      {"Esc \" Z\n chr:0", false, "key script: text without its closing quote: \" Z"},
      {"\"abc\r\ndef", true, "key script: text without its closing quote: \"abc"},
      {"\"" + std::string(100000, 'x'), false,
       "key script: text without its closing quote: \"" + std::string(39, 'x') + "..."},
      {"Bo\x1b[2Jgus", false, "key script: unknown key 'Bo?[2Jgus'"},
      {"\"\xFF\n\"", true, "key script: a character of the text has no PC code: \"\xFF"},
  };
  for (const auto& c : cases) {
    std::vector<ScriptKey> keys;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.script, c.fromFile, keys, error));
    // Only the start is compared, so a message may go on after it. Of the 100,000 x the message
    // keeps 39, which with the quote makes 40 characters before the dots.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error);
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_LT(error.size(), 200u);
  }
}

TEST(KeyScriptErrors, NameTheBadToken) {
  const struct {
    const char* script;
    const char* mentions;
  } cases[] = {
      {"a Bogus b", "Bogus"},     {"chr:256", "chr:256"},    {"scan:-1", "scan:-1"}, {"\"open", "closing quote"},
      {"+100", "no key"},         {"+1 +2 a", "two delays"}, {"F13", "F13"},         {"+x", "+x"},
      {"\"\xFF\"", "no PC code"},
      // A near miss of a name says which.
      {"a Entr", "unknown key 'Entr' (did you mean Enter?)"},
      {"Ecs", "unknown key 'Ecs' (did you mean Esc?)"},
      {"Shfit-Tab", "(did you mean Shift-Tab?)"},
  };
  for (const auto& c : cases) {
    std::vector<ScriptKey> keys;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.script, false, keys, error)) << c.script;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.script << ": " << error;
  }
}

TEST(KeyScriptErrors, ArbitraryBytesNeverCrashEitherParser) {
  // The fixed seed makes every run try the same texts, so a failure can be repeated.
  uint32_t state = 12345;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after a short cycle, so the byte is taken from bits
    // 16 to 23.
    return static_cast<char>(state >> 16);
  };
  const std::string alphabet = "\"+# :chrsan0123456789FEnterCtrl-Alt\n\t\xC3\xA9";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int length = round % 40;
    for (int i = 0; i < length; ++i) {
      const char c = next();
      // Odd rounds use raw bytes; even rounds use characters found in real scripts, which get
      // further into the parser. The cast keeps the value from 0 to 255 where char is signed.
      text += (round % 2) ? c : alphabet[static_cast<uint8_t>(c) % alphabet.size()];
    }
    std::vector<ScriptKey> keys;
    std::string error;
    const bool ok = ParseKeyScript(text, round % 3 == 0, keys, error);
    // Catches a failure without a message as well as a message left after success.
    EXPECT_EQ(ok, error.empty());
    TraceEvent event;
    ParseTraceLine(text, event);
    // As the value of "ev" the text reaches the trace parser behind a valid opening. Both results
    // are ignored, because the test is only that the calls return.
    ParseTraceLine("{\"ev\":\"" + text + "\"}", event);
  }
}

TEST(KeyNames, EveryNameIsUniqueAndRoundTrips) {
  const auto& table = keynames::KeyNameTable();
  EXPECT_GT(table.size(), 100u);
  for (const auto& entry : table) {
    // If two different pairs shared a name, one of them would get the other's pair back and fail
    // below.
    const auto back = keynames::KeyFromName(entry.name);
    ASSERT_TRUE(back.has_value()) << entry.name;
    EXPECT_EQ(*back, entry.key) << entry.name;
    // Each pair's own name gives the pair again (Ctrl-H is Backspace, etc.).
    EXPECT_EQ(keynames::KeyFromName(keynames::NameOfKey(entry.key)), entry.key) << entry.name;
  }
}

// A pair without a name gets a numbered form that scripts accept too: chr: with the character's
// code, or scan: with the scan code when the character is 0.
TEST(KeyNames, NamesForPairsWithoutAName) {
  EXPECT_EQ(keynames::NameOfKey({'a', 0}), "a");
  EXPECT_EQ(keynames::NameOfKey({13, 0}), "Enter");
  EXPECT_EQ(keynames::NameOfKey({0, 59}), "F1");
  EXPECT_EQ(keynames::NameOfKey({200, 0}), "chr:200");
  EXPECT_EQ(keynames::NameOfKey({0, 1}), "scan:1");
}

}  // namespace
