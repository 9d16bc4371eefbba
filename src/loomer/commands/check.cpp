/*
 * Walks the section files of a runtime set and lists what would make the player stop or misbehave.
 * For each file a first pass indexes where frames start; a second decodes the frames in file
 * order, checks their links against that index and gathers their hot keys by position. The hot-key
 * chain is followed last, since it needs both. A finding never ends the check, but a file that
 * cannot be read does. The check command takes a named set as it is, or first builds a source into
 * a private folder and checks the files there.
 */
#include "loomer/commands/check.h"

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "loomer/commands/play.h"
#include "loomer/commands/subcommands.h"
#include "loomer/model/names.h"
#include "loomer/runtime/frame_walk.h"
#include "pc/screen_geometry.h"
#include "runfile/format.h"
#include "runfile/records.h"

namespace loomer {
namespace {

using namespace runfile;

// One Checker serves one set. file_, index_ and hotKeys_ belong to the section file being walked
// and are replaced for the next, while frames_ and out_ grow over the whole set. The set and the
// list of findings are held by reference, so both must outlive it.
class Checker {
 public:
  Checker(const SetFiles& set, std::vector<Finding>& out) : set_(set), out_(out) {}

  // False with a message when a file cannot be read.
  bool Run(std::string& error) {
    // Pushed directly rather than through Add, which needs file_, and no file is current yet. The
    // other section files are still checked.
    if (set_.Section(0) == nullptr)
      out_.push_back({FindingKind::kMissingSection, set_.FileNameFor(0), 0,
                      "there is no section file 00: a presentation started by its NAME has nothing to play"});
    for (const SectionRef& s : set_.sections) {
      file_ = &s;
      if (const std::string why = NoFirstFrame(s.sizeBytes); !why.empty()) {
        // Whatever a walk made of the missing bytes says nothing more.
        Add(FindingKind::kNoFirstFrame, 0, why);
        continue;
      }
      // Links are checked against where frames start, so the file is read
      // twice: once for that, once frame by frame.
      if (!IndexSection(s, index_, error)) return false;
      FrameWalk walk;
      if (!walk.Open(s, error)) return false;
      // One screen goes to every Next of the file, and each section file starts again from a blank
      // one.
      std::array<uint8_t, pc::kScreenBytes> screen = BlankScreen();
      DecodedFrame f;
      // Positions start from 0 again in every file, so keys left from the last file would be taken
      // for frames of this one.
      hotKeys_.clear();
      while (walk.Next(f, screen)) {
        frames_ += 1;
        Frame(f);
      }
      // A reason here means the walk ended before the end of the file. f is read after the loop,
      // and its damaged flag decides whether the stop is told as bad screen data or as a frame cut
      // short.
      if (!walk.stopReason.empty()) {
        if (f.result.damaged)
          Add(FindingKind::kDamagedScreen, walk.stopPosition,
              DamageText(f) + "; the player stops here with its damaged-file box");
        else
          Add(FindingKind::kTruncatedFrame, walk.stopPosition, walk.stopReason);
      }
      // Comes after the walk because it compares the keys that Frame has put into hotKeys_.
      HotKeyChain(s);
    }
    // True says only that every file could be read; problems are told by the findings.
    return true;
  }

  size_t frames() const { return frames_; }

 private:
  // Takes the path from file_, so it may be called only once Run has set the current file.
  void Add(FindingKind kind, int32_t position, const std::string& message) {
    out_.push_back({kind, file_->path, position, message});
  }

  static std::string DamageText(const DecodedFrame& f) {
    const uint8_t form = f.Record().screenFormLetter();
    if (form == 'C')
      return "damaged screen data: a cell list of " + std::to_string(f.Record().screenDataSize()) +
             " cells (0 to 4000)";
    std::string b;
    // Joins up to four leading bytes, fewer when the data is shorter: bytes 5, 3, 1 and 80 give
    // "5,3,1,80".
    for (size_t i = 0; i < 4 && i < f.screenBytes.size(); ++i) b += (i ? "," : "") + std::to_string(f.screenBytes[i]);
    return std::string("damaged screen data: ") + (form == 'B' ? "block rows" : "run-length block") + " bounds " + b;
  }

  bool FrameExists(int32_t position) const { return index_.Has(position); }

