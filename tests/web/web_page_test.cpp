// The web page in headless Chromium, driven through the DevTools protocol
// (page_driver.js): the run corpus (the tour, the example, damaged tours,
// the hostile hand-made presentations) plays on the virtual clock with the
// same exit code, final screen and trace as the headless program; the
// exported page fetches nothing; real keyboard events reach the
// presentation as the PC's pairs, and so do taps on the touch key row,
// which the Keys button hides and shows; the Full screen button and a double
// click take the page to full screen and back; the mute button silences
// the page's output while the trace keeps the sound; files picked on the
// player page play,
// and files that are no presentation are named; a real-time run keeps the
// timing of transitions and tunes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hosts/headless/headless_host.h"
#include "hosts/headless/trace.h"
#include "hosts/web/web_options.h"
#include "loomer/build/build.h"
#include "loomer/exports/export_html.h"
#include "support/player_run.h"

namespace {

namespace fs = std::filesystem;

constexpr bool kWebTests = LL_WEB_TESTS;

#define REQUIRE_WEB_PAGE()                                                                       \
  do {                                                                                           \
    if (!kWebTests) GTEST_SKIP() << "the web page's tests are off (make test turns them on)";    \
    ASSERT_TRUE(fs::exists(LL_WEB_PAGE_PATH)) << LL_WEB_PAGE_PATH << " is not built (make web)"; \
  } while (0)

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> ReadLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string UrlEncode(const std::string& text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
  }
  return out;
}

std::string JsonString(const std::string& text) { return TraceJsonString(text); }

struct PageCase {
  std::string url;
  std::string actions = "[]";  // the driver's actions, as JSON
  int timeoutMs = 60000;
  bool touch = false;        // a touch screen's page (a coarse pointer)
  std::string beforeLoad{};  // JS run in the page before its own
  std::string until{};       // what ends the case (default: the run has ended)
};

struct PageResult {
  int exitCode = -1;
  std::string screen, trace, message, requests, console, records, error;
  int firstFrameMs = -1;
};

// Plays the cases in one browser, `parallel` pages at a time.
std::vector<PageResult> RunPages(const std::vector<PageCase>& cases, int parallel) {
  TempDir dir;
  std::string json = "{\"chromium\":\"/usr/bin/chromium\",\"parallel\":" + std::to_string(parallel) + ",\"cases\":[";
  for (size_t i = 0; i < cases.size(); ++i)
    json += (i ? "," : "") + std::string("{\"url\":") + JsonString(cases[i].url) +
            ",\"timeoutMs\":" + std::to_string(cases[i].timeoutMs) + ",\"actions\":" + cases[i].actions +
            (cases[i].touch ? ",\"touch\":true" : "") +
            (cases[i].beforeLoad.empty() ? "" : ",\"beforeLoad\":" + JsonString(cases[i].beforeLoad)) +
            (cases[i].until.empty() ? "" : ",\"until\":" + JsonString(cases[i].until)) + "}";
  json += "]}";
  dir.Write("cases.json", json);
  const std::string command = "node " LL_PAGE_DRIVER_PATH " " + dir.File("cases.json") + " " + dir.File("results") +
                              " >" + dir.File("driver.log") + " 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << "the page driver failed:\n" << dir.Read("driver.log").substr(0, 4000);
  std::vector<PageResult> results(cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const fs::path base = fs::path(dir.File("results")) / std::to_string(i);
    auto field = [&](const char* name) { return ReadFile(base.string() + "." + name); };
    PageResult& r = results[i];
    const std::string exitText = field("exit");
    r.exitCode = exitText.empty() ? -1 : std::atoi(exitText.c_str());
    r.screen = field("screen");
    r.trace = field("trace");
    r.message = field("message");
    r.requests = field("requests");
    r.console = field("console");
    r.records = field("records");
    r.error = field("error");
    const std::string first = field("first-frame-ms");
    r.firstFrameMs = first.empty() ? -1 : std::atoi(first.c_str());
  }
  return results;
}

std::string FileUrl(const std::string& path) { return "file://" + fs::absolute(path).string(); }

