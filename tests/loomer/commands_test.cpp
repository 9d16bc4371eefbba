// The loomer program's command line: help, errors and exit codes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "loomer/commands.h"
#include "loomer_fixture.h"

namespace {

// What one run of a command yields, held together so that a test can check exit code and both
// texts after a single call. In these tests code 0 is success, even when warnings were printed, 1
// is a source with a fault in it, and 2 is a bad command line or a file or set that cannot be
// used.
struct Ran {
  int code;
  std::string out, err;
};

// Runs the command line inside the test process, with string streams in place of standard output
// and standard error. The arguments leave out the program's name, so args[0] is the command. The
// streams are new at each call, so the text of one run never mixes with that of another.
Ran Loomer(const loomer::Args& args) {
  std::ostringstream out, err;
  const int code = loomer::RunLoomer(args, out, err);
  return {code, out.str(), err.str()};
}

TEST(Commands, HelpAndUsage) {
  Ran help = Loomer({"--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* c : {"build", "unbuild", "list", "check"}) EXPECT_NE(help.out.find(c), std::string::npos) << c;
  Ran sub = Loomer({"build", "--help"});
  EXPECT_EQ(sub.code, 0);
  EXPECT_NE(sub.out.find("loomer build SOURCE [-o DIR]"), std::string::npos);
  // An empty command line is a usage error with code 2, whereas asking for --help is a success
  // with code 0.
  EXPECT_EQ(Loomer({}).code, 2);
  Ran unknown = Loomer({"frobnicate"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.err.find("unknown command \"frobnicate\""), std::string::npos);
  EXPECT_EQ(Loomer({"build"}).code, 2);
  EXPECT_EQ(Loomer({"unbuild", "X"}).code, 2);  // no such set
  EXPECT_EQ(Loomer({"list", "A", "B"}).code, 2);
  // Each command's help tells what its exit codes mean.
  for (const char* c : {"build", "unbuild", "list", "check"}) {
    Ran h = Loomer({c, "--help"});
    EXPECT_EQ(h.code, 0) << c;
    EXPECT_NE(h.out.find(std::string("Usage: loomer ") + c), std::string::npos) << c;
    EXPECT_NE(h.out.find("Exit codes: 0 "), std::string::npos) << c << ": " << h.out;
    // Looks only for the start of the entry for code 2 in the list of exit codes, so each command
    // may word the meanings in its own way.
    EXPECT_NE(h.out.find(", 2 "), std::string::npos) << c << ": " << h.out;
  }
}

TEST(Commands, UnbuildNeverWritesOverASectionFile) {
  TempDir dir;
  dir.Write("s.toml", "[presentation]\nname = \"SHOW\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\n");
  ASSERT_EQ(Loomer({"build", dir.File("s.toml")}).code, 0);
  const std::string before = dir.Read("SHOW.!00");
  // The second name does not exist and the third spells the first with "./" in front, so the
  // refusal has to go by the form of the file's name, not by whether the file is there or how its
  // path is written.
  for (const std::string& target : {dir.File("SHOW.!00"), dir.File("SHOW.!01"), dir.File("./SHOW.!00")}) {
    Ran u = Loomer({"unbuild", dir.File("SHOW"), "-o", target});
    EXPECT_EQ(u.code, 2) << target;
    EXPECT_NE(u.err.find("is a section file name"), std::string::npos) << u.err;
  }
  // Code and message alone would not show that the refusal came before the target was opened;
  // comparing the bytes does.
  EXPECT_EQ(dir.Read("SHOW.!00"), before);
  EXPECT_FALSE(dir.Exists("SHOW.!01"));
  EXPECT_FALSE(dir.Exists("SHOW.!00.part"));
}

// The entries directly in a directory, as full paths. They are sorted because directory_iterator
// gives them in no set order and the callers compare two listings with ==. Only names are
// compared, so a changed file under the same name would not show.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> v;
  for (const auto& e : std::filesystem::directory_iterator(dir)) v.push_back(e.path().string());
  std::sort(v.begin(), v.end());
  return v;
}

// A set with a file that has no first frame is not taken apart; without
// -o the source goes to standard output and no file is written.
TEST(Commands, UnbuildWritesOnlyWhatItIsAskedTo) {
  TempDir dir;
  dir.Write("s.toml",
            "[presentation]\nname = \"SHOW\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\nscreen = \"Hi\"\n");
  ASSERT_EQ(Loomer({"build", dir.File("s.toml")}).code, 0);
  Ran toOut = Loomer({"unbuild", dir.File("SHOW")});
  EXPECT_EQ(toOut.code, 0) << toOut.err;
  EXPECT_NE(toOut.out.find("[[section.frame]]"), std::string::npos);
  EXPECT_NE(toOut.out.find("name = \"SHOW\""), std::string::npos);
  // Two ways to lack a first frame: a file of no bytes and one of ten bytes that make no frame.
  // Both are written under the same name, so the set has one bad file at a time beside the good
  // SHOW.!00.
  for (const std::string& bytes : {std::string(), std::string(10, 'C')}) {
    dir.Write("SHOW.!01", bytes);
    // Taken after the bad file is written, so that file is part of what must stay the same; a new
    // back.toml or any leftover would make the later comparison fail.
    const std::vector<std::string> before = Listing(dir.Path());
    for (const loomer::Args& args : {loomer::Args{"unbuild", dir.File("SHOW"), "-o", dir.File("back.toml")},
                                     loomer::Args{"unbuild", dir.File("SHOW")}}) {
      Ran u = Loomer(args);
      EXPECT_EQ(u.code, 2);
      EXPECT_NE(u.err.find("SHOW.!01 at byte 0: the file "), std::string::npos) << u.err;
      EXPECT_NE(u.err.find("nothing written"), std::string::npos) << u.err;
      // SHOW.!00 is sound, yet not even its part of the source may be printed: the whole set has
      // to be read before the first byte goes out.
      EXPECT_EQ(u.out, "");
    }
    EXPECT_EQ(Listing(dir.Path()), before);
  }
}

// A source written to a name that is a named pipe or a device (/dev/null,
// /dev/stdout) goes into it; the pipe is never replaced by a file.
TEST(Commands, SourcesGoIntoANamedPipeAsItIs) {
  TempDir dir;
  dir.Write("s.toml",
            "[presentation]\nname = \"SHOW\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\nscreen = \"Hi\"\n");
  ASSERT_EQ(Loomer({"build", dir.File("s.toml")}).code, 0);
  dir.Write("pic.ans", "Hi");
  const std::string pipe = dir.File("pipe");
  // The two commands here that write a source, each with a text that must arrive in the pipe. Both
  // hold the same path, which is only a string at this point; the pipe itself is made anew in each
  // round.
  const struct {
    loomer::Args args;
    const char* says;
  } cases[] = {{{"unbuild", dir.File("SHOW"), "-o", pipe}, "[[section.frame]]"},
               {{"import", dir.File("pic.ans"), "-o", pipe}, "[[section.frame]]"}};
  for (const auto& c : cases) {
    // mkfifo fails if the name is taken, which is why each round ends by removing the pipe.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Open for reading first, without waiting, so that the writer's open
    // finds a reader and the source waits in the pipe.
    const int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    const Ran r = Loomer(c.args);
    EXPECT_EQ(r.code, 0) << c.args[0] << ": " << r.err;
    std::string got;
    char buffer[4096];
    // The command has finished and closed its end, so read hands over the waiting bytes and then
    // returns 0, which ends the loop. Nobody reads while the command runs, so the source has to
    // fit in the pipe's buffer; a much larger one would leave the writer waiting for good.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
    close(fd);
    EXPECT_NE(got.find(c.says), std::string::npos) << c.args[0] << " wrote: " << got;
    struct stat st {};
    // lstat reports on the name itself and follows no link, so a regular file or a link put in the
    // pipe's place would both be noticed.
    ASSERT_EQ(lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.args[0] << " replaced the pipe";
    EXPECT_FALSE(dir.Exists("pipe.part")) << c.args[0];
    std::filesystem::remove(pipe);
  }
}

// The first build writes A.!00 and, because of number = 3, A.!03. The second writes only A.!00, so
// the old A.!03 still satisfies the link to section 3. That is worth a message but is no failure:
// the code stays 0.
TEST(Commands, BuildNamesSectionFilesLeftFromAnEarlierBuild) {
  TempDir dir;
  dir.Write("a.toml",
            "[presentation]\nname = \"A\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\n"
            "[[section]]\nnumber = 3\n[[section.frame]]\ntype = \"A\"\n");
  ASSERT_EQ(Loomer({"build", dir.File("a.toml")}).code, 0);
  // The second build has no section 3, yet links to it.
  dir.Write("a.toml",
            "[presentation]\nname = \"A\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\nnext = { section = 3 }\n");
  Ran r = Loomer({"build", dir.File("a.toml")});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("A.!03 is not part of this build"), std::string::npos) << r.err;
  EXPECT_FALSE(dir.Exists("A.!00.part"));
}

TEST(Commands, BuildWritesBesideTheSourceOrIntoDir) {
  TempDir dir;
  dir.Write("src/show.toml", "[[section]]\n[[section.frame]]\ntype = \"A\"\nscreen = \"Hi\"\n");
  Ran r = Loomer({"build", dir.File("src/show.toml")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(dir.Exists("src/show.!00"));  // NAME from the file's name
  // Nothing in the test makes the directory out, so build has to create it.
  Ran o = Loomer({"build", dir.File("src/show.toml"), "-o", dir.File("out")});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_TRUE(dir.Exists("out/show.!00"));
}

// The first section is sound and only the second has a fault, so the missing bad.!00 shows that no
// file is written until the whole source has passed.
TEST(Commands, AFailedBuildSaysWhereAndLeavesNothing) {
  TempDir dir;
  dir.Write(
      "bad.toml",
      "[[section]]\n[[section.frame]]\ntype = \"A\"\n[[section]]\n[[section.frame]]\ntype = \"S\"\nkey = \"Hyper\"\n");
  Ran r = Loomer({"build", dir.File("bad.toml"), "-o", dir.File("out")});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, dir.File("bad.toml") + ":7:7: unknown key name \"Hyper\"\n");
  EXPECT_FALSE(dir.Exists("out/bad.!00"));
  EXPECT_FALSE(dir.Exists("out/bad.!01"));
  // A source that cannot be read is no fault in a source.
  EXPECT_EQ(Loomer({"build", dir.File("missing.toml")}).code, 2);
}

TEST(Commands, ABuildReplacesEarlierFilesWhole) {
  TempDir dir;
  dir.Write("a.toml", "[[section]]\n[[section.frame]]\ntype = \"A\"\nscreen = \"one\"\n");
  ASSERT_EQ(Loomer({"build", dir.File("a.toml")}).code, 0);
  const std::string first = dir.Read("a.!00");
  // Apart from the wording, the euro sign is what sets this source apart from the one that built,
  // and it is what makes the build fail with code 1.
  dir.Write("a.toml", "[[section]]\n[[section.frame]]\ntype = \"A\"\nscreen = \"two €\"\n");
  ASSERT_EQ(Loomer({"build", dir.File("a.toml")}).code, 1);
  EXPECT_EQ(dir.Read("a.!00"), first);  // the failed build left the old file alone
}

// Goes from source to set to source to set and compares the two loaded sets, not the two source
// texts. The menu's choice leads to a label on its own frame, so the written source must again
// have a target for that jump.
TEST(Commands, UnbuildThenBuildFromTheProgram) {
  TempDir dir;
  dir.Write("s.toml",
            "[presentation]\nname = \"SHOW\"\n[[section]]\n[[section.frame]]\nlabel = \"x\"\ntype = \"K\"\n"
            "[section.frame.menu]\nchoices = [{ key = \"A\", go = \"x\" }]\n");
  ASSERT_EQ(Loomer({"build", dir.File("s.toml")}).code, 0);
  // One file of the set, SHOW.!00, stands for the whole set here, just as the plain name SHOW does
  // elsewhere.
  Ran u = Loomer({"unbuild", dir.File("SHOW.!00"), "-o", dir.File("back.toml")});
  ASSERT_EQ(u.code, 0) << u.err;
  ASSERT_EQ(Loomer({"build", dir.File("back.toml"), "-o", dir.File("again")}).code, 0);
  // The second set is called SHOW although its source is back.toml, so unbuild must have written
  // the presentation's name into the source; otherwise the set would be named after the file.
  loomertest::ExpectSamePlay(loomertest::Load(dir.File("SHOW")), loomertest::Load(dir.File("again/SHOW")));
  EXPECT_EQ(Loomer({"unbuild", dir.File("NONE"), "-o", dir.File("n.toml")}).code, 2);
}

// A set named by its source's name without .toml: the message names the
// source; without a source beside it, only the set.
TEST(Commands, ASetThatIsNotThereNamesTheSourceBesideIt) {
  TempDir dir;
  dir.Write("show.toml", "[[section]]\n[[section.frame]]\ntype = \"A\"\n");
  const std::vector<loomer::Args> commands = {{"list"}, {"check"}, {"unbuild"}, {"export", "png"}};
  for (const loomer::Args& command : commands) {
    // show.toml lies in the directory but was never built, and for "other" there is neither set
    // nor source, so both names fail and only the first earns the hint.
    for (const char* name : {"show", "other"}) {
      loomer::Args args = command;
      args.push_back(dir.File(name));
      // export is given a place to write to, so that the missing set is what it complains of and
      // not the command line.
      if (command[0] == "export") args.insert(args.end(), {"-o", dir.File("pictures")});
      Ran r = Loomer(args);
      SCOPED_TRACE(command[0] + " " + name + ": " + r.err);
      EXPECT_NE(r.code, 0);
      EXPECT_NE(r.err.find("no section file " + dir.File(name) + ".!00"), std::string::npos);
      // Compares two truth values: the hint must be there for "show" and must be absent for
      // "other". Looking only for its presence would miss a hint that names a source that does not
      // exist.
      EXPECT_EQ(r.err.find(dir.File("show.toml") +
                           " is a source: give that name to list, check or export it, or "
                           "build the set with loomer build " +
                           dir.File("show.toml")) != std::string::npos,
                std::string(name) == "show");
    }
  }
}

// A slip of the fingers names the command meant, not the whole help.
TEST(Commands, AMisspeltCommandNamesTheNearestOne) {
  // Each typed word has two neighbouring letters swapped. "unbiuld" must lead to unbuild and not
  // to the shorter build.
  const struct {
    const char* typed;
    const char* meant;
  } kCases[] = {{"biuld", "build"}, {"chekc", "check"}, {"unbiuld", "unbuild"}, {"lsit", "list"}, {"exprot", "export"}};
  for (const auto& c : kCases) {
    Ran r = Loomer({c.typed, "x"});
    EXPECT_EQ(r.code, 2) << c.typed;
    // Compared whole, so the single line with the suggestion is all that may appear, even with an
    // argument after the unknown command.
    EXPECT_EQ(r.err, std::string("loomer: unknown command \"") + c.typed + "\" (did you mean \"" + c.meant +
                         "\"?); loomer --help lists the commands\n");
  }
}

// A name with an extension that is no section file's is refused, not read
// as the name without it.
TEST(Commands, AnExtensionThatIsNoSectionFilesIsRefused) {
  TempDir dir;
  dir.Write("s.toml", "[presentation]\nname = \"SHOW\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\n");
  ASSERT_EQ(Loomer({"build", dir.File("s.toml")}).code, 0);
  for (const char* command : {"list", "check", "unbuild"}) {
    // Besides plain foreign extensions there are two near misses: .!0A has a letter where a digit
    // belongs, and .!000 has one digit too many.
    for (const char* name : {"SHOW.XYZ", "SHOW.!0A", "SHOW.!000", "SHOW.txt"}) {
      SCOPED_TRACE(std::string(command) + " " + name);
      Ran r = Loomer({command, dir.File(name)});
      EXPECT_EQ(r.code, 2);
      // Cuts off the four letters of SHOW and keeps the dot, so "SHOW.!0A" gives ".!0A". A name
      // added to the list must have a stem of four letters too.
      const std::string extension = std::string(name).substr(4);
      EXPECT_NE(r.err.find(dir.File(name) + ": " + extension + " is no section file's extension (a runtime file is " +
                           "named NAME, or NAME.!NN for one of its files: " + dir.File("SHOW") + ")"),
                std::string::npos)
          << r.err;
    }
    for (const char* name : {"SHOW", "SHOW.!00", "SHOW.!01"}) {
      SCOPED_TRACE(std::string(command) + " " + name);
      // SHOW.!01 was never built, so a command may still fail on it for other reasons; all that is
      // asked is that the extension is not the complaint.
      EXPECT_EQ(Loomer({command, dir.File(name)}).err.find("no section file's extension"), std::string::npos);
    }
  }
}

TEST(Commands, CountsOfOneAreSaidInTheSingular) {
  const struct {
    const char* source;
    const char* checked;
    // The comma after "1 frame" matters: "1 frames, " would not match.
    const char* heading;  // of the first file's listing
  } cases[] = {
      {"[[section]]\n[[section.frame]]\ntype = \"A\"\n", "1 section file, 1 frame: no problems found\n",
       "c.!00: 1 frame, "},
      {"[[section]]\n[[section.frame]]\ntype = \"A\"\n[[section.frame]]\ntype = \"A\"\n"
       "[[section]]\n[[section.frame]]\ntype = \"A\"\n",
       "2 section files, 3 frames: no problems found\n", "c.!00: 2 frames, "},
  };
  for (const auto& c : cases) {
    // A new directory for each case, since both build a set called c and section files of one must
    // not be counted in the other.
    TempDir dir;
    dir.Write("c.toml", c.source);
    ASSERT_EQ(Loomer({"build", dir.File("c.toml")}).code, 0) << c.source;
    Ran checked = Loomer({"check", dir.File("c")});
    EXPECT_EQ(checked.code, 0) << checked.err;
    EXPECT_EQ(checked.out, c.checked);
    Ran listed = Loomer({"list", dir.File("c")});
    // rfind with position 0 can match only at the very start, so this asks whether the listing
    // begins with the heading.
    EXPECT_EQ(listed.out.rfind(c.heading, 0), 0u) << listed.out;
  }
}

// Starts the built program through the shell, unlike the other tests, which call RunLoomer
// directly. It therefore also covers the way arguments and the exit code pass through the
// program's main.
TEST(Commands, TheProgramItself) {
  TempDir dir;
  dir.Write("p.toml", "[[section]]\n[[section.frame]]\ntype = \"A\"\n");
  const std::string loomer = LL_LOOMER_PATH;
  EXPECT_EQ(std::system((loomer + " build " + dir.File("p.toml") + " >/dev/null").c_str()), 0);
  const int bad = std::system((loomer + " check " + dir.File("nothing") + " 2>/dev/null").c_str());
  // std::system returns a wait status, not the exit code: WEXITSTATUS has a meaning only once
  // WIFEXITED has shown that the process ended by itself.
  EXPECT_TRUE(WIFEXITED(bad) && WEXITSTATUS(bad) == 2);
}

}  // namespace

namespace {

// A link to section 5, which the source does not have, gives a warning that names the file the
// player would look for, w.!05. The build still succeeds and writes its file. A source with
// nothing to warn about leaves standard error empty.
TEST(Commands, BuildTellsWhatCheckWouldFind) {
  TempDir dir;
  dir.Write("w.toml", "[[section]]\n[[section.frame]]\ntype = \"A\"\nnext = { section = 5 }\n");
  Ran r = Loomer({"build", dir.File("w.toml")});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(dir.Exists("w.!00"));
  EXPECT_NE(r.err.find("warning: "), std::string::npos);
  EXPECT_NE(r.err.find("w.!05, which does not exist"), std::string::npos) << r.err;
  dir.Write("ok.toml", "[[section]]\n[[section.frame]]\ntype = \"A\"\n");
  EXPECT_EQ(Loomer({"build", dir.File("ok.toml")}).err, "");
}

// A capital that is no frame type builds (a number stores any byte too),
// but build and check both say what the player makes of it.
TEST(Commands, AFrameTypeThePlayerDoesNotKnowIsAWarningInBuildAndCheck) {
  TempDir dir;
  dir.Write("x.toml", "[[section]]\n[[section.frame]]\ntype = \"X\"\n");
  // One text for both commands, but build puts it on standard error as a warning while check gives
  // it on standard output as its result.
  const std::string says = "the frame type 'X' is none the player knows: it shows the screen and goes straight on";
  Ran built = Loomer({"build", dir.File("x.toml")});
  EXPECT_EQ(built.code, 0);
  EXPECT_NE(built.err.find("warning: "), std::string::npos) << built.err;
  EXPECT_NE(built.err.find(says), std::string::npos) << built.err;
  Ran checked = Loomer({"check", dir.File("x")});
  EXPECT_NE(checked.out.find(says), std::string::npos) << checked.out;
}

}  // namespace