  void Position(const DecodedFrame& f, int32_t target, const char* what) {
    if (FrameExists(target)) return;
    std::string m =
        std::string(what) + " leads to position " + std::to_string(target) + ", where no frame record starts";
    // A target past the point where indexing stopped may be missing just because that part was not
    // read. With a stop at 550, a link to 605 gets this addition and a link to 100 does not.
    if (!index_.stopReason.empty() && target > index_.stopPosition)
      m += " (the file could be read only up to position " + std::to_string(index_.stopPosition) + ")";
    Add(FindingKind::kNoFrameAtPosition, f.position, m);
  }

  void SectionNamed(const DecodedFrame& f, int32_t n, const std::string& what) {
    // A section of the set needs no look at the disk. The range test comes first, so a number
    // outside 0 to 99 goes on to the message about its name.
    if (n >= 0 && n <= 99 && set_.Section(n) != nullptr) return;
    std::error_code ec;
    // The player makes the name from all the digits of the number, so 123
    // looks for NAME.!123 and -1 for NAME.!-1.
    const std::string name = set_.FileNameFor(n);
    const std::string file = std::filesystem::path(name).filename().string();
    if (n < 0 || n > 99) {
      Add(FindingKind::kMissingSection, f.position,
          what + " names section " + std::to_string(n) + ": the player looks for " + file +
              ", a name that a DOS section file cannot have");
      return;
    }
    if (std::filesystem::is_regular_file(name, ec)) return;
    // symlink_status looks at the name itself without following it, so a link whose target is gone
    // is told as "not a regular file" rather than as missing. The overloads taking ec report
    // failure there instead of throwing.
    const bool there = std::filesystem::exists(std::filesystem::symlink_status(name, ec));
    Add(FindingKind::kMissingSection, f.position,
        what + " names " + file + (there ? ", which is not a regular file" : ", which does not exist") +
            ": the player stops there");
  }

  void Frame(const DecodedFrame& f) {
    const FrameRecordView r = f.Record();
    const uint8_t type = r.frameTypeLetter();
    if (f.result.damaged) return;  // told once, where the walk stopped
    // Stored under the frame's position, the same number the hot-key chain uses to name a frame.
    // Damaged frames have returned already and have no entry.
    hotKeys_[f.position] = {r.hotKeyChar(), r.hotKeyScan()};
    if (f.result.cellsDropped > 0)
      Add(FindingKind::kCellsOffScreen, f.position,
          "the screen data places " + std::to_string(f.result.cellsDropped) + " cells outside the 80 x 25 screen");
    // Where play goes next.
    const uint8_t nextFile = r.nextFile();
    const bool menu = HasMenuRecord(type);
    if (nextFile == 0 || menu) {
      // nextPos is a position in this same file, so it is looked up only when nextFile names no
      // other; a negative one is no link.
      if (r.nextPos() >= 0 && nextFile == 0) Position(f, r.nextPos(), "nextPos");
    }
    // kNextFileEnd is not a section number and must not be looked for as a file. Menu frames are
    // left out here because their choices carry targets of their own, checked in Menu.
    if (nextFile != 0 && nextFile != kNextFileEnd && !menu)
      SectionNamed(f, nextFile, "nextFile " + std::to_string(nextFile));
    if (r.prevPos() >= 0) Position(f, r.prevPos(), "prevPos");
    if (f.parts.hasText && r.textLength() > kMaxTextLength)
      Add(FindingKind::kTextTooLong, f.position,
          "the text is " + std::to_string(r.textLength()) + " characters long; the player keeps the first 80");
    if (type == 'S' && r.waitKeyChar() == 0 && r.waitKeyScan() == 0)
      Add(FindingKind::kUnreachableKey, f.position,
          "the 'S' frame waits for no key a viewer can press (character 0, scan code 0): only a hot key, the exit key "
          "or Esc leaves it");
    // Only capital letters are judged; a type byte outside A to Z gives no finding here.
    if (type >= 'A' && type <= 'Z' && std::string_view("TASEOMKHPR").find(static_cast<char>(type)) == std::string_view::npos)
      Add(FindingKind::kUnknownFrameType, f.position,
          std::string("the frame type '") + static_cast<char>(type) +
              "' is none the player knows: it shows the screen and goes straight on (the types are T, A, S, E, O, M, "
              "K, H, P and R)");
    // In a 'P' frame the pace field is read as the number of notes.
    if (type == 'P' && r.pace() > kTuneNotes)
      Add(FindingKind::kTuneTooLong, f.position,
          "the tune has " + std::to_string(r.pace()) + " notes; the player plays the first 65");
    if (menu) Menu(f, type);
  }

