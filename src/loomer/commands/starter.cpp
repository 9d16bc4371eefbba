// loomer new: a small presentation to start from (two sections, a menu, a
// footer layer, a title screen from an art file), which builds, checks clean
// and plays.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <span>

#include "loomer/commands/starter.h"
#include "loomer/commands/subcommands.h"
#include "loomer/runtime/safe_output.h"

namespace loomer {

namespace fs = std::filesystem;

namespace {

// A template: @NAME@ and @FILE@ are filled in by StarterSource. Some parts must agree with each
// other and with the code below: "title.ans" is the name CommandNew writes, the go values are
// labels of frames here, section = 1 is the second section's number, and the menu's box repeats
// the rect of the drawn one, with the choices on rows 9 to 11 inside it.
const char kStarter[] = R"(# @NAME@: a starting point made by loomer new. Play it while you edit it:
#   loomer play @FILE@ --watch
# Every key is explained in docs/source-format.md.

[presentation]
name = "@NAME@"
exit_key = "F10"

# Every frame takes these unless it sets them itself.
[defaults]
attr = "light grey on blue"
effect = "D"
effect_speed = 90
layers = ["footer"]

# The bottom row of every frame: its title and its page in its section.
[[layer]]
name = "footer"
row = 25
attr = "black on cyan"
put = [
  { row = 1, align = "left", text = " {title}" },
  { row = 1, align = "right", text = "page {page} of {pages}   F10 leaves " },
]

[[section]]                   # @NAME@.!00

[[section.frame]]
label = "title"
title = "Welcome"
type = "T"
wait = 3
screen_file = "title.ans"     # drawn in a text-art editor (.ans, .bin or .xb)
put = [ { row = 12, text = "A presentation made with Lessonloom" } ]

[[section.frame]]
label = "menu"
title = "The menu"
type = "M"
cursor = [1, 25]
boxes = [ { rect = [27, 8, 54, 12], line = "double", attr = "white on blue", title = "Choose" } ]
put = [
  { row = 5, text = "Choose with the arrows and Enter, or press a number", attr = "yellow on blue" },
  { at = [29, 9], text = "1  What is this?" },
  { at = [29, 10], text = "2  The second section" },
  { at = [29, 11], text = "3  Leave" },
]

[section.frame.menu]
box = [27, 8, 54, 12]
highlight = "black on cyan"
choices = [
  { key = "1", go = "about" },
  { key = "2", section = 1 },
  { key = "3", go = "goodbye" },
]

[[section.frame]]
label = "about"
title = "What is this?"
type = "A"
put = [
  { row = 3, text = "What is this?", attr = "yellow on blue" },
  { box = [12, 6, 68, 12], text = "A presentation made by loomer new. Its frames share the defaults and the footer layer at the top of its source; its title screen comes from an art file, and this paragraph is wrapped into its box by loomer. Edit @FILE@ and save it: loomer play --watch shows the change at once." },
  { row = 20, text = "Press any key to go back to the menu" },
]
next = "stop"

[[section.frame]]
label = "goodbye"
title = "Goodbye"
type = "T"
wait = 2
put = [ { row = 12, text = "Thank you for watching." } ]
next = "end"

[[section]]                   # @NAME@.!01
number = 1

[section.defaults]
attr = "white on magenta"

[[section.frame]]
label = "second"
title = "The second section"
type = "A"
put = [
  { row = 10, text = "This is section 1, in a file of its own." },
  { row = 12, text = "Press any key to go back to the menu" },
]
next = "stop"
)";

// The search goes on behind the inserted text, so a replacement that contains the pattern is not
// expanded again. The pattern must not be empty: find would match at every step and the loop would
// not end.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

}  // namespace

// CommandNew admits only letters, digits, - and _ in the name, so the first pass cannot bring in a
// new @FILE@ for the second to replace.
std::string StarterSource(const std::string& name, const std::string& fileName) {
  return ReplaceAll(ReplaceAll(kStarter, "@NAME@", name), "@FILE@", fileName);
}

