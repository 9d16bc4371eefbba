/*
 * Turns text that comes from the page into checked values, and run results back into text.
 * ParseQuery cuts the query at each '&', decodes both halves of a part with UrlDecode and hands
 * the value to ParseFlag, ParseCount or ParseKeyScript; a refused part adds a warning and parsing
 * goes on. CheckPickedFiles sorts file names into strangers and sets by base name, then answers
 * with one name or one message. The functions share no state, so they can be called in any order.
 */
#include "hosts/web/web_options.h"

#include <map>

#include "pc/cp437.h"
#include "pc/memory.h"
#include "runfile/format.h"

namespace webhost {
namespace {

// As the program's --ems-kb takes it.
constexpr int64_t kMaxEmsKb = 32768;

// The -1 lets UrlDecode test both digits before it combines them.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An empty value counts as true, so a bare "mono" works like "mono=1". On false, `out` keeps what
// it had.
bool ParseFlag(const std::string& value, bool& out) {
  if (value == "1" || value == "true" || value == "yes" || value.empty()) {
    out = true;
    return true;
  }
  if (value == "0" || value == "false" || value == "no") {
    out = false;
    return true;
  }
  return false;
}

// Digits only: a sign is refused, so the -1 that means "not given" cannot be typed in. Twelve
// digits at most keep n far inside 64 bits, and `out` changes only on success.
bool ParseCount(const std::string& value, int64_t& out) {
  if (value.empty() || value.size() > 12) return false;
  int64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  out = n;
  return true;
}

}  // namespace

// One pass, so decoded text is not decoded again: "%2541" gives "%41". An escape needs both digits
// inside the text; "%4" at the end stays as it is.
std::string UrlDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];  // a stray '%' stands for itself
    }
  }
  return out;
}

WebOptions ParseQuery(const std::string& query) {
  WebOptions options;
  size_t at = !query.empty() && query[0] == '?' ? 1 : 0;
  // `at` may equal the size, which gives one last empty part; after it `at` is one past the size
  // and the loop ends.
  while (at <= query.size()) {
    size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    const std::string part = query.substr(at, end - at);
    at = end + 1;
    if (part.empty()) continue;
    const size_t eq = part.find('=');
    // Decoding comes after the cuts at '&' and '=', so an escaped "%26" in a value is data and
    // does not start a new option.
    const std::string name = UrlDecode(part.substr(0, eq));
    const std::string value = eq == std::string::npos ? "" : UrlDecode(part.substr(eq + 1));
    auto bad = [&](const std::string& why) {
      options.warnings.push_back("lessonloom: URL option " + name + " ignored: " + why);
    };
    if (name == "keys") {
      std::vector<ScriptKey> keys;
      std::string error;
      if (!ParseKeyScript(value, false, keys, error)) {
        bad(error);
        continue;
      }
      // A repeated keys= adds to the script, while for the other options the last good value wins.
      options.keys.insert(options.keys.end(), keys.begin(), keys.end());
      options.hasKeys = true;
    } else if (name == "virtual") {
      if (!ParseFlag(value, options.virtualClock)) bad("wants 1 or 0, not '" + value + "'");
    } else if (name == "mono") {
      if (!ParseFlag(value, options.mono)) bad("wants 1 or 0, not '" + value + "'");
    } else if (name == "max_time") {
      if (!ParseCount(value, options.maxTimeMs)) bad("wants a whole number of milliseconds, not '" + value + "'");
    } else if (name == "heap_kb" || name == "ems_kb") {
      const int64_t limit = name == "heap_kb" ? pc::kMaxHeapKb : kMaxEmsKb;
      int64_t kb = 0;
      if (!ParseCount(value, kb) || kb > limit)
        bad("wants a whole number from 0 to " + std::to_string(limit) + ", not '" + value + "'");
      else
        (name == "heap_kb" ? options.heapKb : options.emsKb) = kb;
    } else {
      bad("unknown (known: keys, virtual, max_time, mono, heap_kb, ems_kb)");
    }
  }
  return options;
}

PickedSet CheckPickedFiles(const std::vector<std::string>& names) {
  PickedSet set;
  if (names.empty()) {
    set.message = "No files were given: pick or drop the section files of a presentation (NAME.!00, NAME.!01, ...).";
    return set;
  }
  std::vector<std::string> strangers;
  std::map<std::string, std::vector<std::string>> byName;
  for (const std::string& name : names) {
    const size_t dot = runfile::NameDotPlace(name);
    const std::string number = runfile::SectionNumberOf(name);
    // The order matters: the length test guards the indexing after it. For "DEMO.!03" the dot is
    // at 4 and the size is 8, so '!' is at 5 and the digits are "03".
    const bool isSection = dot != std::string::npos && dot > 0 && name.find_first_of("/\\") == std::string::npos &&
                           name.size() == dot + 4 && name[dot + 1] == '!' && number.size() == 2 && number[0] >= '0' &&
                           number[0] <= '9' && number[1] >= '0' && number[1] <= '9';
    if (!isSection) {
      strangers.push_back(name);
      continue;
    }
    std::string base = name.substr(0, dot);
    // Grouping ignores ASCII case: "demo.!00" and "DEMO.!01" are one set, named DEMO.
    for (char& c : base) c = pc::UpperAscii(c);
    byName[base].push_back(name);
  }
  auto list = [](const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
  };
  if (!strangers.empty()) {
    set.message = "Not section files of a presentation (NAME.!00, NAME.!01, ...): " + list(strangers) + ".";
  } else if (byName.size() > 1) {
    std::vector<std::string> sets;
    for (const auto& [base, files] : byName) sets.push_back(base + " (" + list(files) + ")");
    set.message = "Files of more than one presentation: " + list(sets) + ". Pick the files of one.";
  } else {
    // No strangers and at least one name mean that byName has exactly one entry here.
    set.name = byName.begin()->first;
  }
  return set;
}

std::string HexOfCells(const uint8_t* cells, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    // High half first: 0xB0 becomes "b0".
    hex += kDigits[cells[i] >> 4];
    hex += kDigits[cells[i] & 15];
  }
  return hex;
}

std::string TraceText(const std::vector<TraceEvent>& events) {
  std::string text;
  for (const TraceEvent& event : events) text += TraceLine(event) + '\n';
  return text;
}

}  // namespace webhost