  void Menu(const DecodedFrame& f, uint8_t type) {
    const MenuTableView m = f.Menu();
    const int left = m.menuLeft(), right = m.menuRight(), top = m.menuTop(), bottom = m.menuBottom();
    if (type == 'M') {
      // The box's top and bottom lines hold no items: top 5 and bottom 10 leave rows 6 to 9, so 4.
      const int rows = bottom - top - 1;
      if (rows > kMenuChoices)
        Add(FindingKind::kMenuTooManyRows, f.position,
            "the menu has " + std::to_string(rows) + " rows, but 23 choice entries; items past 23 cannot be taken");
      // right - left < 2 means no column is left between the two sides. The narrowest box that
      // passes has one, such as left 10 and right 12.
      if (top < 1 || bottom > 25 || left < 1 || right > 80 || rows < 1 || right - left < 2) {
        // The bar keeps to the rows that have an entry and are on the screen.
        const int barRows = MenuItemCount(static_cast<uint8_t>(top), static_cast<uint8_t>(bottom));
        std::string message = "the menu box " + std::to_string(left) + "," + std::to_string(top) + " to " +
                              std::to_string(right) + "," + std::to_string(bottom) +
                              " does not hold its rows on the screen; ";
        // The first item lies one row below the top line, so with top 25 it would be on row 26,
        // under the screen.
        if (top + 1 > 25)
          message += "the bar is never seen";
        else
          message += "the bar keeps to rows " + std::to_string(top + 1) + " to " + std::to_string(top + barRows) +
                     " (" + std::to_string(barRows) + (barRows == 1 ? " item)" : " items)");
        Add(FindingKind::kMenuOffScreen, f.position, message);
      }
    }
    if (type == 'M') {
      // The default is held against the items the bar can stand on, which may be fewer than the
      // rows of the box.
      const int barRows = MenuItemCount(static_cast<uint8_t>(top), static_cast<uint8_t>(bottom));
      const int first = m.defaultChoice();
      // 0 is no default: the bar starts on item 1, as it should.
      if (first > barRows)
        Add(FindingKind::kUnreachableKey, f.position,
            "the default item " + std::to_string(first) + " is not one of the menu's " + std::to_string(barRows) +
                " items; the bar starts on item 1");
    }
    if (type == 'H') {
      const int items = BarItemCount(m);
      if (items == 0)
        Add(FindingKind::kBarMenuNoItems, f.position,
            "the horizontal menu has no items: the highlight stays on item 1, where Enter carries out whatever entry 1 "
            "holds");
      if (top < 1 || top > 25)
        Add(FindingKind::kMenuOffScreen, f.position,
            "the menu row " + std::to_string(top) + " lies outside the screen; no highlight is seen");
      const ItemPlacesView places = f.ItemPlaces();
      // Stops at kItemPlaces because the frame has no start and width for items beyond it, even if
      // the menu counts more.
      for (int i = 1; i <= items && i <= kItemPlaces; ++i) {
        const int start = places.itemStart(i), width = places.itemWidth(i);
        // The last column is start + width - 1: start 75 with width 6 ends on 80 and fits, while
        // width 7 ends on 81 and is told.
        if (start < 1 || start + width - 1 > 80)
          Add(FindingKind::kMenuOffScreen, f.position,
              "item " + std::to_string(i) + " (column " + std::to_string(start) + ", width " + std::to_string(width) +
                  ") lies outside the screen");
      }
      // Only 20 items have a place on the row.
      for (int i = kItemPlaces + 1; i <= kMenuChoices; ++i)
        if (m.choiceKey(i) != 0)
          Add(FindingKind::kBarEntryUnplaced, f.position,
              "choice " + std::to_string(i) + " has no item place: its key still takes it, but no highlight shows it");
    }
    // A key takes the first entry that holds it; a later entry with the
    // same key is reached only with the bar, and in a key-choice menu never.
    for (int i = 2; i <= kMenuChoices; ++i) {
      const uint8_t key = m.choiceKey(i);
      // Key 0 means the entry has no key, so two such entries do not clash.
      if (key == 0) continue;
      // Searching from 1 finds the entry that takes the key, and the break keeps it to one finding
      // for each later entry. If choices 2, 5 and 7 share a key, 5 and 7 are told, both against 2.
      for (int j = 1; j < i; ++j)
        if (m.choiceKey(j) == key) {
          Add(FindingKind::kUnreachableKey, f.position,
              "choice " + std::to_string(i) + " has the key of choice " + std::to_string(j) +
                  ", which that key always takes" +
                  (type == 'K' ? std::string("; choice ") + std::to_string(i) + " can never be taken"
                               : std::string("; only the bar reaches choice ") + std::to_string(i)));
          break;
        }
    }
    for (int i = 1; i <= kMenuChoices; ++i) {
      if (m.choiceKey(i) == 0) continue;
      // What the target means depends on the action: for 'S' a position in this file, for 'F' a
      // section number.
      const int32_t target = m.choiceTarget(i);
      const std::string what = "choice " + std::to_string(i);
      if (m.choiceAction(i) == 'S') Position(f, target, (what + " ('S')").c_str());
      if (m.choiceAction(i) == 'F') SectionNamed(f, target, what + " ('F')");
    }
  }