// Builds six full rows of 80 columns, five for the box and one for the band, followed by a SAUCE
// record describing them. A change in the rows must be carried into the line count in that record.
std::vector<uint8_t> StarterTitleArt(const std::string& name) {
  std::string a;
  const std::string esc = "\x1b[";
  auto row = [&](uint8_t left, uint8_t fill, uint8_t right) {
    a += static_cast<char>(left);
    a += std::string(78, static_cast<char>(fill));
    a += static_cast<char>(right);  // the 80th column: the next character starts the next row
  };
  a += esc + "0;1;37;44m";
  row(0xC9, 0xCD, 0xBB);
  row(0xBA, ' ', 0xBA);
  // The name spaced out, yellow, in the middle of the box.
  std::string spaced;
  // A blank goes before each letter but the first, so n letters take 2n - 1 columns: DEMO becomes
  // "D E M O", 7 wide.
  for (char c : name) spaced += std::string(spaced.empty() ? "" : " ") + c;
  // For DEMO, left is (78 - 7) / 2 = 35 and the right side gets 78 - 35 - 7 = 36; the odd column
  // falls to the right. The colour sequences take no columns and are not counted. The spaced name
  // must fit in 78, which CommandNew's limit of 8 letters (15 columns) ensures.
  const int left = (78 - static_cast<int>(spaced.size())) / 2;
  a += static_cast<char>(0xBA) + std::string(static_cast<size_t>(left), ' ') + esc + "33m" + spaced + esc + "37m" +
       std::string(static_cast<size_t>(78 - left - static_cast<int>(spaced.size())), ' ') + static_cast<char>(0xBA);
  row(0xBA, ' ', 0xBA);
  row(0xC8, 0xCD, 0xBC);
  // A shaded band with a bright background (blink, as art editors write it).
  a += esc + "0;5;34;47m";
  a += std::string(80, static_cast<char>(0xB0));
  a += esc + "0m\r\n";
  // The end-of-file character divides the picture from the record, so that a program showing the
  // text stops before it.
  a += '\x1a';
  // The SAUCE record: 80 columns of character data, 6 lines.
  std::string sauce = "SAUCE00";
  // Fields have fixed widths without separators: short text is filled up with blanks and long text
  // cut, since one byte too many would shift every field after it.
  auto field = [&](const std::string& text, size_t width) {
    sauce += (text + std::string(width, ' ')).substr(0, width);
  };
  field(name + " title", 35);
  field("loomer new", 20);
  field("", 20);
  field("20260101", 8);
  // Taken before the record is appended, and less one for the end-of-file character, so it counts
  // the picture alone.
  const uint32_t size = static_cast<uint32_t>(a.size() - 1);
  // Lowest byte first, whatever the machine's own order: 520 is written as 08 02 00 00.
  for (int i = 0; i < 4; ++i) sauce += static_cast<char>((size >> (8 * i)) & 0xFF);
  sauce += '\x01';                      // character data
  sauce += '\x01';                      // ANSI
  // The length is given because the text holds a zero byte, at which a string made from the bare
  // literal would end.
  sauce += std::string("\x50\x00", 2);  // 80 columns
  sauce += std::string("\x06\x00", 2);  // 6 lines
  sauce += std::string(4, '\0');
  sauce += '\0';    // no comments
  sauce += '\x01';  // bright backgrounds, not blinking
  // Fills the record up to 128 bytes, the fixed size by which readers find it, counting back from
  // the end of the file.
  sauce += std::string(22, '\0');
  a += sauce;
  return std::vector<uint8_t>(a.begin(), a.end());
}

int CommandNew(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
    err << "Usage: loomer new NAME\n";
    return 2;
  }
  const std::string& dirName = args[0];
  std::string name;
  // Only the last part of the path is checked, so "work/demo" is fine and gives DEMO. A trailing
  // slash leaves an empty last part, which the length test below refuses.
  for (char c : fs::path(dirName).filename().string()) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') {
      err << "loomer new: NAME is letters, digits, - and _ (it names the runtime files NAME.!00, ...)\n";
      return 2;
    }
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (name.empty() || name.size() > 8) {
    err << "loomer new: NAME is 1 to 8 letters or digits, as a DOS file name is\n";
    return 2;
  }
  std::error_code ec;
  // An early answer before anything is made. The rename below decides for good, since the name may
  // be taken in the meantime.
  if (fs::exists(dirName, ec)) {
    err << "loomer new: " << dirName << " exists already; nothing was written\n";
    return 2;
  }
  // Keeps the case as typed, unlike name: "demo" gives demo.toml with DEMO inside it.
  const std::string fileName = fs::path(dirName).filename().string() + ".toml";
  // Written into a run folder of its own beside it and renamed into place
  // when whole: all or nothing, and never through a planted name.
  const fs::path final = fs::path(dirName);
  RunFolder folder;
  std::string why = folder.Make(final.parent_path().string(), ".loomer-");
  // The first failure stays in why and turns later calls into no-ops, so the steps run in a row
  // and are judged once at the end.
  auto put = [&](const std::string& leaf, std::span<const uint8_t> bytes) {
    if (!why.empty()) return;
    const int fd = CreateExclusive(folder.Fd(), leaf);
    if (fd < 0 || !WriteAll(fd, bytes)) {
      // errno is read before close, which may change it.
      why = ErrnoWords(errno);
      if (fd >= 0) close(fd);
    } else if (!CloseWritten(fd, true)) {
      why = ErrnoWords(errno);
    }
  };
  const std::string source = StarterSource(name, fileName);
  // The span only points at the text, so source has to be a named variable that outlives the call.
  put(fileName, std::span(reinterpret_cast<const uint8_t*>(source.data()), source.size()));
  put("title.ans", StarterTitleArt(name));
  // The folder is made private; it gets a folder's usual mode when it is
  // put in place.
  const mode_t mask = umask(0);
  umask(mask);
  // Done before the rename, so the folder appears under its final name with its final mode: a mask
  // of 022 gives 0755.
  if (why.empty() && fchmod(folder.Fd(), 0777 & ~mask) != 0) why = ErrnoWords(errno);
  // RENAME_NOREPLACE makes the call fail with EEXIST where a plain rename would replace an empty
  // folder. Both names are taken relative to the same open parent, so the move stays inside it.
  if (why.empty() && renameat2(folder.ParentFd(), folder.Name().c_str(), folder.ParentFd(),
                               final.filename().c_str(), RENAME_NOREPLACE) != 0)
    why = errno == EEXIST ? "it exists already" : ErrnoWords(errno);
  if (!why.empty()) {
    err << "loomer new: cannot write " << dirName << ": " << why << "\n";
    return 2;
  }
  // Only after the rename has succeeded: from here the folder is the user's and must not be
  // removed along with the RunFolder object. The failure return above skips this on purpose.
  folder.Keep();
  out << "wrote " << (final / fileName).string() << " and " << (final / "title.ans").string() << "\n"
      << "play it:  loomer play " << (final / fileName).string() << " --watch\n";
  return 0;
}

}  // namespace loomer
