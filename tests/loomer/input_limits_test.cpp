// What loomer reads is refused at once when it is no regular file (a FIFO
// is never waited on, a device never read for ever, a folder never read as
// a file) or larger than its kind of file holds; escape sequences beyond
// what the terminal emulator keeps never reach it; numbers of seconds are
// finite.
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "loomer/art/art_files.h"
#include "loomer/art/escape_limits.h"
#include "loomer/art/input_files.h"
#include "loomer/build/build.h"
#include "loomer/commands.h"
#include "loomer_fixture.h"
#include "runfile/format.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
  int code;
  std::string out, err;
};

Ran Loomer(const loomer::Args& args) {
  std::ostringstream out, err;
  const int code = loomer::RunLoomer(args, out, err);
  return {code, out.str(), err.str()};
}

// --- inputs that are no regular file -----------------------------------

struct Odd {
  const char* kind;
  const char* said;
  const char* saidOfArt;  // by a build whose source names it as an art file
  void (*make)(const std::string& path);  // makes the odd thing at path
};

const Odd kOdd[] = {
    {"a FIFO", "not a regular file (a FIFO)", "not a regular file (a FIFO)", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
    {"a device", "not a regular file (a character device)", "not a regular file (a character device)",
     [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
    {"a folder", "is a directory", "is a folder", [](const std::string& p) { fs::create_directory(p); }},
};

TEST(OddInputs, AreRefusedAtOnceWhereverLoomerReadsAFile) {
  for (const Odd& odd : kOdd) {
    SCOPED_TRACE(odd.kind);
    TempDir dir;
    odd.make(dir.File("odd.ans"));
    odd.make(dir.File("odd.html"));
    odd.make(dir.File("odd.toml"));
    dir.Write("uses.toml", std::string("[[section]]\n[[section.frame]]\ntype = \"A\"\nscreen_file = \"odd.ans\"\n"));
    dir.Write("SHOW.!00", std::string("abc"));

    const Ran imported = Loomer({"import", dir.File("odd.ans"), "-o", dir.File("out.toml")});
    EXPECT_EQ(imported.code, 2);
    EXPECT_NE(imported.err.find(odd.said), std::string::npos) << imported.err;
    EXPECT_FALSE(dir.Exists("out.toml"));

    const Ran built = Loomer({"build", dir.File("uses.toml")});
    EXPECT_EQ(built.code, 1);
    EXPECT_NE(built.err.find("uses.toml:4:15: the art file "), std::string::npos) << built.err;
    EXPECT_NE(built.err.find(odd.saidOfArt), std::string::npos) << built.err;

    for (const char* command : {"build", "check", "list"}) {
      const Ran source = Loomer({command, dir.File("odd.toml")});
      EXPECT_EQ(source.code, 2) << command;
      EXPECT_NE(source.err.find(odd.said), std::string::npos) << command << ": " << source.err;
    }

    const Ran page = Loomer({"export", "html", "--player", "-o", dir.File("out.html"), "--page", dir.File("odd.html")});
    EXPECT_EQ(page.code, 1);
    EXPECT_NE(page.err.find(odd.said), std::string::npos) << page.err;
    EXPECT_FALSE(dir.Exists("out.html"));
  }
}

TEST(OddInputs, AnArtFileLargerThanAnyScreenNeedsIsRefused) {
  TempDir dir;
  dir.Write("big.ans", std::string(loomer::kMaxArtFileBytes + 1, 'x'));
  dir.Write("fits.ans", std::string(loomer::kMaxArtFileBytes, 'x'));
  loomer::ArtImage art;
  std::string error;
  EXPECT_FALSE(loomer::ReadArtFile(dir.File("big.ans"), art, error));
  EXPECT_EQ(error, "larger than 4 MB, more than an art file holds");
  // One of the largest size is read (and then found too tall a picture).
  EXPECT_FALSE(loomer::ReadArtFile(dir.File("fits.ans"), art, error));
  EXPECT_EQ(error.find("larger than"), std::string::npos) << error;
}

// --- escape sequences past the emulator's limits -----------------------

std::string Csi(int parameters, const std::string& each = "1") {
  std::string s = "\x1b[";
  for (int i = 0; i < parameters; ++i) s += (i ? ";" : "") + each;
  return s + "m";
}

TEST(EscapeLimits, SequencesBeyondThemAreLeftOutWhole) {
  const struct {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"sixteen parameters", "a" + Csi(16) + "b", "a" + Csi(16) + "b"},
      {"seventeen", "a" + Csi(17) + "b", "ab"},
      {"200,000", "a" + Csi(200000) + "b", "ab"},
      {"sub-parameters count too", "a\x1b[38:2:1:2:3:4:5:6:7:8:9:10:11:12:13:14:15m" "b", "ab"},
      {"five digits", "a\x1b[12345Cb", "a\x1b[12345Cb"},
      {"six digits", "a\x1b[123456Cb", "ab"},
      {"a long sequence", "a\x1b[" + std::string(70, '?') + "hb", "ab"},
      {"one never ended", "a\x1b[1;2", "a"},
      {"cut short by another", "a\x1b[1;2\n\x1b[" + std::string(16, ';') + "mb", "a\x1b[1;2\n\x18" "b"},
      // Without the CAN the kept part would run on into the text after the
      // left-out one (;;;;1 made it 17 parameters again).
      {"cut short by one left out, then more parameters",
       "\x1b[;;;;;;:;;\x1b[" + std::string(70, '1') + "J;;;;;;;1",
       "\x1b[;;;;;;:;;\x18;;;;;;;1"},
      {"cut short, then one within", "a\x1b[1;2\x1b[1mb", "a\x1b[1;2\x1b[1mb"},
      {"a repeat after a character passes", "a\x1b[3b", "a\x1b[3b"},
      // The emulator carries out a control inside an escape and goes on
      // with it: ESC NUL [ is a control sequence too.
      {"intermediates before the [", "a\x1b [" + std::string(16, ';') + "1ub", "ab"},
      {"a letter's bytes before the [", "a\x1b\u263a[" + std::string(16, ';') + "1ub", "ab"},
      {"a control after the ESC", std::string("a\x1b\0[", 4) + std::string(16, ';') + "1ub", std::string("a\0" "b", 3)},
      {"other escapes pass", "a\x1b" "7\x1b]0;title\a\x1b" "8b", "a\x1b" "7\x1b]0;title\a\x1b" "8b"},
  };
  for (const auto& c : cases) {
    std::string out;
    const size_t left = loomer::LimitEscapeSequences(c.in, out);
    EXPECT_EQ(out, c.out) << c.what;
    EXPECT_EQ(left, c.in == c.out ? 0u : 1u) << c.what;
  }
}

TEST(EscapeLimits, ARepeatBeforeAnyCharacterIsLeftOut) {
  // The emulator would repeat nothing for ever.
  std::string out;
  EXPECT_EQ(loomer::LimitEscapeSequences("\x1b[1m\x1b[5bA", out), 0u);
  EXPECT_EQ(out, "\x1b[1mA");
}

TEST(EscapeLimits, AnArtFileWithTooManyParametersBuildsWithAWarning) {
  // The emulator keeps 16 parameters: more used to write past them (and
  // 200,000 far past its memory).
  for (const int parameters : {17, 200000}) {
    const std::string file = Csi(parameters, "33") + "Hi\x1b[1;31mX";
    const std::vector<uint8_t> bytes(file.begin(), file.end());
    loomer::ArtImage art;
    std::string error;
    ASSERT_TRUE(loomer::DecodeAnsi(bytes, art, error)) << error;
    ASSERT_EQ(art.warnings.size(), 1u);
    EXPECT_NE(art.warnings[0].find("1 escape sequence was left out: more than 16 parameters"), std::string::npos)
        << art.warnings[0];
    // The sequence is left out: "Hi" in the default colours, the rest as it says.
    EXPECT_EQ(art.cells[0], 'H');
    EXPECT_EQ(art.cells[1], 0x07);
    EXPECT_EQ(art.cells[4], 'X');
    EXPECT_EQ(art.cells[5], 0x0C);
  }
}

// --- numbers that are no numbers ---------------------------------------

TEST(FiniteNumbers, AWaitOfNanOrInfIsAnErrorAtItsPlace) {
  for (const char* value : {"nan", "+nan", "-nan", "inf", "-inf"}) {
    const std::string source = std::string("[[section]]\n[[section.frame]]\ntype = \"T\"\nwait = ") + value + "\n";
    const loomer::BuildResult r = loomer::BuildSource(source, "w.toml");
    ASSERT_FALSE(r.ok()) << value;
    EXPECT_EQ(r.errors[0].Text(), "w.toml:4:8: \"wait\" is a number of seconds (2 or 2.5), not nan or inf") << value;
  }
}

}  // namespace