std::string PlayerPage() { return ReadFile(LL_WEB_PAGE_PATH); }

// A page with the show in it, written to `path`.
void WritePage(const std::string& path, const loomer::HtmlShow& show) {
  std::string page, error;
  ASSERT_TRUE(loomer::EmbedShow(PlayerPage(), show, page, error)) << error;
  std::ofstream(path, std::ios::binary) << page;
}

loomer::HtmlShow ShowOf(const loomer::BuildResult& built, bool noLogo) {
  loomer::HtmlShow show;
  show.name = built.name;
  for (size_t i = 0; i < built.sections.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s.!%02zu", built.name.c_str(), i);
    show.files.emplace_back(name, built.sections[i].bytes);
  }
  show.noLogo = noLogo;
  return show;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The trace as the headless program wrote it, line by line.
std::vector<std::string> TraceLines(const std::vector<TraceEvent>& events) { return Lines(webhost::TraceText(events)); }

// Where two traces first part, for the failure message.
std::string FirstDifference(const std::vector<std::string>& page, const std::vector<std::string>& headless) {
  for (size_t i = 0; i < std::max(page.size(), headless.size()); ++i) {
    const std::string a = i < page.size() ? page[i] : "(nothing)";
    const std::string b = i < headless.size() ? headless[i] : "(nothing)";
    if (a != b) return "line " + std::to_string(i + 1) + ":\n  page:     " + a + "\n  headless: " + b;
  }
  return "";
}

class WebPage : public ::testing::Test {
 protected:
  // Command frames run through COMSPEC; a browser has none, and neither
  // has the headless program the page is compared with.
  void SetUp() override { ::unsetenv("COMSPEC"); }
};

TEST_F(WebPage, TheRunCorpusPlaysAsOnTheHeadlessHost) {
  REQUIRE_WEB_PAGE();
  TempDir dir;
  const std::string corpus = dir.File("corpus");
  ASSERT_EQ(std::system((std::string(LL_WRITE_RUN_CORPUS_PATH) + " " + corpus + " >/dev/null").c_str()), 0);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(corpus)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_GT(names.size(), 20u);

  std::vector<PageCase> cases;
  std::vector<PlayerResult> references;
  for (const std::string& name : names) {
    const fs::path caseDir = fs::path(corpus) / name;
    const std::vector<std::string> options = ReadLines(caseDir / "options");
    const std::vector<std::string> args = ReadLines(caseDir / "args");
    const std::string keys = ReadFile(caseDir / "keys");
    ASSERT_FALSE(args.empty()) << name;

    loomer::HtmlShow show;
    show.name = args[0];
    for (const auto& file : fs::directory_iterator(caseDir / "files")) {
      const std::string bytes = ReadFile(file.path());
      show.files.emplace_back(file.path().filename().string(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    // The player's parameters the page can be given; the others it
    // ignores on every host.
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "R")
        show.repeat = true;
      else if (args[i] == "L")
        show.noLogo = true;
      else if (!args[i].empty() && std::all_of(args[i].begin(), args[i].end(), ::isdigit))
        show.advanceSeconds = std::stoi(args[i]);
    }
    std::string query = "?virtual=1";
    if (!keys.empty()) query += "&keys=" + UrlEncode(keys);
    for (size_t i = 0; i < options.size(); ++i) {
      if (options[i] == "--mono")
        query += "&mono=1";
      else if (options[i] == "--max-time")
        query += "&max_time=" + options[++i];
      else if (options[i] == "--heap-kb")
        query += "&heap_kb=" + options[++i];
      else if (options[i] == "--ems-kb")
        query += "&ems_kb=" + options[++i];
      else
        FAIL() << name << ": the page has no form of the option " << options[i];
    }
    const std::string page = dir.File("pages/" + name + ".html");
    fs::create_directories(dir.File("pages"));
    WritePage(page, show);
    cases.push_back({FileUrl(page) + query});

    TempDir run;
    for (const auto& file : fs::directory_iterator(caseDir / "files"))
      fs::copy_file(file.path(), fs::path(run.Path()) / file.path().filename());
    PlayerRun reference;
    reference.workDir = run.Path();
    reference.keys = keys;
    reference.hostOptions = options;
    reference.playerArgs = args;
    references.push_back(RunPlayer(reference));
  }

  const std::vector<PageResult> results = RunPages(cases, 4);
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const PageResult& page = results[i];
    ASSERT_EQ(page.error, "") << page.console;
    EXPECT_EQ(page.exitCode, references[i].exitCode);
    EXPECT_EQ(page.screen, webhost::HexOfCells(references[i].finalScreen.data(), references[i].finalScreen.size()));
    const std::vector<std::string> pageTrace = Lines(page.trace);
    const std::vector<std::string> headlessTrace = TraceLines(references[i].trace);
    EXPECT_TRUE(pageTrace == headlessTrace) << FirstDifference(pageTrace, headlessTrace);
  }

  // The tour's command frame: a page has no COMSPEC, so it runs nothing
  // and play goes on to the frames after it.
  const size_t walk = std::find(names.begin(), names.end(), "tour-walk") - names.begin();
  ASSERT_LT(walk, names.size());
  const std::vector<TraceEvent> events = ParseTraceText(results[walk].trace);
  const auto command = std::find_if(events.begin(), events.end(),
                                    [](const TraceEvent& e) { return e.ev == "frame" && e.Str("type") == "R"; });
  ASSERT_NE(command, events.end());
  ASSERT_LT(command + 2, events.end());
  EXPECT_EQ((command + 1)->ev, "exec");
  EXPECT_EQ((command + 1)->Str("program", "?"), "");
  EXPECT_EQ((command + 2)->ev, "frame");
  EXPECT_EQ(results[walk].exitCode, 0);
}

TEST_F(WebPage, TheExportedTourFetchesNothingAndWarnsOfUnknownOptions) {
  REQUIRE_WEB_PAGE();
  TempDir dir;
  const std::string page = dir.File("tour.html");
  const std::string command = std::string(LL_LOOMER_PATH) + " build " LL_SOURCE_DIR "/samples/demo/demo.toml -o " +
                              dir.File("tour") + " >/dev/null && " + LL_LOOMER_PATH + " export html " +
                              dir.File("tour/DEMO") + " -o " + page + " --page " LL_WEB_PAGE_PATH " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string html = ReadFile(page);
  // Nothing that names another file or an address.
  for (const char* outside : {"http://", "https://", "src=", "href=", "url(", "@import", "//cdn"})
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;

  const auto results = RunPages({{FileUrl(page) + "?virtual=1&keys=Space%20Enter&colour=green"}}, 1);
  ASSERT_EQ(results[0].error, "");
  EXPECT_EQ(results[0].exitCode, kExitKeysUsedUp);
  // The page asked for itself and nothing else.
  EXPECT_EQ(results[0].requests, FileUrl(page) + "?virtual=1&keys=Space%20Enter&colour=green");
  EXPECT_NE(results[0].console.find("URL option colour ignored"), std::string::npos) << results[0].console;
}

// A presentation of frames that each wait for any key: every key the
// viewer presses is read, one a frame.
std::string KeyFramesSource(int frames) {
  std::string source = "[presentation]\nname = \"KEYS\"\n\n[[section]]\n";
  for (int i = 0; i < frames; ++i)
    source += "\n[[section.frame]]\ntype = \"A\"\nscreen = '''\nkey " + std::to_string(i + 1) + "\n'''\n";
  return source;
}

std::vector<std::pair<int64_t, int64_t>> KeyPairs(const std::vector<TraceEvent>& events) {
  std::vector<std::pair<int64_t, int64_t>> pairs;
  for (const TraceEvent& e : events)
    if (e.ev == "key") pairs.emplace_back(e.Num("char"), e.Num("scan"));
  return pairs;
}

TEST_F(WebPage, RealKeyboardEventsReachThePresentationAsThePcsPairs) {
  REQUIRE_WEB_PAGE();
  struct Press {
    const char* scriptName;  // the same key in a key script
    const char* key;
    const char* code;
    int keyCode;
    int modifiers;
    const char* text;
  };
  const Press presses[] = {
      {"F1", "F1", "F1", 112, 0, ""},
      {"Alt-X", "x", "KeyX", 88, 1, ""},
      {"Ctrl-A", "a", "KeyA", 65, 2, ""},
      {"Up", "ArrowUp", "ArrowUp", 38, 0, ""},
      {"Enter", "Enter", "Enter", 13, 0, "\r"},
      {"Tab", "Tab", "Tab", 9, 0, ""},
      {"Shift-F2", "F2", "F2", 113, 8, ""},
      {"Ctrl-Left", "ArrowLeft", "ArrowLeft", 37, 2, ""},
      {"a", "a", "KeyA", 65, 0, "a"},
      {"A", "A", "KeyA", 65, 8, "A"},
      {"chr:132", "\xC3\xA4", "Quote", 222, 0, "\xC3\xA4"},
      {"F12", "F12", "F12", 123, 0, ""},
      {"PgDn", "PageDown", "PageDown", 34, 0, ""},
      {"Esc", "Escape", "Escape", 27, 0, ""},
  };
  const int count = static_cast<int>(std::size(presses));
  const loomer::BuildResult built = loomer::BuildSource(KeyFramesSource(count));
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  TempDir dir;
  WritePage(dir.File("keys.html"), ShowOf(built, true));

  // The run waits for the viewer: a click starts it, then the keys.
  std::string actions =
      "[{\"waitFor\":\"getComputedStyle(document.getElementById('notice')).display === 'flex'\"},"
      "{\"click\":true}";
  std::string script;
  for (const Press& p : presses) {
    actions += ",{\"key\":{\"key\":" + JsonString(p.key) + ",\"code\":" + JsonString(p.code) +
               ",\"keyCode\":" + std::to_string(p.keyCode) + ",\"modifiers\":" + std::to_string(p.modifiers) +
               ",\"text\":" + JsonString(p.text) + "}}";
    script += std::string(script.empty() ? "" : " ") + p.scriptName;
  }
  actions += "]";
  const auto results = RunPages({{FileUrl(dir.File("keys.html")) + "?max_time=60000", actions}}, 1);
  ASSERT_EQ(results[0].error, "") << results[0].console;
  EXPECT_EQ(results[0].exitCode, 0);

  // The headless program reads the same keys from a script.
  TempDir run;
  for (size_t i = 0; i < built.sections.size(); ++i) run.Write("KEYS.!0" + std::to_string(i), built.sections[i].bytes);
  PlayerRun reference;
  reference.workDir = run.Path();
  reference.keys = script;
  reference.playerArgs = {"KEYS", "L"};
  const PlayerResult expected = RunPlayer(reference);
  ASSERT_EQ(expected.exitCode, 0);
  const auto expectedPairs = KeyPairs(expected.trace);
  ASSERT_EQ(static_cast<int>(expectedPairs.size()), count);
  EXPECT_EQ(KeyPairs(ParseTraceText(results[0].trace)), expectedPairs);
}

// What the headless program reads of a key script on the key frames.
PlayerResult RunKeyFrames(const loomer::BuildResult& built, const std::string& script) {
  TempDir run;
  for (size_t i = 0; i < built.sections.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s.!%02zu", built.name.c_str(), i);
    run.Write(name, built.sections[i].bytes);
  }
  PlayerRun reference;
  reference.workDir = run.Path();
  reference.keys = script;
  reference.playerArgs = {built.name, "L"};
  return RunPlayer(reference);
}

// The action that clicks (or double clicks) the element `selector`.
std::string ClickOn(const std::string& selector, int clicks = 1) {
  return "{\"clickOn\":" + JsonString(selector) + ",\"clicks\":" + std::to_string(clicks) + "}";
}
std::string Record(const std::string& expression) { return "{\"record\":" + JsonString(expression) + "}"; }
std::string WaitFor(const std::string& expression) { return "{\"waitFor\":" + JsonString(expression) + "}"; }
constexpr char kNoticeShown[] = "getComputedStyle(document.getElementById('notice')).display === 'flex'";
constexpr char kNoticeGone[] = "getComputedStyle(document.getElementById('notice')).display === 'none'";
constexpr char kRowShown[] = "getComputedStyle(document.getElementById('keys')).display";

TEST_F(WebPage, TheTouchKeyRowTapsReachThePresentationAsThePcsPairs) {
  REQUIRE_WEB_PAGE();
  // The row's keys in the page's order, tapped in another order.
  const std::vector<std::string> row = {"Esc", "Enter", "Left", "Up", "Down", "Right", "F1", "F2",
                                        "F3",  "F4",    "F5",   "F6", "F7",   "F8",    "F9", "F10"};
  // Esc, last, ends the run.
  const std::vector<std::string> taps = {"F10",  "Down", "F1", "Enter", "Right", "F5", "Up", "F2",
                                         "Left", "F9",   "F3", "F8",    "F4",    "F7", "F6", "Esc"};
  auto button = [&](const std::string& name) {
    const size_t at = std::find(row.begin(), row.end(), name) - row.begin();
    return "#keys button:nth-child(" + std::to_string(at + 1) + ")";
  };
  const loomer::BuildResult built = loomer::BuildSource(KeyFramesSource(static_cast<int>(taps.size())));
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  TempDir dir;
  WritePage(dir.File("row.html"), ShowOf(built, true));

  // On a touch screen the row is there from the start; the tap that starts
  // the run is not one of its keys; the Keys button hides and shows the
  // row, and is no key either.
  std::string actions = "[" + WaitFor(kNoticeShown) + "," + Record(kRowShown) + "," + ClickOn(button("Esc")) + "," +
                        WaitFor(kNoticeGone) + "," + ClickOn("#togglekeys") + "," + Record(kRowShown) + "," +
                        ClickOn("#togglekeys") + "," + Record(kRowShown);
  std::string script;
  for (const std::string& name : taps) {
    actions += "," + ClickOn(button(name));
    script += (script.empty() ? "" : " ") + name;
  }
  actions += "]";
  PageCase touch{FileUrl(dir.File("row.html")) + "?max_time=60000", actions};
  touch.touch = true;
  // With a mouse the row waits for the Keys button.
  PageCase mouse{FileUrl(dir.File("row.html")), "[" + WaitFor(kNoticeShown) + "," + Record(kRowShown) + "," +
                                                    ClickOn("#togglekeys") + "," + Record(kRowShown) + "]"};
  mouse.until = "true";
  const auto results = RunPages({touch, mouse}, 2);
  ASSERT_EQ(results[0].error, "") << results[0].console;
  EXPECT_EQ(results[0].records, "\"flex\"\n\"none\"\n\"flex\"");
  ASSERT_EQ(results[1].error, "") << results[1].console;
  EXPECT_EQ(results[1].records, "\"none\"\n\"flex\"");

  const PlayerResult expected = RunKeyFrames(built, script);
  EXPECT_EQ(results[0].exitCode, expected.exitCode);
  const auto expectedPairs = KeyPairs(expected.trace);
  ASSERT_EQ(expectedPairs.size(), taps.size());
  EXPECT_EQ(KeyPairs(ParseTraceText(results[0].trace)), expectedPairs);
}

// The page is titled by the presentation's name; its start notice stands
// below the logo panel; at the end it says so and offers the presentation
// again, which plays it from its start.
TEST_F(WebPage, TheTitleIsTheShowsNameAndTheEndOffersToPlayAgain) {
  REQUIRE_WEB_PAGE();
  const loomer::BuildResult built = loomer::BuildSource(KeyFramesSource(1));
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  TempDir dir;
  WritePage(dir.File("again.html"), ShowOf(built, true));
  const std::string enter =
      "{\"key\":{\"key\":\"Enter\",\"code\":\"Enter\",\"keyCode\":13,\"text\":\"\\r\"}}";
  const std::string ended = "getComputedStyle(document.getElementById('ended')).display";
  const std::string belowLogo =
      "(() => { const n = document.querySelector('#notice span').getBoundingClientRect();"
      " const c = document.getElementById('screen').getBoundingClientRect();"
      " return n.top >= c.top + c.height * 12 / 25; })()";
  const std::string exited = "document.body.hasAttribute('data-exit')";
  PageCase c{FileUrl(dir.File("again.html")),
             "[" + WaitFor(kNoticeShown) + "," + Record("document.title") + "," + Record(belowLogo) + "," +
                 Record(ended) + ",{\"click\":true}," + WaitFor(kNoticeGone) + "," + enter + "," + WaitFor(exited) +
                 "," + Record("document.title") + "," + Record(ended) + "," + ClickOn("#again") + "," +
                 WaitFor("!" + exited) + "," + Record(ended) + "," + Record("document.title") + "," + enter + "," +
                 WaitFor(exited) + "," + Record("document.body.getAttribute('data-exit')") + "]"};
  c.timeoutMs = 30000;
  c.until = exited;
  const auto results = RunPages({c}, 1);
  ASSERT_EQ(results[0].error, "") << results[0].console << results[0].records;
  EXPECT_EQ(results[0].records,
            "\"KEYS \u2014 Lessonloom\"\ntrue\n\"none\"\n\"KEYS \u2014 Lessonloom (ended)\"\n\"flex\"\n\"none\"\n"
            "\"KEYS \u2014 Lessonloom\"\n\"0\"");
}

// Ctrl-C ends the presentation, as on the terminal, even while text of the
// page is selected (where a browser would copy it).
TEST_F(WebPage, CtrlCEndsThePresentationEvenWithTextSelected) {
  REQUIRE_WEB_PAGE();
  const loomer::BuildResult built = loomer::BuildSource(KeyFramesSource(3));
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  TempDir dir;
  WritePage(dir.File("break.html"), ShowOf(built, true));
  const std::string ctrlC = "{\"key\":{\"key\":\"c\",\"code\":\"KeyC\",\"keyCode\":67,\"modifiers\":2}}";
  PageCase c{FileUrl(dir.File("break.html")),
             "[" + WaitFor(kNoticeShown) + ",{\"click\":true}," + WaitFor(kNoticeGone) + "," +
                 Record("(getSelection().selectAllChildren(document.body), getSelection().toString().length > 0)") +
                 "," + ctrlC + "]"};
  c.timeoutMs = 30000;
  const auto results = RunPages({c}, 1);
  ASSERT_EQ(results[0].error, "") << results[0].console;
  EXPECT_EQ(results[0].records, "true");
  EXPECT_EQ(results[0].exitCode, 130);
}

TEST_F(WebPage, FullScreenComesOnAButtonOrADoubleClickAndGoesOnTheSecond) {
  REQUIRE_WEB_PAGE();
  const loomer::BuildResult built = loomer::BuildSource(KeyFramesSource(1));
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  TempDir dir;
  WritePage(dir.File("full.html"), ShowOf(built, true));
  struct Way {
    const char* name;
    const char* selector;
    int clicks;
  };
  const Way ways[] = {{"button", "#fullscreen", 1}, {"double click", "#screen", 2}};
  std::vector<PageCase> cases;
  for (const Way& way : ways) {
    // Full screen keeps the page's buttons and key row in sight.
    PageCase c{FileUrl(dir.File("full.html")),
               "[" + WaitFor(kNoticeShown) + ",{\"click\":true}," + WaitFor(kNoticeGone) + "," +
                   ClickOn(way.selector, way.clicks) + "," + WaitFor("document.fullscreenElement !== null") + "," +
                   Record("['fullscreen', 'togglekeys', 'keys'].map((id) => "
                          "document.fullscreenElement.contains(document.getElementById(id)))") +
                   "," + ClickOn(way.selector, way.clicks) + "]"};
    c.until = "document.fullscreenElement === null";
    c.timeoutMs = 20000;
    cases.push_back(c);
  }
  // One page at a time: only the page in front may have the screen.
  const auto results = RunPages(cases, 1);
  for (size_t i = 0; i < std::size(ways); ++i) {
    SCOPED_TRACE(ways[i].name);
    EXPECT_EQ(results[i].error, "") << results[i].console;
    EXPECT_EQ(results[i].records, "[true,true,true]");
  }
}

constexpr char kToneSource[] = R"(
[presentation]
name = "TONE"

[[section]]

[[section.frame]]
type = "A"
screen = '''
press a key
'''

[[section.frame]]
type = "P"
tune = [['C4', 100], ['E4', 100], ['rest', 50], ['G4', 100]]
screen = '''
a tune
'''
)";

