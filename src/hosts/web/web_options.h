// The web page's options: its URL's query (typed by people, so an unknown
// or bad option is reported and ignored, never fatal) and what a run
// leaves on the page. Pure, so that tables of cases test them without a
// browser.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/headless/key_script.h"
#include "hosts/headless/trace.h"

namespace webhost {

struct WebOptions {
  bool hasKeys = false;  // keys= given: the run ends when they are used up
  std::vector<ScriptKey> keys;
  bool virtualClock = false;          // virtual=1: the headless host's clock
  int64_t maxTimeMs = -1;             // max_time=MS
  bool mono = false;                  // mono=1: the monochrome adapter
  int64_t heapKb = -1;                // heap_kb=N: the heap's size; below 0 the machine's own
  int64_t emsKb = -1;                 // ems_kb=N: expanded memory; below 0 the machine's own
  std::vector<std::string> warnings;  // one line each, for the page's console
};

// Decodes %XX and '+' (a blank) of a URL's query component.
std::string UrlDecode(const std::string& text);

// Parses a query ("a=1&b=2", with or without the leading '?').
WebOptions ParseQuery(const std::string& query);

// Files a viewer picked or dropped on the player page.
struct PickedSet {
  std::string name;     // the presentation's name (what the player is started with)
  std::string message;  // empty when the files are the section files of one set
};
// They must all be section files (NAME.!NN) of one presentation; the
// message names the files that are not, or the presentations when more
// than one is there. Whether the set is whole is the player's business:
// it says so in its own boxes, as on every host.
PickedSet CheckPickedFiles(const std::vector<std::string>& names);

// The 4,000 bytes of video memory as 8,000 lower-case hex digits.
std::string HexOfCells(const uint8_t* cells, size_t count);

// The trace as JSON lines, each ended by a line feed, as the headless
// host writes its trace file.
std::string TraceText(const std::vector<TraceEvent>& events);

}  // namespace webhost
