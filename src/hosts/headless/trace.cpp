/*
 * Writes trace events as one-line JSON objects and reads them back. TraceLine builds a line field
 * by field, with AppendJsonString escaping names and text. ParseTraceLine moves one Reader over a
 * line and sorts the fields into text, numbers or lists by the kind of value found. ParseTraceText
 * splits a longer text into lines and keeps those that parse. Field order survives within a kind,
 * not between kinds.
 */
#include "hosts/headless/trace.h"

#include <cctype>
#include <cstdio>

#include "pc/cp437.h"

namespace {

void AppendJsonString(std::string& out, const std::string& s) {
  out += '"';
  for (char c : s) {
    // Compared as unsigned: where char is signed, a UTF-8 byte from 0x80 up would be negative and
    // pass for a control character. Such bytes are copied unchanged.
    const auto b = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (b < 0x20 || b == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", b);
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
}

// A cursor over a string it only refers to, so the string must outlive it. i never passes
// s.size(). A failed Take or Word has skipped blanks at most, so the caller can try another form;
// a failed String, Hex4 or Integer may stop midway.
struct Reader {
  const std::string& s;
  size_t i = 0;

  void SkipBlanks() {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  }
  bool Take(char c) {
    SkipBlanks();
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  bool Hex4(uint32_t& v) {
    if (i + 4 > s.size()) return false;
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s[i++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<uint32_t>(c - 'A' + 10);
      else
        return false;
    }
    return true;
  }
  bool String(std::string& out) {
    out.clear();
    if (!Take('"')) return false;
    while (i < s.size()) {
      const char c = s[i++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i >= s.size()) return false;
      const char e = s[i++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && i + 6 <= s.size() && s[i] == '\\' && s[i + 1] == 'u') {
            i += 2;
            uint32_t low = 0;
            if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          pc::AppendUtf8(out, static_cast<char32_t>(cp));
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  bool Integer(int64_t& v) {
    SkipBlanks();
    bool negative = false;
    if (i < s.size() && s[i] == '-') {
      negative = true;
      ++i;
    }
    const size_t start = i;
    v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      // i - start is the number of digits read so far, so a 19th digit is refused and v stays
      // below 10^18, within int64_t.
      if (i - start > 17) return false;
      v = v * 10 + (s[i++] - '0');
    }
    if (i == start) return false;
    if (negative) v = -v;
    return true;
  }
  bool Word(const char* w) {
    SkipBlanks();
    const std::string word(w);
    // What follows the word is not looked at: `truex` matches here, but ParseTraceLine then finds
    // neither a comma nor a closing brace and refuses the line.
    if (s.compare(i, word.size(), word) != 0) return false;
    i += word.size();
    return true;
  }
};

}  // namespace

// Searches the three field lists only; the members t and ev are not among them.
bool TraceEvent::Has(const std::string& field) const {
  for (const auto& f : text)
    if (f.first == field) return true;
  for (const auto& f : numbers)
    if (f.first == field) return true;
  for (const auto& f : lists)
    if (f.first == field) return true;
  return false;
}

int64_t TraceEvent::Num(const std::string& field, int64_t otherwise) const {
  for (const auto& f : numbers)
    if (f.first == field) return f.second;
  return otherwise;
}

std::string TraceEvent::Str(const std::string& field, const std::string& otherwise) const {
  for (const auto& f : text)
    if (f.first == field) return f.second;
  return otherwise;
}

std::vector<int64_t> TraceEvent::List(const std::string& field) const {
  for (const auto& f : lists)
    if (f.first == field) return f.second;
  return {};
}

std::string TraceJsonString(const std::string& text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

// An event with t 5, ev key and the number char 97 gives {"t":5,"ev":"key","char":97}.
std::string TraceLine(const TraceEvent& event) {
  std::string out = "{\"t\":" + std::to_string(event.t) + ",\"ev\":";
  AppendJsonString(out, event.ev);
  for (const auto& [name, value] : event.text) {
    out += ',';
    AppendJsonString(out, name);
    out += ':';
    AppendJsonString(out, value);
  }
  for (const auto& [name, value] : event.numbers) {
    out += ',';
    AppendJsonString(out, name);
    out += ':';
    out += std::to_string(value);
  }
  for (const auto& [name, values] : event.lists) {
    out += ',';
    AppendJsonString(out, name);
    out += ":[";
    for (size_t k = 0; k < values.size(); ++k) {
      if (k > 0) out += ',';
      out += std::to_string(values[k]);
    }
    out += ']';
  }
  out += '}';
  return out;
}

bool ParseTraceLine(const std::string& line, TraceEvent& event) {
  // Fields of an earlier parse are cleared first; on failure the event may hold the fields read
  // before the error.
  event = TraceEvent{};
  Reader r{line};
  if (!r.Take('{')) return false;
  // The empty object needs its own case because the loop below demands a name, which also refuses
  // a comma right before the closing brace.
  if (r.Take('}')) {
    r.SkipBlanks();
    return r.i == line.size();
  }
  for (;;) {
    std::string name;
    if (!r.String(name) || !r.Take(':')) return false;
    r.SkipBlanks();
    // Only peeks, since String takes the opening quote itself.
    if (r.i < line.size() && line[r.i] == '"') {
      std::string value;
      if (!r.String(value)) return false;
      if (name == "ev")
        event.ev = value;
      else
        event.text.emplace_back(name, value);
    } else if (r.Take('[')) {
      std::vector<int64_t> values;
      if (!r.Take(']')) {
        do {
          int64_t value = 0;
          if (!r.Integer(value)) return false;
          values.push_back(value);
        } while (r.Take(','));
        if (!r.Take(']')) return false;
      }
      event.lists.emplace_back(name, std::move(values));
    } else {
      int64_t value = 0;
      if (r.Word("true"))
        value = 1;
      else if (r.Word("false") || r.Word("null"))
        value = 0;
      else if (!r.Integer(value))
        return false;
      if (name == "t")
        event.t = value;
      else
        event.numbers.emplace_back(name, value);
    }
    if (r.Take(',')) continue;
    if (!r.Take('}')) return false;
    break;
  }
  r.SkipBlanks();
  return r.i == line.size();
}

std::vector<TraceEvent> ParseTraceText(const std::string& text, int* bad) {
  std::vector<TraceEvent> events;
  if (bad) *bad = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // For a last line without a line feed this is one past the end, which ends the loop.
    start = end + 1;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    TraceEvent event;
    if (ParseTraceLine(line, event))
      events.push_back(std::move(event));
    else if (bad)
      ++*bad;
  }
  return events;
}