TEST_F(WebPage, TheMuteButtonSilencesTheOutputAndTheTraceKeepsTheSound) {
  REQUIRE_WEB_PAGE();
  const loomer::BuildResult built = loomer::BuildSource(kToneSource);
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  TempDir dir;
  WritePage(dir.File("tone.html"), ShowOf(built, true));
  // The gain nodes the page sends to the speakers, seen from outside.
  PageCase c{FileUrl(dir.File("tone.html")) + "?max_time=60000"};
  c.timeoutMs = 20000;
  c.beforeLoad =
      "window.llOutputs = []; const connect = AudioNode.prototype.connect;"
      "AudioNode.prototype.connect = function (to) {"
      "  if (to instanceof AudioDestinationNode) window.llOutputs.push(this);"
      "  return connect.apply(this, arguments); };";
  const std::string state =
      "document.getElementById('mute').textContent + ' ' + window.llOutputs.length + ' ' +"
      "(window.llOutputs.length && window.llOutputs[0].gain.value > 0 ? 'sounding' : 'silent')";
  c.actions = "[" + WaitFor(kNoticeShown) + ",{\"click\":true}," + WaitFor(kNoticeGone) + "," + Record(state) + "," +
              ClickOn("#mute") + "," + Record(state) +
              ",{\"key\":{\"key\":\"Enter\",\"code\":\"Enter\","
              "\"keyCode\":13,\"text\":\"\\r\"}}," +
              WaitFor("document.body.hasAttribute('data-exit')") + "," + ClickOn("#mute") + "," + Record(state) + "]";
  const auto results = RunPages({c}, 1);
  ASSERT_EQ(results[0].error, "") << results[0].console;
  EXPECT_EQ(results[0].records, "\"Sound: on 1 sounding\"\n\"Sound: off 1 silent\"\n\"Sound: on 1 sounding\"");

  // The trace while muted: every event the headless program has, the
  // tune's sound among them.
  const PlayerResult expected = RunKeyFrames(built, "Enter");
  auto kinds = [](const std::vector<TraceEvent>& events) {
    std::vector<std::string> out;
    for (const TraceEvent& e : events) out.push_back(e.ev);
    return out;
  };
  const std::vector<std::string> want = kinds(expected.trace);
  EXPECT_GE(std::count(want.begin(), want.end(), "sound"), 3);
  EXPECT_EQ(kinds(ParseTraceText(results[0].trace)), want);
  EXPECT_EQ(results[0].exitCode, expected.exitCode);
}

