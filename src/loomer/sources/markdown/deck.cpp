/*
 * Turns the text of a Markdown deck into the frames of a Deck, each a 4000-byte screen of
 * character and attribute pairs. DeckReader::Run goes through it once in a fixed order: front
 * matter, theme, names, then a cmark tree that CutSlides cuts into slides. Each slide is laid out,
 * paged by Paginate and drawn step by step by Compose from within FramesOf, which appends to
 * deck.frames. What depends on later slides (page totals, menu targets, the contents) is kept as
 * frame indexes and labels until Finish resolves it. A fault thrown as DeckFault on the way
 * unwinds to ReadDeck, which hands back its place and message.
 */
#include "loomer/sources/markdown/deck.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "loomer/model/names.h"
#include "loomer/sources/markdown/layout.h"
#include "loomer/sources/markdown/text.h"
#include "pc/cp437.h"
#include "pc/host_files.h"

namespace loomer::markdown {
namespace {

namespace fs = std::filesystem;

// cmark_parser_finish returns the tree but leaves the parser allocated, so the parser needs an
// owner of its own.
struct ParserDeleter {
  void operator()(cmark_parser* p) const { cmark_parser_free(p); }
};
// Freeing the root frees the whole tree under it, so node pointers taken from the tree are good
// only while the root's owner lives.
struct NodeDeleter {
  void operator()(cmark_node* n) const { cmark_node_free(n); }
};

// The extensions have to be registered before they can be found by name. One that is not found is
// passed over, and its syntax is then read as plain Markdown.
std::unique_ptr<cmark_node, NodeDeleter> Parse(const std::string& text) {
  cmark_gfm_core_extensions_ensure_registered();
  std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
  for (const char* name : {"table", "strikethrough", "tasklist"})
    if (cmark_syntax_extension* e = cmark_find_syntax_extension(name))
      cmark_parser_attach_syntax_extension(parser.get(), e);
  cmark_parser_feed(parser.get(), text.data(), text.size());
  return std::unique_ptr<cmark_node, NodeDeleter>(cmark_parser_finish(parser.get()));
}

// Looks at HTML blocks alone and wants the whole comment to equal the word, so a comment inside a
// paragraph does not count.
bool HasComment(cmark_node* n, const std::string& word) {
  if (cmark_node_get_type(n) != CMARK_NODE_HTML_BLOCK) return false;
  for (const std::string& c : CommentsOf(cmark_node_get_literal(n)))
    if (c == word) return true;
  return false;
}

// The block pointers are borrowed from the cmark tree. `at` is the place of the slide's first
// block; a slide left empty after a cut keeps the place of the block that cut it.
struct SlideBlocks {
  std::vector<cmark_node*> blocks;
  Place at;
};

// The deck's blocks cut into slides as its dialect says.
std::vector<SlideBlocks> CutSlides(cmark_node* root, const FrontMatter& fm, const SourceLines& lines) {
  // Only the root's direct children are gathered, so a break or heading nested in a quote or a
  // list does not cut a slide.
  std::vector<cmark_node*> all;
  for (cmark_node* n = cmark_node_first_child(root); n != nullptr; n = cmark_node_next(n)) all.push_back(n);
  bool endSlide = false;
  bool breaks = false;
  // Markdown headings go from 1 to 6, so 7 lets the first heading seen become the smallest. Levels
  // 2, 1, 1, 3 give smallest 2 with one heading, then 1 with the count restarted, and end at level
  // 1 with two headings.
  int smallestHeading = 7;
  int headingsAtSmallest = 0;
  for (cmark_node* n : all) {
    endSlide = endSlide || HasComment(n, "end_slide");
    breaks = breaks || cmark_node_get_type(n) == CMARK_NODE_THEMATIC_BREAK;
    if (cmark_node_get_type(n) == CMARK_NODE_HEADING) {
      const int level = cmark_node_get_heading_level(n);
      if (level < smallestHeading) {
        smallestHeading = level;
        headingsAtSmallest = 0;
      }
      if (level == smallestHeading) ++headingsAtSmallest;
    }
  }
  // A deck with neither breaks nor end_slide comments is cut at its
  // biggest headings, when it has more than one.
  int level = fm.slideLevel.value_or(0);
  if (!fm.slideLevel && !endSlide && !breaks && headingsAtSmallest > 1) level = smallestHeading;
  std::vector<SlideBlocks> slides(1);
  // Counts blocks other than HTML. A heading that follows nothing but comments therefore stays on
  // the same slide as those comments instead of leaving them on a slide of their own.
  auto contentBlocks = [](const SlideBlocks& s) {
    int n = 0;
    for (cmark_node* b : s.blocks) n += cmark_node_get_type(b) != CMARK_NODE_HTML_BLOCK;
    return n;
  };
  for (cmark_node* n : all) {
    const cmark_node_type type = cmark_node_get_type(n);
    // One end_slide comment anywhere changes the meaning of breaks: they no longer cut and stay in
    // the slide as content. The block that cuts is itself dropped.
    if (endSlide ? HasComment(n, "end_slide") : type == CMARK_NODE_THEMATIC_BREAK) {
      slides.push_back({});
      slides.back().at = PlaceOf(n, lines);
      continue;
    }
    if (level > 0 && type == CMARK_NODE_HEADING && cmark_node_get_heading_level(n) <= level &&
        contentBlocks(slides.back()) > 0) {
      slides.push_back({});
    }
    if (slides.back().blocks.empty()) slides.back().at = PlaceOf(n, lines);
    slides.back().blocks.push_back(n);
  }
  // Slides without blocks, as between two breaks in a row, are still in the list; the caller has
  // to pass over them.
  return slides;
}

// Labels: the slide's anchor in letters, digits and '-', once each.
class Labels {
 public:
  // Characters outside the kept set are dropped, capitals included, not replaced. The cut to 40
  // comes before the number is added, so a label can be a little longer: three wishes for "intro"
  // give "intro", "intro-2" and "intro-3". The fallback is used as given.
  std::string Make(const std::string& wish, const std::string& fallback) {
    std::string l;
    for (char ch : wish)
      if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_') l += ch;
    while (!l.empty() && l.front() == '-') l.erase(l.begin());
    if (l.size() > 40) l.resize(40);
    if (l.empty()) l = fallback;
    std::string out = l;
    for (int n = 2; used_.count(out) != 0; ++n) out = l + "-" + std::to_string(n);
    used_.insert(out);
    return out;
  }