  // Follows the chain from the frame at position 0 as the player does, counting its hot keys and
  // keeping the positions of those the player has room for. A next position of 0 or less ends the
  // chain.
  void HotKeyChain(const SectionRef& s) {
    if (!index_.Has(0)) return;
    // The first frame is where the chain starts whether or not it has a hot key; it counts as one
    // only with kind 'N' or 'R'.
    int count = (index_.firstHotKeyKind == 'N' || index_.firstHotKeyKind == 'R') ? 1 : 0;
    std::vector<int32_t> chain;  // the frames of the player's hot-key table, in its order
    if (count > 0) chain.push_back(0);
    std::set<int32_t> seen = {0};
    int32_t pos = index_.NextHotKeyPos(0);
    int32_t from = 0;
    if (s.number != 0 && (count > 0 || pos > 0)) {
      // The player takes its hot keys from the first file it plays, which is
      // NAME.!00 unless the viewer names another.
      Add(FindingKind::kHotKeyOutsideFirstFile, 0,
          "this file has hot keys, but the player takes hot keys only from the file it starts with (normally section "
          "00): they do nothing here");
    }
    while (pos > 0) {
      // insert gives false for a position already passed; without this test a chain that loops
      // would never end. For 0, 110, 220, 110 the finding is placed at 220, the frame whose link
      // goes back, and names 110.
      if (!seen.insert(pos).second) {
        Add(FindingKind::kHotKeyChainLoop, from,
            "the hot-key chain comes back to position " + std::to_string(pos) +
                ", which it passed already; the player stops reading the chain there");
        return;
      }
      if (!index_.Has(pos)) {
        Add(FindingKind::kNoFrameAtPosition, from,
            "nextHotKeyPos leads to position " + std::to_string(pos) + ", where no frame record starts");
        return;
      }
      // count goes on past the limit while the list stops at it: with 23 hot keys the message can
      // say 23, yet only the 20 the player keeps are compared with each other.
      ++count;
      if (chain.size() < static_cast<size_t>(kMaxHotKeys)) chain.push_back(pos);
      from = pos;
      pos = index_.NextHotKeyPos(pos);
    }
    // Keys in other section files do nothing when play starts from 00, so a clash among them is
    // not worth telling.
    if (s.number == 0) SameHotKeys(chain);
    if (count > kMaxHotKeys)
      Add(FindingKind::kTooManyHotKeys, 0,
          "the hot-key chain holds " + std::to_string(count) +
              " hot keys; the player keeps the first 20 and stops reading at the 21st");
  }

  // The player takes the first frame of its chain whose hot key matches
  // the key pressed: a later frame on the same key is never reached by it.
  void SameHotKeys(const std::vector<int32_t>& chain) {
    for (size_t i = 1; i < chain.size(); ++i) {
      const auto later = hotKeys_.find(chain[i]);
      // A frame the chain reaches may have no stored key, if the walk stopped before it or at it.
      if (later == hotKeys_.end()) continue;
      for (size_t j = 0; j < i; ++j) {
        const auto earlier = hotKeys_.find(chain[j]);
        if (earlier == hotKeys_.end() || !SameHotKey(earlier->second, later->second)) continue;
        Add(FindingKind::kUnreachableKey, chain[i],
            "the hot key " + HotKeyName(later->second) + " is also the hot key of the frame at " +
                std::to_string(chain[j]) +
                ", which comes first in the hot-key chain and always takes it: this frame is never reached by it");
        // The earliest frame with the key is the one that takes it, so further matches would add
        // nothing.
        break;
      }
    }
  }

