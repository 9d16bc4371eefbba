// loomer export html: the show put into the player page (base64, JSON that
// cannot end its script element), and the command's answers to a bad
// command line and a missing or foreign player page.
#include <gtest/gtest.h>

#include <sstream>

#include "loomer/commands.h"
#include "loomer/exports/export_html.h"
#include "support/player_run.h"

namespace loomer {
namespace {

// The empty script element in which a player page takes its show. The tests put it into tiny pages
// of their own, so they need no real player page. EmbedShow fills the space between the two tags
// and refuses a page that lacks the element.
constexpr char kPlace[] = "<script type=\"application/json\" id=\"lessonloom-show\"></script>";

// Base64 turns three bytes into four characters, so lengths 0 to 4 meet every remainder: "f"
// leaves one byte and ends in "==", "fo" leaves two and ends in "=", "foo" needs no padding, and
// "foob" is a full group and one byte over.
TEST(ExportHtmlBase64, MatchesTheStandardEncodingAtEveryPadding) {
  const auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  EXPECT_EQ(Base64(bytes("")), "");
  EXPECT_EQ(Base64(bytes("f")), "Zg==");
  EXPECT_EQ(Base64(bytes("fo")), "Zm8=");
  EXPECT_EQ(Base64(bytes("foo")), "Zm9v");
  EXPECT_EQ(Base64(bytes("foob")), "Zm9vYg==");
  // Bytes above 0x7F and a zero byte: the bits split into 63, 63, 56 and 0, which are "/", "/",
  // "4" and "A". A signed byte or a stop at the zero would change the result.
  EXPECT_EQ(Base64({0xFF, 0xFE, 0x00}), "//4A");
}

TEST(ExportHtmlShow, HoldsTheFilesAndTheParametersAndNoAngleBracket) {
  HtmlShow show;
  show.name = "DE<MO";
  show.files = {{"DEMO.!00", {'<', '/', 's'}}, {"DEMO.!01", {}}};
  show.repeat = true;
  show.noLogo = true;
  show.advanceSeconds = 5;
  show.mono = true;
  const std::string json = ShowJson(show);
  EXPECT_EQ(json.find('<'), std::string::npos) << json;
  // The order of params is fixed and does not follow the order in which the fields were set: the
  // seconds first, then R for repeat and L for no logo. mono is a field of its own, and an empty
  // file keeps its entry with an empty string.
  EXPECT_EQ(json,
            "{\"name\":\"DE\\u003cMO\",\"params\":[\"5\",\"R\",\"L\"],\"mono\":true,"
            "\"files\":[[\"DEMO.!00\",\"PC9z\"],[\"DEMO.!01\",\"\"]]}");
}

TEST(ExportHtmlShow, GoesInTheirPlaceInThePage) {
  HtmlShow show;
  show.name = "X";
  std::string page, error;
  ASSERT_TRUE(EmbedShow(std::string("<body>") + kPlace + "<script>go()</script>", show, page, error));
  // Everything before and after the element must come through unchanged, including the script that
  // follows it.
  EXPECT_EQ(page, "<body><script type=\"application/json\" id=\"lessonloom-show\">" + ShowJson(show) +
                      "</script><script>go()</script>");
  EXPECT_FALSE(EmbedShow("<html>no place</html>", show, page, error));
  EXPECT_NE(error.find("not a Lessonloom player page"), std::string::npos);
}

// Both strings are replaced at each call, not added to, so a test can use the same pair for
// several commands and still see only the latest output.
int RunCommand(const Args& args, std::string& out, std::string& err) {
  std::ostringstream o, e;
  const int code = RunLoomer(args, o, e);
  out = o.str();
  err = e.str();
  return code;
}

TEST(ExportHtmlCommand, WritesThePageWithTheSetsFiles) {
  TempDir dir;
  dir.Write("player.html", std::string("<p>") + kPlace + "</p>");
  // These bytes are no real section files. They are enough because export html puts a set's files
  // into the page as they are, so "abc" shows up as "YWJj".
  dir.Write("SHOW.!00", std::string("abc"));
  dir.Write("SHOW.!01", std::string("de"));
  std::string out, err;
  ASSERT_EQ(RunCommand({"export", "html", dir.File("SHOW"), "-o", dir.File("show.html"), "--page",
                        dir.File("player.html"), "--no-logo"},
                       out, err),
            0)
      << err;
  const std::string page = dir.Read("show.html");
  EXPECT_NE(page.find("[\"SHOW.!00\",\"YWJj\"],[\"SHOW.!01\",\"ZGU=\"]"), std::string::npos) << page;
  EXPECT_NE(page.find("\"params\":[\"L\"]"), std::string::npos) << page;
  ASSERT_EQ(RunCommand({"export", "html", "--player", "-o", dir.File("alone.html"), "--page", dir.File("player.html")},
                       out, err),
            0)
      << err;
  // With --player and no set the page is written out byte for byte, its place for a show still
  // empty.
  EXPECT_EQ(dir.Read("alone.html"), dir.Read("player.html"));
}

// A source is built first, as list and check take it: the page holds the
// files a build of it writes.
TEST(ExportHtmlCommand, ASourceIsBuiltAndPutInThePageAsItsFilesAre) {
  TempDir dir;
  dir.Write("player.html", std::string("<p>") + kPlace + "</p>");
  const std::string source =
      "[presentation]\nname = \"SHOW\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\nscreen = \"one\"\n"
      "[[section]]\n[[section.frame]]\ntype = \"A\"\nscreen = \"two\"\n";
  dir.Write("show.toml", source);
  std::string out, err;
  ASSERT_EQ(RunCommand({"build", dir.File("show.toml"), "-o", dir.File("built")}, out, err), 0) << err;
  ASSERT_EQ(RunCommand({"export", "html", dir.File("built/SHOW"), "-o", dir.File("from-set.html"), "--page",
                        dir.File("player.html")},
                       out, err),
            0)
      << err;
  ASSERT_EQ(RunCommand({"export", "html", dir.File("show.toml"), "-o", dir.File("from-source.html"), "--page",
                        dir.File("player.html")},
                       out, err),
            0)
      << err;
  // The name comes from the presentation, in capitals, and not from the file name show.toml. It
  // has to, or the page could not equal the one made from built/SHOW.
  EXPECT_NE(dir.Read("from-source.html").find("\"name\":\"SHOW\""), std::string::npos);
  EXPECT_EQ(dir.Read("from-source.html"), dir.Read("from-set.html"));
}

// One row of the table: a command line with one thing wrong, the exit code it must give, and a
// piece of the message expected on standard error.
struct BadExport {
  // Becomes part of the test's name, so it must be unique in the table and consist of letters,
  // digits or underscores, as GoogleTest requires.
  const char* name;
  std::vector<std::string> args;  // after "export html"; PAGE and SET stand for the files below
  int code;
  const char* said;
};

class BadExports : public ::testing::TestWithParam<BadExport> {};

TEST_P(BadExports, AreRefusedWithAMessage) {
  TempDir dir;
  dir.Write("player.html", std::string(kPlace));
  dir.Write("other.html", std::string("<html></html>"));
  dir.Write("SHOW.!00", std::string("abc"));
  dir.Write("bad.toml", std::string("[[section]]\n[[section.frame]]\ntype = \"A\"\nattr = \"purple\"\n"));
  Args args = {"export", "html"};
  // The table is made before any temporary directory exists, so its rows hold words that are
  // turned into paths here. Other arguments, such as --page or 100, pass through unchanged.
  for (const std::string& a : GetParam().args)
    args.push_back(a == "PAGE"    ? dir.File("player.html")
                   : a == "OTHER" ? dir.File("other.html")
                   : a == "SET"   ? dir.File("SHOW")
                   : a == "OUT"   ? dir.File("out.html")
                   : a == "BAD"   ? dir.File("bad.toml")
                                  : a);
  std::string out, err;
  EXPECT_EQ(RunCommand(args, out, err), GetParam().code);
  EXPECT_NE(err.find(GetParam().said), std::string::npos) << err;
  // Whatever the fault, no output file may be left behind, not even when the page or the source
  // turns out bad only after the options were accepted.
  EXPECT_FALSE(dir.Exists("out.html"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadExports,
    ::testing::Values(
        BadExport{"NoOutput", {"SET", "--page", "PAGE"}, 2, "Usage"},
        BadExport{"NoSet", {"-o", "OUT", "--page", "PAGE"}, 2, "Usage"},
        BadExport{"PlayerWithASet", {"SET", "--player", "-o", "OUT"}, 2, "--player takes no presentation"},
        BadExport{"AdvanceTooLong", {"SET", "-o", "OUT", "--advance", "100"}, 2, "0 to 99"},
        BadExport{"UnknownOption", {"SET", "-o", "OUT", "--colour"}, 2, "--colour"},
        BadExport{"NoSuchPage", {"SET", "-o", "OUT", "--page", "/nonexistent/player.html"}, 1, "was not found"},
        BadExport{"NotAPlayerPage", {"SET", "-o", "OUT", "--page", "OTHER"}, 1, "not a Lessonloom player page"},
        BadExport{"NoSuchSet", {"/nonexistent/SHOW", "-o", "OUT", "--page", "PAGE"}, 1, "loomer export html"},
        BadExport{"SourceWithAnError", {"BAD", "-o", "OUT", "--page", "PAGE"}, 1, "bad.toml:4:8: unknown colour"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace loomer
