// loomer play --watch on a Markdown deck, in a pseudo-terminal: every save
// of the deck (or of a picture it shows) plays again at the slide showing,
// and a fault is told on the bottom line with the deck's place.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "support/player_run.h"
#include "support/pty_vterm.h"

namespace {

constexpr int kTimeoutMs = 20000;

void SaveByRename(const TempDir& dir, const std::string& text) {
  dir.Write(".talk.md.swp", text);
  std::filesystem::rename(dir.File(".talk.md.swp"), dir.File("talk.md"));
}

std::string Deck(const std::string& version) {
  return "---\ncontents: false\n---\n\nfirst\n\n---\n\n## Second\n\nsecond " + version + "\n\n![](pic.bin)\n";
}

std::string Bin(const std::string& text) {
  std::string b;
  for (int i = 0; i < 80; ++i) {
    b += i < static_cast<int>(text.size()) ? text[i] : ' ';
    b += '\x1e';
  }
  return b;
}

TEST(MarkdownWatch, EverySaveOfTheDeckOrItsPicturePlaysAgainAtTheSlideShowing) {
  TempDir dir;
  dir.Write("talk.md", Deck("v1"));
  dir.Write("pic.bin", Bin("picture one"));
  dir.Write("tmp/.keep", "");
  std::filesystem::remove(dir.File("tmp/.keep"));
  ptytest::PtyTerminal term(26, 80);
  ASSERT_TRUE(term.Start({LL_LOOMER_PATH, "play", "talk.md", "--watch", "--no-sound"}, {"TMPDIR=" + dir.File("tmp")},
                         dir.Path()));
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(1) == "    first"; }, kTimeoutMs)) << term.RowText(1);
  term.PumpUntilQuiet(300, kTimeoutMs);  // the transition done: the slide waits for its key
  term.TypeText(" ");
  auto screen = [&] {
    std::string all;
    for (int r = 0; r < 26; ++r) all += term.RowText(r) + "\n";
    return all;
  };
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(4) == "    second v1"; }, kTimeoutMs)) << screen();
  // The picture's rows are 80 cells wide, blue to the edges: the whole row.
  EXPECT_EQ(term.RowText(6).substr(0, 11), "picture one");

  // A save: the new slide, where play was.
  SaveByRename(dir, Deck("v2"));
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(4) == "    second v2"; }, kTimeoutMs)) << term.RowText(4);

  // The picture saved: built and played again too.
  dir.Write("pic.bin", Bin("picture two"));
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(6).rfind("picture two", 0) == 0; }, kTimeoutMs))
      << term.RowText(6);

  // A fault: the last good build plays on, the bottom lines (as many as
  // the message takes) name the place.
  SaveByRename(dir, Deck("v3") + "\n## " + std::string(90, 'x') + "\n");
  const auto foot = [&] { return term.RowText(24) + " " + term.RowText(25); };
  ASSERT_TRUE(term.PumpUntil([&] { return foot().find("talk.md:15:1: the heading is 90") != std::string::npos; },
                             kTimeoutMs))
      << foot();
  EXPECT_TRUE(term.PumpUntil([&] { return term.RowText(4) == "    second v2"; }, kTimeoutMs)) << term.RowText(4);

  // Mended: it plays again.
  SaveByRename(dir, Deck("v4"));
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(4) == "    second v4"; }, kTimeoutMs)) << term.RowText(4);
  term.TypeBytes("\x03");
  const int status = term.WaitExit(kTimeoutMs);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 130);  // an interruption, as the player says
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("tmp")));
}

}  // namespace