TEST_F(WebPage, ThePlayerPagePlaysPickedFilesAndNamesStrangers) {
  REQUIRE_WEB_PAGE();
  TempDir dir;
  ASSERT_EQ(std::system((std::string(LL_LOOMER_PATH) + " build " LL_SOURCE_DIR "/samples/example/example.toml -o " +
                         dir.File("show") + " >/dev/null")
                            .c_str()),
            0);
  dir.Write("show/notes.txt", std::string("not a presentation"));
  const std::string player = FileUrl(LL_WEB_PAGE_PATH);
  const std::string picked =
      "[{\"waitFor\":\"document.getElementById('picker').classList.contains('shown')\"},"
      "{\"files\":[" +
      JsonString(dir.File("show/EXAMPLE.!00")) + "," + JsonString(dir.File("show/EXAMPLE.!01")) + "]}]";
  const std::string strangers =
      "[{\"waitFor\":\"document.getElementById('picker').classList.contains('shown')\"},"
      "{\"files\":[" +
      JsonString(dir.File("show/EXAMPLE.!00")) + "," + JsonString(dir.File("show/notes.txt")) +
      "]},"
      "{\"waitFor\":\"document.getElementById('message').textContent !== ''\"}]";
  const std::string keys = "+3000 Enter +2000 Enter F10";
  const auto results =
      RunPages({{player + "?virtual=1&keys=" + UrlEncode(keys), picked}, {player + "?virtual=1", strangers, 5000}}, 2);
  ASSERT_EQ(results[0].error, "") << results[0].console;
  PlayerRun reference;
  reference.workDir = dir.File("show");
  reference.keys = keys;
  reference.playerArgs = {"EXAMPLE"};
  const PlayerResult expected = RunPlayer(reference);
  EXPECT_EQ(results[0].exitCode, expected.exitCode);
  EXPECT_EQ(results[0].screen, webhost::HexOfCells(expected.finalScreen.data(), expected.finalScreen.size()));
  EXPECT_EQ(Lines(results[0].trace), TraceLines(expected.trace));
  // The second never starts: the page names the file that is no section file.
  EXPECT_NE(results[1].message.find("notes.txt"), std::string::npos) << results[1].message;
  EXPECT_EQ(results[1].message.find("EXAMPLE.!00"), std::string::npos) << results[1].message;
  EXPECT_EQ(results[1].exitCode, -1);
}