 private:
  // Labels that TitleFrame and ContentsFrame set without asking Make. Holding them here turns a
  // slide whose anchor is "contents" into "contents-2" instead of a second frame of the same
  // label.
  std::set<std::string> used_ = {"title", "contents", "contents-esc"};
};

// One screen of a slide.
struct Page {
  // 0-based rows of the slide's body, with `end` one past the last.
  int start = 0, end = 0;  // body rows shown
  bool continued = false;
};

// What the end of the deck needs of a slide laid out.
struct SlideInfo {
  Place at;
  std::string title;  // code page 437
  int titleLevel = 0;
  std::string label;
  // An index into the deck's frames, not a pointer, because the vector moves its elements as it
  // grows.
  size_t lastFrame = 0;
};

// A menu's frame, its slide and its items' anchors, resolved at the end.
struct PendingMenu {
  // An item may lead to a slide further on that has no label yet, so the anchors wait here with
  // their places for the fault message.
  size_t frame = 0;
  int slide = 0;
  std::vector<std::pair<std::string, Place>> targets;
};

// A theme file's text: a regular file of at most a megabyte.
bool ReadThemeFile(const std::string& path, std::string& text, std::string& error) {
  std::string reason;
  int err = 0;
  const int fd = pc::OpenRegularFile(path, O_RDONLY, reason, err);
  if (fd < 0) {
    error = "cannot read it: " + reason;
    return false;
  }
  text.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is made before close, which may change errno.
      error = std::string("cannot read it: ") + std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    // Tested after each read, so the text outgrows the limit by at most one buffer. Exactly
    // 1048576 bytes still pass.
    if (text.size() > (1u << 20)) {
      error = "it is larger than a theme can be (a megabyte)";
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

std::string Utf8(const std::string& cp437) { return pc::Cp437StringToUtf8(cp437); }

// A cell is two bytes, the character and then its attribute.
void Fill(std::array<uint8_t, 4000>& s, uint8_t attr) {
  for (size_t i = 0; i < s.size(); i += 2) {
    s[i] = ' ';
    s[i + 1] = attr;
  }
}
// Column and row count from 1. Cells off the screen are skipped, so long text is clipped and does
// not wrap. On 80 columns, column 3 of row 2 is at byte (80 + 2) * 2 = 164.
void PutText(std::array<uint8_t, 4000>& s, int col, int row, const std::string& cp437, uint8_t attr) {
  for (size_t i = 0; i < cp437.size(); ++i) {
    const int c = col + static_cast<int>(i);
    if (c < 1 || c > kColumns || row < 1 || row > kRows) continue;
    const size_t o = static_cast<size_t>((row - 1) * kColumns + c - 1) * 2;
    s[o] = static_cast<uint8_t>(cp437[i]);
    s[o + 1] = attr;
  }
}

// Keeps references to the text, the path and the deck, so the caller's objects must outlive the
// reader. The deck is filled as reading goes on and is incomplete if a fault stops it.
class DeckReader {
 public:
  DeckReader(const std::string& text, const std::string& path, Deck& deck)
      : text_(text), path_(path), deck_(deck), lines_(text) {}

  void Run() {
    const Note problem = TextProblem(text_);
    if (problem.at.line != 0) FailAt(problem.at, problem.message);
    Note fmError;
    if (!ReadFrontMatter(text_, fm_, fmError)) FailAt(fmError.at, fmError.message);
    for (const Note& w : fm_.warnings) deck_.warnings.push_back(w);
    ChooseTheme();
    // The converter needs the theme's choice about nearest characters, so the theme comes first;
    // Names converts the title, so it comes after. The object is local to Run, and pc_ points to
    // something only until Run returns.
    PcText pc(lines_, deck_.theme.nearestCharacters, deck_.warnings);
    pc_ = &pc;
    Names();
    // The Markdown after the front matter, its lines where they were.
    std::string body = text_;
    if (fm_.present) {
      size_t pos = 0;
      for (int line = 1; line <= fm_.endLine && pos < body.size(); ++line) {
        const size_t e = body.find('\n', pos);
        const size_t stop = e == std::string::npos ? body.size() : e;
        body.replace(pos, stop - pos, "");
        pos = body.find('\n', pos);
        if (pos == std::string::npos) break;
        ++pos;
      }
    }
    // The slides cut below point into this tree, so root has to stay alive until the loop over
    // them is done.
    auto root = Parse(body);
    std::vector<SlideBlocks> cut = CutSlides(root.get(), fm_, lines_);
    LayoutContext context{deck_.theme, lines_, pc, deck_.warnings,
                          fs::path(path_).parent_path().string(), deck_.inputs};
    // Added before any slide, so it is the first frame. It is in neither slides_ nor numbered_,
    // and so gets no page number.
    if (!fm_.title.empty()) TitleFrame();
    // Each slide is laid out, cut into screens and made into frames before
    // the next: only what the deck's end needs is kept of it.
    int count = 0;
    deck_.frames.reserve(cut.size() + 2);
    for (const SlideBlocks& s : cut) {
      if (s.blocks.empty()) continue;
      // Counts slides that have blocks, also those the layout then leaves out, and stops before
      // laying out the one too many.
      if (++count > kMostSlides)
        FailAt(s.at, "a deck holds at most " + std::to_string(kMostSlides) + " slides; this is slide " +
                         std::to_string(count) + " (split the talk into decks)");
      SlideDraft d = LayOutSlide(s.blocks, s.at, context);
      // A slide left out here registers no anchors, so a menu item leading to one of its headings
      // fails in Finish.
      if (d.skip || d.empty) continue;
      SlideInfo info;
      info.at = d.at;
      info.title = d.title;
      info.titleLevel = d.titleLevel;
      info.label = labels_.Make(d.anchors.empty() ? "" : d.anchors[0], "slide-" + std::to_string(slides_.size() + 1));
      // Each heading's anchor leads to the start of its slide. emplace keeps the first owner when
      // an anchor comes up again on a later slide.
      for (const std::string& a : d.anchors) anchors_.emplace(a, info.label);
      // Must run before the push_back: FramesOf takes slides_.size() as the index of the slide at
      // hand, and fills in info.lastFrame.
      FramesOf(d, Paginate(d), info);
      slides_.push_back(std::move(info));
    }
    if (slides_.empty() && fm_.title.empty())
      FailAt({std::max(1, fm_.endLine + (fm_.present ? 1 : 0)), 1},
             "the deck has no slides: write Markdown after the front matter, slides cut by --- lines");
    Finish();
  }

 private:
  // A built-in name wins over a file. Otherwise the name must end in .toml and is looked up from
  // the deck's folder: for talks/a.md, "../t.toml" becomes "t.toml". An absolute path replaces the
  // folder.
  void ChooseTheme() {
    const std::string name = fm_.theme.value_or("classic");
    if (BuiltInThemeText(name)) {
      std::string error;
      if (!BuiltInTheme(name, deck_.theme, error)) FailAt(fm_.themeAt, error);
      return;
    }
    if (fs::path(name).extension() != ".toml")
      FailAt(fm_.themeAt, "unknown theme \"" + name + "\"" + DidYouMean(name, BuiltInThemeNames()) +
                              ": the built-in themes are classic, mono and bright, or name a theme file (.toml)");
    const std::string file = (fs::path(path_).parent_path() / name).lexically_normal().string();
    std::string themeText, error;
    // Listed before it is read, so the path is among the inputs even when reading it fails.
    deck_.inputs.push_back(file);
    if (!ReadThemeFile(file, themeText, error)) FailAt(fm_.themeAt, "the theme " + name + ": " + error);
    ThemeError te;
    if (!ReadTheme(themeText, deck_.theme, te))
      FailAt(fm_.themeAt, "the theme " + file + ":" + std::to_string(te.line) + ":" + std::to_string(te.column) +
                              ": " + te.message);
  }

  // A name given in the front matter is refused when it does not fit, while one taken from the
  // file name is bent until it does: "my talk.v2.md" becomes MY_TALK_V2, before any cut to length.
  // Each byte of a non-ASCII character turns into its own '_'.
  void Names() {
    if (fm_.name) {
      std::string bytes, error;
      if (!NameBytes(*fm_.name, bytes, error)) FailAt(fm_.nameAt, error);
      if (const std::string why = PresentationNameProblem(bytes); !why.empty()) FailAt(fm_.nameAt, why);
      deck_.name = *fm_.name;
    } else {
      std::string stem = fs::path(path_).stem().string();
      std::string name;
      for (char ch : stem) {
        // isalnum and toupper are undefined for negative values, which a plain char above 0x7F can
        // be.
        const unsigned char c = static_cast<unsigned char>(ch);
        name += (std::isalnum(c) != 0 || ch == '-' || ch == '_') && c < 0x80 ? static_cast<char>(std::toupper(c)) : '_';
      }
      if (name.empty()) name = "DECK";
      if (name.size() > kLongestPresentationName) name.resize(kLongestPresentationName);
      deck_.name = name;
    }
    // The default stays in `out` when no key is given. A given key is only checked by parsing; it
    // is stored as written.
    auto key = [&](const std::optional<std::string>& given, Place at, std::string& out) {
      if (!given) return;
      const std::optional<pc::KeyStroke> k = ParseKey(*given);
      if (!k) FailAt(at, "unknown key name \"" + *given + "\" (F1..F12, Esc, a letter ...)");
      out = *given;
    };
    key(fm_.exitKey, fm_.exitKeyAt, deck_.exitKey);
    key(fm_.contentsKey, fm_.contentsKeyAt, deck_.contentsKey);
    // Compared after both are settled, so a given key can also clash with the other's default: an
    // exit key of F2 alone meets the default contents key, and the fault is then told at the exit
    // key.
    if (pc::SameIgnoringAsciiCase(deck_.exitKey, deck_.contentsKey))
      FailAt(fm_.contentsKey ? fm_.contentsKeyAt : fm_.exitKeyAt,
             "the contents key and the exit key are the same key");
    titlePc_ = fm_.title.empty() ? "" : pc_->Convert(fm_.title, fm_.titleAt);
  }

  // The screens of a slide: rows of its body, cut at blocks where it can be.
  std::vector<Page> Paginate(const SlideDraft& d) {
    const Theme& t = deck_.theme;
    std::vector<Page> pages;
    // Becomes one more than the last row that has a cell with a step of 0 or more. Rows below it
    // do not count towards the height.
    int used = 0;
    for (int y = 0; y < static_cast<int>(d.body.size()); ++y)
      for (const Cell& c : d.body[y])
        if (c.step >= 0) used = y + 1;
    if (d.wholeScreenArt) return {{0, 0, false}};
    const int height = BodyHeight(t, static_cast<int>(d.header.size()));
    if (used <= height) return {{0, used, false}};
    if (!t.splitOverflow)
      FailAt(d.at, "the slide is " + std::to_string(used) + " rows tall; the screen holds " + std::to_string(height) +
                       " (the theme says overflow = \"error\": shorten it, or cut it with ---)");
    // Each page takes as many rows as fit, then backs up to the last break if that leaves it more
    // than a third full. With a height of 18 and breaks at 5 and 14 the first page ends at 14;
    // with only the break at 5, which is not above 6, it ends at 18, inside a block.
    int start = 0;
    while (start < used) {
      int end = std::min(used, start + height);
      if (end < used) {
        int best = -1;
        for (int b : d.breaks)
          if (b > start && b <= start + height) best = std::max(best, b);
        if (best > start + height / 3) end = best;
      }
      // A menu belongs to one frame, so its rows may not straddle a cut: rows 15 to 20 with a page
      // ending at 18 fail.
      if (d.menu && d.menu->top < end && d.menu->bottom >= end)
        FailAt(d.at, "the slide's menu does not fit on one screen: cut the slide before it");
      pages.push_back({start, end, !pages.empty()});
      // Blank rows after the cut are then skipped and belong to no page, so the next screen starts
      // with something to see.
      start = end;
      while (start < used && RowBlank(d.body[start])) ++start;
    }
    deck_.warnings.push_back({d.at, "the slide" + (d.titleUtf8.empty() ? std::string() : " \"" + d.titleUtf8 + "\"") +
                                        " is too tall for the screen: split into " + std::to_string(pages.size()) +
                                        " screens, marked (continued)"});
    return pages;
  }
  // A space counts as blank whatever its attribute.
  static bool RowBlank(const Row& r) {
    for (const Cell& c : r)
      if (c.step >= 0 && c.ch != ' ') return false;
    return true;
  }

  // The screen of a page with the cells of steps up to maxStep.
  std::array<uint8_t, 4000> Compose(const SlideDraft& d, const Page& p, int maxStep) const {
    // Whole-screen art is copied as it is; the page and maxStep have no effect on it.
    std::array<uint8_t, 4000> s{};
    if (d.wholeScreenArt) {
      std::copy(d.art.begin(), d.art.end(), s.begin());
      return s;
    }
    const Theme& t = deck_.theme;
    Fill(s, t.Attr(Element::kBackground));
    const std::vector<Row>& header = p.continued ? d.headerContinued : d.header;
    // A negative step marks a cell with nothing in it, which leaves the background showing. A body
    // cell of a later step is passed over the same way, and so keeps its room on the screen until
    // its step comes. Header cells are drawn whatever their step.
    auto put = [&](int row, const Row& r, bool always) {
      if (row < 1 || row > kRows) return;
      for (int x = 0; x < kColumns; ++x) {
        const Cell& c = r[x];
        if (c.step < 0 || (!always && c.step > maxStep)) continue;
        const size_t o = static_cast<size_t>((row - 1) * kColumns + x) * 2;
        s[o] = c.ch;
        s[o + 1] = c.attr;
      }
    };
    for (size_t i = 0; i < header.size(); ++i) put(t.marginTop + 1 + static_cast<int>(i), header[i], true);
    const int top = BodyTop(t, static_cast<int>(header.size()));
    // Rows are placed relative to the page, so body row 14 of a page starting at 14 lands on the
    // first body row of the screen.
    for (int y = p.start; y < p.end; ++y) put(top + 1 + (y - p.start), d.body[y], false);
    return s;
  }

  // Makes one or more frames for each page, since the last step of a page gets a frame in every
  // case. That is why frames.back() after the step loop is a frame of this page.
  void FramesOf(const SlideDraft& d, const std::vector<Page>& pages, SlideInfo& info) {
    const Theme& t = deck_.theme;
    for (const Page& p : pages) {
      const int page = ++pageCount_;
      // Gathers the distinct steps seen on this page alone. Comparing with the last one only keeps
      // the list short; sorting and unique do the real work, so 0, 1, 0, 1 becomes 0, 1. A page
      // with no cells, such as art, gets step 0 and so one frame.
      std::vector<int> steps;
      for (int y = p.start; y < p.end; ++y)
        for (const Cell& c : d.body[y])
          if (c.step >= 0 && (steps.empty() || steps.back() != c.step)) steps.push_back(c.step);
      std::sort(steps.begin(), steps.end());
      steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
      if (steps.empty()) steps.push_back(0);
      const int last = steps.back();
      // The max lets a menu on row 0 count on a page with no rows.
      const bool menuHere = d.menu && d.menu->top >= p.start && d.menu->bottom < std::max(p.end, 1);
      bool first = true;
      int stepNumber = 1;
      // Appends a frame and returns a reference that holds only until the next call, as the vector
      // may move. Whatever a frame needs must be set before another is made. The first frame of a
      // page stores a full screen and carries the effect; the rest are marked as changes to the
      // one before.
      auto frame = [&](int maxStep) -> DeckFrame& {
        DeckFrame f;
        // Step numbers start again on each page and Make settles the repeats: the second frame of
        // "intro" is "intro-step2", and that of its continued page "intro-step2-2".
        f.label = first ? (p.continued ? labels_.Make(info.label + "-more", "more") : info.label)
                        : labels_.Make(info.label + "-step" + std::to_string(++stepNumber), "step");
        // The size before the push_back is the index this frame is about to get. The page total is
        // unknown here, so the title waits for Finish.
        numbered_.emplace_back(deck_.frames.size(), page);
        f.footer = t.footer && !d.wholeScreenArt;
        f.screen = Compose(d, p, maxStep);
        f.origin = d.at;
        f.hasArt = d.hasArt;
        if (first) {
          f.effect = d.effect.empty() ? t.effect : d.effect;
          // "none" lets a slide switch off the theme's effect; in the frame, no effect is an empty
          // string.
          if (f.effect == "none") f.effect.clear();
          f.effectSpeed = d.effectSpeed >= 0 ? d.effectSpeed : t.effectSpeed;
          if (!p.continued) f.notes = d.notes;
        } else {
          f.basePrevious = true;
        }
        first = false;
        deck_.frames.push_back(std::move(f));
        return deck_.frames.back();
      };
      for (int s : steps) {
        auto typed = d.typed.find(s);
        if (typed != d.typed.end()) {
          // The screen stops one step short, so the text is not on it yet and can be typed in at
          // the cursor. Later steps include the text when composed; when there is none, the extra
          // frame(s) shows it finished and waits for a key.
          DeckFrame& f = frame(s - 1);
          f.type = 'T';
          f.wait = 0;
          f.typed = typed->second.text;
          f.typedAttr = typed->second.attr;
          f.typingSpeed = typed->second.speed;
          f.cursorColumn = typed->second.column + 1;
          f.cursorRow = BodyTop(t, static_cast<int>(d.header.size())) + 1 + (typed->second.row - p.start);
          if (s == last) frame(s);
          continue;
        }
        const StepEnd end = s < static_cast<int>(d.steps.size()) ? d.steps[s] : StepEnd{};
        // A step without an end of its own gets no frame. Its cells appear with the next step that
        // has one, since Compose draws all steps up to maxStep.
        if (s != last && end.kind == StepEnd::kNone) continue;
        DeckFrame& f = frame(s);
        if (end.kind == StepEnd::kTimed) {
          f.type = 'T';
          f.wait = end.seconds;
        }
      }
      // The menu goes on the page's last frame, where all steps are shown, and its type replaces
      // the one the step set.
      if (menuHere) {
        DeckFrame& f = deck_.frames.back();
        f.type = 'M';
        DeckFrame::Menu m;
        // Turns body rows into 1-based screen rows. With BodyTop 3, row 2 of a page starting at 0
        // and row 16 of one starting at 14 both land on row 6.
        const int top = BodyTop(t, static_cast<int>(d.header.size())) + 1 - p.start;
        m.left = d.menu->left + 1;
        m.right = d.menu->right + 1;
        m.top = top + d.menu->top;
        m.bottom = top + d.menu->bottom;
        m.highlight = t.Attr(Element::kMenuHighlight);
        f.menu = m;
        menus_.push_back({deck_.frames.size() - 1, static_cast<int>(slides_.size()), d.menu->targets});
      }
      // Overwritten by each page, so it ends as the last frame of the slide's last page.
      info.lastFrame = deck_.frames.size() - 1;
    }
  }

  // What needs the whole deck: page numbers, menus' targets and where their
  // branches end, the contents.
  void Finish() {
    for (const auto& [index, page] : numbered_)
      deck_.frames[index].title = std::to_string(page) + " / " + std::to_string(pageCount_);
    std::map<std::string, int> slideOfLabel;
    for (size_t i = 0; i < slides_.size(); ++i) slideOfLabel[slides_[i].label] = static_cast<int>(i);
    for (const PendingMenu& pm : menus_) {
      // menus_ gets an entry only after the frame's menu is set, so it holds a value here.
      DeckFrame::Menu& m = *deck_.frames[pm.frame].menu;
      for (const auto& [anchor, at] : pm.targets) {
        auto it = anchors_.find(anchor);
        if (it == anchors_.end()) {
          std::vector<std::string> known;
          for (const auto& [a, l] : anchors_) known.push_back(a);
          FailAt(at, "no heading of the deck has the anchor #" + anchor + DidYouMean(anchor, known));
        }
        m.targets.push_back(it->second);
      }
      // A branch ends before the next slide one of the items leads to, and
      // so comes back to the menu.
      for (const std::string& target : m.targets) {
        // For a menu on slide 2 with items leading to 3, 5 and 7, slides 4 and 6 get a stop. Slide
        // 3 gives none, because the slide before it is the menu's own, and neither does an item
        // leading backwards.
        const int ts = slideOfLabel[target];
        if (ts - 1 > pm.slide) deck_.frames[slides_[ts - 1].lastFrame].stop = true;
      }
    }
    deck_.title = !fm_.title.empty() ? Utf8(titlePc_) : !slides_.empty() ? Utf8(slides_[0].title) : deck_.name;
    // The front matter's choice wins; without one, two titled slides are enough for a contents.
    if (fm_.contents.value_or(ContentsWanted()) && !slides_.empty()) {
      // The contents frames are appended behind the last slide, which would otherwise run on into
      // them.
      deck_.frames[slides_.back().lastFrame].stop = true;
      ContentsFrame();
    }
    if (!deck_.frames.empty() && !deck_.frames.back().menu) deck_.frames.back().stop = false;
  }

  bool ContentsWanted() const {
    int titled = 0;
    for (const SlideInfo& d : slides_) titled += !d.title.empty();
    return titled >= 2;
  }

  void TitleFrame() {
    const Theme& t = deck_.theme;
    DeckFrame f;
    f.label = "title";
    f.origin = fm_.titleAt;
    f.effect = t.effect == "none" ? "" : t.effect;
    f.effectSpeed = t.effectSpeed;
    Fill(f.screen, t.Attr(Element::kBackground));
    const std::string sub = fm_.subtitle.empty() ? "" : pc_->Convert(fm_.subtitle, fm_.titleAt);
    if (titlePc_.size() > 72) FailAt(fm_.titleAt, "the title is " + std::to_string(titlePc_.size()) +
                                                       " characters wide; the title slide holds 72");
    // The 6 leaves a border and two spaces on either side. A subtitle counts for at most 72, which
    // makes the box 78 wide with its borders in columns 2 and 79; the longest line allowed, 76,
    // just fills columns 3 to 78.
    const int inner = static_cast<int>(std::max(titlePc_.size(), std::min<size_t>(sub.size(), 72))) + 6;
    const int left = (kColumns - inner) / 2;
    const uint8_t border = t.Attr(Element::kRule);
    // The title's box is always of double lines.
    const uint8_t tl = 0xC9, tr = 0xBB, bl = 0xC8, br = 0xBC, h = 0xCD, v = 0xBA;
    // The title is on row 9 and a subtitle on row 11, so the box ends two rows below whichever
    // comes last.
    const int top = 7, bottom = sub.empty() ? 11 : 13;
    for (int x = left; x < left + inner; ++x) {
      PutText(f.screen, x + 1, top, std::string(1, static_cast<char>(h)), border);
      PutText(f.screen, x + 1, bottom, std::string(1, static_cast<char>(h)), border);
    }
    for (int y = top; y <= bottom; ++y) {
      PutText(f.screen, left + 1, y, std::string(1, static_cast<char>(y == top ? tl : y == bottom ? bl : v)), border);
      PutText(f.screen, left + inner, y, std::string(1, static_cast<char>(y == top ? tr : y == bottom ? br : v)),
              border);
    }
    auto centred = [&](int row, const std::string& s, Element e) {
      if (s.size() > 76)
        FailAt(fm_.titleAt, "a line of the title slide is " + std::to_string(s.size()) +
                                " characters wide; the screen holds 76 (\"" + Utf8(s.substr(0, 20)) + "...\")");
      PutText(f.screen, (kColumns - static_cast<int>(s.size())) / 2 + 1, row, s, t.Attr(e));
    };
    centred(9, titlePc_, Element::kTitle);
    if (!sub.empty()) centred(11, sub, Element::kSubtitle);
    int row = bottom + 3;
    // The row moves on only for a line that is drawn, so empty fields leave no gap.
    for (const std::string* s : {&fm_.author, &fm_.date, &fm_.event, &fm_.location})
      if (!s->empty()) centred(row++, pc_->Convert(*s, fm_.titleAt), Element::kByline);
    deck_.frames.push_back(std::move(f));
  }

  // Needs a slide in slides_ and labels that are final, so Finish calls it at its end. Its targets
  // are labels already and need no lookup through the anchors.
  void ContentsFrame() {
    const Theme& t = deck_.theme;
    DeckFrame f;
    f.label = "contents";
    f.type = 'M';
    f.hotkey = deck_.contentsKey;
    f.footer = t.footer;
    f.title = "contents";
    f.origin = slides_.front().at;
    f.effect = t.effect == "none" ? "" : t.effect;
    f.effectSpeed = t.effectSpeed;
    Fill(f.screen, t.Attr(Element::kBackground));
    // The title bar.
    const std::string heading = "Contents";
    const int barRow = t.marginTop + 1;
    if (t.titleStyle == "bar") {
      PutText(f.screen, 1, barRow, std::string(kColumns, ' '), t.Attr(Element::kTitleBar));
      PutText(f.screen, (kColumns - static_cast<int>(heading.size())) / 2 + 1, barRow, heading,
              t.Attr(Element::kTitleBar));
    } else {
      PutText(f.screen, t.marginLeft + 1, barRow, heading, t.Attr(Element::kHeading1));
    }
    // Which slides: those with a title, the biggest headings first when
    // not all fit.
    const int room = BodyHeight(t, 2) - 2;
    std::vector<size_t> chosen;
    for (size_t i = 0; i < slides_.size(); ++i)
      if (!slides_[i].title.empty()) chosen.push_back(i);
    if (static_cast<int>(chosen.size()) > room) {
      // A smaller level is a bigger heading, so the minimum picks the biggest in use.
      int smallest = 6;
      for (size_t i : chosen) smallest = std::min(smallest, slides_[i].titleLevel);
      std::vector<size_t> fewer;
      for (size_t i : chosen)
        if (slides_[i].titleLevel == smallest) fewer.push_back(i);
      chosen = fewer;
    }
    if (static_cast<int>(chosen.size()) > room) {
      deck_.warnings.push_back({slides_.front().at, "the contents shows the first " + std::to_string(room) + " of " +
                                                        std::to_string(chosen.size()) + " slides"});
      chosen.resize(room);
    }
    const char* keys = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    int inner = 0;
    // The 3 is the key and two spaces, and the cut to 60 must match the one where the item is
    // drawn. A longest title of 20 gives inner 23 and width 27, so on 80 columns the box spans
    // columns 27 to 53.
    for (size_t i : chosen) inner = std::max(inner, static_cast<int>(std::min<size_t>(slides_[i].title.size(), 60)) + 3);
    const int width = inner + 4;
    const int left = (kColumns - width) / 2 + 1;
    const int top = BodyTop(t, 2) + 1;
    const int bottom = top + static_cast<int>(chosen.size()) + 1;
    const uint8_t a = t.Attr(Element::kMenu);
    const bool dbl = t.box == "double";
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x < left + width; ++x) {
        // Cells inside the box stay spaces in the menu's colour. Corners are tested first, since
        // they lie on both edges.
        uint8_t ch = ' ';
        const bool edgeY = y == top || y == bottom, edgeX = x == left || x == left + width - 1;
        if (edgeY && edgeX) {
          ch = y == top ? (x == left ? (dbl ? 0xC9 : 0xDA) : (dbl ? 0xBB : 0xBF))
                        : (x == left ? (dbl ? 0xC8 : 0xC0) : (dbl ? 0xBC : 0xD9));
        } else if (edgeY) {
          ch = dbl ? 0xCD : 0xC4;
        } else if (edgeX) {
          ch = dbl ? 0xBA : 0xB3;
        }
        PutText(f.screen, x, y, std::string(1, static_cast<char>(ch)), a);
      }
    DeckFrame::Menu m;
    m.left = left;
    m.right = left + width - 1;
    m.top = top;
    m.bottom = bottom;
    m.highlight = t.Attr(Element::kMenuHighlight);
    // Row k of the box and target k are the same slide; the two are filled together to keep them
    // in step.
    for (size_t k = 0; k < chosen.size(); ++k) {
      PutText(f.screen, left + 2, top + 1 + static_cast<int>(k),
              std::string(1, keys[k]) + "  " + slides_[chosen[k]].title.substr(0, 60), a);
      m.targets.push_back(slides_[chosen[k]].label);
    }
    f.menu = m;
    const std::string hint = "Choose with the arrows and Enter, or press the number";
    PutText(f.screen, (kColumns - static_cast<int>(hint.size())) / 2 + 1, bottom + 2, hint,
            t.Attr(Element::kFootnote));
    // Esc comes back to the contents from anywhere: a hot key of its own on
    // a frame showing the contents at once, which play leaves for the menu.
    if (!pc::SameIgnoringAsciiCase(deck_.exitKey, "Esc") && !pc::SameIgnoringAsciiCase(deck_.contentsKey, "Esc")) {
      // Copied once the screen is complete and before f is moved from. Without the menu and with
      // no wait it gives way at once to the next frame, so it has to be pushed just ahead of the
      // real contents.
      DeckFrame e = f;
      e.label = "contents-esc";
      e.type = 'T';
      e.wait = 0;
      e.menu.reset();
      e.hotkey = "Esc";
      e.effect.clear();
      deck_.frames.push_back(std::move(e));
    }
    deck_.frames.push_back(std::move(f));
  }

  const std::string& text_;
  const std::string& path_;
  Deck& deck_;
  SourceLines lines_;
  FrontMatter fm_;
  PcText* pc_ = nullptr;
  std::string titlePc_;
  Labels labels_;
  std::vector<SlideInfo> slides_;
  std::map<std::string, std::string> anchors_;  // a heading's anchor -> its slide's label
  std::vector<PendingMenu> menus_;
  std::vector<std::pair<size_t, int>> numbered_;  // frame index, page number
  int pageCount_ = 0;
};

}  // namespace

// Clears the deck first, so nothing of an earlier read remains. Only DeckFault is caught; other
// exceptions, such as running out of memory, go on to the caller.
bool ReadDeck(const std::string& text, const std::string& path, Deck& deck, Note& error) {
  deck = Deck{};
  try {
    DeckReader reader(text, path, deck);
    reader.Run();
  } catch (const DeckFault& f) {
    error = {f.at, f.message};
    return false;
  }
  return true;
}

}  // namespace loomer::markdown
