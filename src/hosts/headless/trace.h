// Trace events of the headless host and their JSON-lines form: one object
// per line, `"t"` (virtual ms) and `"ev"` first, then string and integer
// fields, then lists of integers (`"cursor":[col,row]`). Text fields hold
// UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TraceEvent {
  int64_t t = 0;
  std::string ev;
  std::vector<std::pair<std::string, std::string>> text;
  std::vector<std::pair<std::string, int64_t>> numbers;
  std::vector<std::pair<std::string, std::vector<int64_t>>> lists;

  bool Has(const std::string& field) const;
  // The integer field, or `otherwise` when there is none.
  int64_t Num(const std::string& field, int64_t otherwise = -1) const;
  // The string field, or `otherwise` when there is none.
  std::string Str(const std::string& field, const std::string& otherwise = "") const;
  // The list of integers, or an empty one when there is none.
  std::vector<int64_t> List(const std::string& field) const;
};

// A JSON string (quotes included) as the trace writes its fields.
std::string TraceJsonString(const std::string& text);

// The event as one JSON object (no line end).
std::string TraceLine(const TraceEvent& event);

// Reads one JSON object of string, integer, true/false/null fields (true is
// 1, false and null 0) and lists of integers. Returns false for anything else.
bool ParseTraceLine(const std::string& line, TraceEvent& event);

// Every line of a JSON-lines text that parses, in order; `bad` counts the
// lines that do not (blank lines are skipped).
std::vector<TraceEvent> ParseTraceText(const std::string& text, int* bad = nullptr);
