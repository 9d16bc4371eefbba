/*
 * Cuts the YAML block from the top of a deck and turns it into a FrontMatter with places counted
 * in the deck. ReadFrontMatter finds the two fences itself and hands the lines between to Events,
 * which wraps libyaml's event parser and builds a tree of Value. Take then maps the known keys of
 * that tree to fields and notes the others as warnings. Faults travel as a thrown YamlFault and
 * end in ReadFrontMatter, which turns them into its error. The events must be drawn in libyaml's
 * order: stream start, document start, the root value, document end, stream end.
 */
#include "loomer/sources/markdown/front_matter.h"

#include <yaml.h>

#include <memory>

namespace loomer::markdown {
namespace {

// A YAML value as read: a scalar, a list or a mapping, with its place.
struct MapEntry;

// kind tells which member counts: text for a scalar, list or map for the others. The place is kept
// for each value, so that a wrong one can be reported where it stands.
struct Value {
  enum Kind { kScalar, kList, kMap } kind = kScalar;
  std::string text;
  bool plain = true;  // an unquoted scalar (so "true" is a truth value)
  // A map's entries in their order (a vector of a type completed below: a
  // pair of Values would need Value whole here, which clang's library refuses).
  std::vector<MapEntry> map;
  std::vector<Value> list;
  Place at;
};

struct MapEntry {
  Value key;
  Value value;
};

// Thrown from any depth of the reading and caught in ReadFrontMatter, so the methods between need
// no error results.
struct YamlFault {
  Note note;
};

// Owns the libyaml parser and at most one event at a time; have_ tells whether event_ holds
// something to release.
class Events {
 public:
  Events(const std::string& text, int firstLine) : firstLine_(firstLine) {
    yaml_parser_initialize(&parser_);
    // libyaml keeps a pointer to the text and makes no copy, so the string must outlive this
    // object.
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  ~Events() {
    if (have_) yaml_event_delete(&event_);
    yaml_parser_delete(&parser_);
  }
  // A copy would share the parser's buffers and release them a second time.
  Events(const Events&) = delete;
  Events& operator=(const Events&) = delete;

  // The next event; faults carry the place in the deck.
  const yaml_event_t& Next() {
    // Releases the event returned before, so a reference from an earlier call must not be used
    // after this one.
    if (have_) yaml_event_delete(&event_);
    // Cleared before the parse: if that fails and throws, the destructor finds no event to
    // release.
    have_ = false;
    if (!yaml_parser_parse(&parser_, &event_)) {
      const yaml_mark_t m = parser_.problem_mark;
      std::string what = parser_.problem != nullptr ? parser_.problem : "not YAML";
      if (parser_.context != nullptr) what = std::string(parser_.context) + ": " + what;
      throw YamlFault{{PlaceOf(m), "the front matter is not YAML the deck can read: " + what}};
    }
    have_ = true;
    return event_;
  }
  Place PlaceOf(const yaml_mark_t& m) const {
    return {firstLine_ + static_cast<int>(m.line), static_cast<int>(m.column) + 1};
  }

  // Takes a start event that is already drawn and consumes everything up to the matching end. The
  // place is copied first, because the nested calls of Next overwrite the event that e refers to.
  Value Read(const yaml_event_t& e, int depth) {
    Value v;
    v.at = PlaceOf(e.start_mark);
    // Bounds the recursion: the root has depth 0, depth 16 is still read, 17 is refused.
    if (depth > 16) throw YamlFault{{v.at, "the front matter nests too deeply"}};
    switch (e.type) {
      case YAML_SCALAR_EVENT:
        v.text.assign(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length);
        v.plain = e.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
        return v;
      case YAML_SEQUENCE_START_EVENT:
        v.kind = Value::kList;
        for (;;) {
          const yaml_event_t& n = Next();
          if (n.type == YAML_SEQUENCE_END_EVENT) return v;
          v.list.push_back(Read(n, depth + 1));
        }
      case YAML_MAPPING_START_EVENT:
        v.kind = Value::kMap;
        for (;;) {
          const yaml_event_t& k = Next();
          if (k.type == YAML_MAPPING_END_EVENT) return v;
          // Key and value are read in two statements because both draw from the same stream; as
          // arguments of one call their order would not be fixed.
          Value key = Read(k, depth + 1);
          Value value = Read(Next(), depth + 1);
          v.map.push_back(MapEntry{std::move(key), std::move(value)});
        }
      case YAML_ALIAS_EVENT:
        throw YamlFault{{v.at, "the front matter uses a YAML alias (*name); write the value itself"}};
      default:
        throw YamlFault{{v.at, "the front matter holds something other than keys and values"}};
    }
  }

 private:
  yaml_parser_t parser_;
  yaml_event_t event_;
  bool have_ = false;
  int firstLine_;
};

std::string Scalar(const Value& v, const std::string& key) {
  if (v.kind != Value::kScalar) throw YamlFault{{v.at, "\"" + key + "\" is one value, not a list or a table"}};
  return v.text;
}

bool Truth(const Value& v, const std::string& key) {
  const std::string s = Scalar(v, key);
  // Only a plain scalar counts, so a quoted "true" is refused, and so is a spelling such as True.
  if (v.plain && (s == "true" || s == "yes" || s == "on")) return true;
  if (v.plain && (s == "false" || s == "no" || s == "off")) return false;
  throw YamlFault{{v.at, "\"" + key + "\" is true or false, not \"" + s + "\""}};
}

int Level(const Value& v, const std::string& key) {
  const std::string s = Scalar(v, key);
  // The length is tested before the character: "3" gives 3, while "12", "0" and an empty value are
  // refused.
  if (s.size() != 1 || s[0] < '1' || s[0] > '6') throw YamlFault{{v.at, "\"" + key + "\" is a heading level, 1 to 6"}};
  return s[0] - '0';
}

void Take(const Value& root, FrontMatter& out) {
  // Keys are taken in the order written, so when two set the same field, as title twice or
  // sub_title and subtitle, the later one wins.
  for (const auto& [k, v] : root.map) {
    if (k.kind != Value::kScalar) throw YamlFault{{k.at, "a front matter key is a word"}};
    const std::string& key = k.text;
    if (key == "title") {
      out.title = Scalar(v, key);
      out.titleAt = v.at;
    } else if (key == "sub_title" || key == "subtitle") {
      out.subtitle = Scalar(v, key);
    } else if (key == "author") {
      out.author = Scalar(v, key);
    } else if (key == "authors") {
      if (v.kind == Value::kScalar) {
        out.author = v.text;
      } else if (v.kind == Value::kList) {
        // Starts afresh, so an earlier "author" is replaced and not joined. The items A and B give
        // "A, B".
        out.author.clear();
        for (const Value& a : v.list) out.author += (out.author.empty() ? "" : ", ") + Scalar(a, key);
      } else {
        throw YamlFault{{v.at, "\"authors\" is a name or a list of names"}};
      }
    } else if (key == "date") {
      out.date = Scalar(v, key);
    } else if (key == "event") {
      out.event = Scalar(v, key);
    } else if (key == "location") {
      out.location = Scalar(v, key);
    } else if (key == "theme") {
      if (v.kind != Value::kScalar) {
        // Only a warning: theme stays unset, so a deck written for another tool can still be read.
        out.warnings.push_back({k.at, "the theme is given as a table, as another tool reads it; the deck "
                                      "takes the built-in theme classic (name one: theme: classic, mono or bright)"});
      } else {
        out.theme = v.text;
        out.themeAt = v.at;
      }
    } else if (key == "slide_level" || key == "slideLevel") {
      out.slideLevel = Level(v, key);
      out.slideLevelAt = v.at;
    } else if (key == "contents") {
      out.contents = Truth(v, key);
    } else if (key == "contents_key") {
      out.contentsKey = Scalar(v, key);
      out.contentsKeyAt = v.at;
    } else if (key == "exit_key") {
      out.exitKey = Scalar(v, key);
      out.exitKeyAt = v.at;
    } else if (key == "name") {
      out.name = Scalar(v, key);
      out.nameAt = v.at;
    } else if (v.kind == Value::kMap) {
      // Another tool's own settings: what it shares with a deck here is
      // the slide level; the rest is named and left.
      for (const auto& [ik, iv] : v.map) {
        if (ik.kind == Value::kScalar && (ik.text == "slideLevel" || ik.text == "slide_level")) {
          out.slideLevel = Level(iv, ik.text);
          out.slideLevelAt = iv.at;
        } else {
          out.warnings.push_back({ik.at, "front matter key \"" + key + "." + (ik.kind == Value::kScalar ? ik.text : "?") +
                                             "\" is not read here; it is ignored"});
        }
      }
    } else {
      out.warnings.push_back({k.at, "front matter key \"" + key + "\" is not read here; it is ignored"});
    }
  }
}

// Whether line (without its end) closes the block: "---" or "...".
bool IsFence(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
  // Only the end of the line is trimmed, so an indented "---" does not close the block.
  return line == "---" || line == "...";
}

}  // namespace

bool ReadFrontMatter(const std::string& text, FrontMatter& out, Note& error) {
  // Clears what an earlier call left, so nothing of another deck shows through.
  out = FrontMatter{};
  size_t firstEnd = text.find('\n');
  std::string_view first(text.data(), firstEnd == std::string::npos ? text.size() : firstEnd);
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  // A text without an opening fence is no error: the result is true with present left false.
  if (first != "---") return true;
  // The block: from line 2 to the closing fence.
  size_t pos = firstEnd == std::string::npos ? text.size() : firstEnd + 1;
  const size_t bodyStart = pos;
  int line = 2;
  bool closed = false;
  size_t bodyEnd = pos;
  while (pos < text.size()) {
    size_t e = text.find('\n', pos);
    if (e == std::string::npos) e = text.size();
    if (IsFence(std::string_view(text).substr(pos, e - pos))) {
      closed = true;
      bodyEnd = pos;
      break;
    }
    pos = e + 1;
    ++line;
  }
  if (!closed) {
    error = {{1, 1}, "the front matter opened here is never closed: end it with a line \"---\""};
    return false;
  }
  out.present = true;
  out.endLine = line;
  // A named copy, because the parser goes on reading from it until Events is gone.
  const std::string yaml = text.substr(bodyStart, bodyEnd - bodyStart);
  try {
    Events events(yaml, 2);
    if (events.Next().type != YAML_STREAM_START_EVENT) throw YamlFault{{{2, 1}, "the front matter is not YAML"}};
    const yaml_event_t* e = &events.Next();
    // A block with nothing in it is accepted: present and endLine are set and the fields keep
    // their defaults.
    if (e->type == YAML_STREAM_END_EVENT) return true;  // empty
    if (e->type != YAML_DOCUMENT_START_EVENT) throw YamlFault{{{2, 1}, "the front matter is not YAML"}};
    e = &events.Next();
    Value root = events.Read(*e, 0);
    if (root.kind == Value::kScalar && root.text.empty()) return true;  // only comments
    if (root.kind != Value::kMap)
      throw YamlFault{{root.at, "the front matter is lines of \"key: value\""}};
    Take(root, out);
    // The || runs from left to right, so the first call must give the document's end and the
    // second the stream's. Take has run by then, so after a false result out may already hold
    // values.
    if (events.Next().type != YAML_DOCUMENT_END_EVENT || events.Next().type != YAML_STREAM_END_EVENT)
      throw YamlFault{{{line, 1}, "the front matter holds more than one YAML document"}};
  } catch (const YamlFault& f) {
    error = f.note;
    return false;
  }
  return true;
}

}  // namespace loomer::markdown