  // A hot key is named by what the player compares: its character, or its
  // scan code where the character is 0.
  static std::string HotKeyName(pc::KeyStroke k) {
    return KeyName(k.ch != 0 ? pc::KeyStroke{k.ch, 0} : pc::KeyStroke{0, k.scan});
  }
  // The scan code counts only when both characters are 0. Character 'a' with scan 30 equals 'a'
  // with scan 0, but two keys with character 0 and scans 59 and 60 differ.
  static bool SameHotKey(pc::KeyStroke a, pc::KeyStroke b) { return a.ch == b.ch && (a.ch != 0 || a.scan == b.scan); }

  const SetFiles& set_;
  std::vector<Finding>& out_;
  std::map<int32_t, pc::KeyStroke> hotKeys_;  // of every frame of the file, by position
  // Points into set_.sections and owns nothing; null until Run takes up its first file.
  const SectionRef* file_ = nullptr;
  SectionIndex index_;
  size_t frames_ = 0;
};

}  // namespace

// Judges by size alone, without opening the file. "" means one whole record fits: 55 bytes pass,
// 54 do not.
std::string NoFirstFrame(int64_t sizeBytes) {
  using runfile::kFrameRecordSize;
  if (sizeBytes == 0)
    return "the file is empty: the player reads its first frame from nothing and stops with its \"may be corrupted\" "
           "box";
  if (sizeBytes < kFrameRecordSize)
    return "the file holds " + std::to_string(sizeBytes) + (sizeBytes == 1 ? " byte" : " bytes") +
           ", less than the 55 of one frame record: the player reads its first frame past the end of the file and "
           "stops with its "
           "\"may be corrupted\" box";
  return "";
}

std::string Finding::Text() const { return file + " @ " + std::to_string(position) + ": " + message; }

// Old findings are cleared first. When a file cannot be read the result is false, but findings and
// frames still hold what was gathered up to there.
bool CheckSet(const SetFiles& set, std::vector<Finding>& findings, size_t& frames, std::string& error) {
  findings.clear();
  Checker checker(set, findings);
  const bool read = checker.Run(error);
  frames = checker.frames();
  return read;
}

// There is no error to hand back here, so a failure to read becomes a finding at position 0 under
// the set's base name. An empty list therefore means every file was read and nothing was found.
std::vector<Finding> CheckRuntimeSet(const RuntimeSet& set) {
  std::vector<Finding> out;
  size_t frames = 0;
  std::string error;
  if (!CheckSet(FilesOf(set), out, frames, error)) out.push_back({FindingKind::kTruncatedFrame, set.base, 0, error});
  return out;
}

int CommandCheck(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
    err << "Usage: loomer check NAME|SOURCE.toml\n";
    return 2;
  }
  SetFiles set;
  std::string error;
  // A source is built (its errors are the build's) into a private folder,
  // frame by frame, and what it builds is checked there.
  std::unique_ptr<PrivateFolder> folder;
  // folder stays null for a named set, which later tells whether paths need shortening. It is
  // declared outside this block because the built files are still read by CheckSet below.
  if (IsSourceName(args[0])) {
    BuildResult built;
    folder = std::make_unique<PrivateFolder>();
    // Any code but 0 ends the command at once and becomes its exit code.
    if (const int code = StreamSourceBuild(args[0], nullptr, built, *folder, set, err, "check")) return code;
  } else if (!FindRuntimeSet(args[0], set, error)) {
    err << "loomer check: " << error << "\n";
    return 2;
  }
  std::vector<Finding> findings;
  size_t frames = 0;
  if (!CheckSet(set, findings, frames, error)) {
    err << "loomer check: " << error << "\n";
    return 2;
  }
  for (const Finding& f : findings) {
    std::string line = f.Text();
    // rfind with position 0 tests only the start of the line. With the folder /tmp/x,
    // "/tmp/x/DEMO.!00 @ 0: ..." is shown as "DEMO.!00 @ 0: ..."; the + 1 drops the slash.
    if (folder && line.rfind(folder->Path() + "/", 0) == 0) line = line.substr(folder->Path().size() + 1);
    out << line << "\n";
  }
  out << set.sections.size() << (set.sections.size() == 1 ? " section file, " : " section files, ") << frames
      << (frames == 1 ? " frame: " : " frames: ")
      << (findings.empty()
              ? std::string("no problems found")
              : std::to_string(findings.size()) + (findings.size() == 1 ? " problem found" : " problems found"))
      << "\n";
  return findings.empty() ? 0 : 1;
}

}  // namespace loomer