// Transitions of every kind and a tune, then the end, with no key to wait
// for: the page on its real clock against the headless program's virtual
// one.
constexpr char kTimedSource[] = R"(
[presentation]
name = "TIMED"

[[section]]

[[section.frame]]
type = "T"
wait = 0.5
effect = "D"
effect_speed = 1
screen = '''
dissolve
'''

[[section.frame]]
type = "T"
wait = 0.3
effect = "L"
effect_speed = 3
screen = '''
from the left
'''

[[section.frame]]
type = "T"
wait = 0.3
effect = "V"
effect_speed = 4
screen = '''
vertical
'''

[[section.frame]]
type = "P"
tune = [['C4', 200], ['E4', 200], ['G4', 200], ['C5', 400], ['rest', 100], ['G4', 200]]
screen = '''
a tune
'''
)";

TEST_F(WebPage, ARealTimeRunKeepsTheTimingOfTransitionsAndTunes) {
  REQUIRE_WEB_PAGE();
  const loomer::BuildResult built = loomer::BuildSource(kTimedSource);
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  TempDir dir;
  WritePage(dir.File("timed.html"), ShowOf(built, true));
  // keys= makes it an automated run (no start notice); none is needed.
  const auto results = RunPages({{FileUrl(dir.File("timed.html")) + "?keys=&max_time=60000"}}, 1);
  ASSERT_EQ(results[0].error, "") << results[0].console;

  TempDir run;
  run.Write("TIMED.!00", built.sections[0].bytes);
  PlayerRun reference;
  reference.workDir = run.Path();
  reference.playerArgs = {"TIMED", "L"};
  const PlayerResult expected = RunPlayer(reference);
  const std::vector<TraceEvent> real = ParseTraceText(results[0].trace);
  ASSERT_EQ(real.size(), expected.trace.size()) << results[0].trace;
  ASSERT_EQ(results[0].exitCode, expected.exitCode);
  // Every stretch from one frame to the next, and the whole run, within 2 %
  // of its nominal length (and the trace's millisecond).
  size_t from = 0;
  for (size_t i = 1; i < real.size(); ++i) {
    ASSERT_EQ(real[i].ev, expected.trace[i].ev) << i;
    if (real[i].ev != "frame" && i + 1 != real.size()) continue;
    const int64_t nominal = expected.trace[i].t - expected.trace[from].t;
    const int64_t taken = real[i].t - real[from].t;
    EXPECT_LE(std::abs(taken - nominal), nominal / 50 + 1)
        << "from event " << from << " to " << i << ": " << taken << " ms for " << nominal;
    from = i;
  }
  const int64_t total = expected.trace.back().t - expected.trace.front().t;
  EXPECT_GT(total, 2000);
  EXPECT_LE(std::abs((real.back().t - real.front().t) - total), total / 50 + 1);
}

}  // namespace
