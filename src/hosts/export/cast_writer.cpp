/*
 * Turns successive screens into the lines of a recording: the header first, then an event for each
 * picture whose rendering yields bytes. The recorder keeps the screen last shown and the latest
 * time between calls, so Open comes first and Finish last. Without an open file, Picture does
 * nothing and Finish reports success.
 */
#include "hosts/export/cast_writer.h"

#include <algorithm>
#include <cstdio>

namespace exporthost {
namespace {

constexpr const char* kPcHex[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                    "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                    "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

}  // namespace

// The mask keeps the index inside the table: 16 gives black again.
const char* PcColourHex(int pcColour) { return kPcHex[pcColour & 15]; }

std::string CastHeader() {
  // The palette is in the terminal's order: entry n is the PC colour that
  // the renderer sends as ANSI colour n.
  std::string palette;
  for (int ansi = 0; ansi < 16; ++ansi) {
    for (int pcColour = 0; pcColour < 16; ++pcColour) {
      // Searching for each ANSI number inverts AnsiColour, so the palette follows the renderer's
      // own mapping.
      if (ansiscreen::AnsiColour(pcColour) != ansi) continue;
      if (!palette.empty()) palette += ':';
      palette += PcColourHex(pcColour);
    }
  }
  return std::string("{\"version\": 2, \"width\": 80, \"height\": 25, \"env\": {\"TERM\": \"xterm-256color\"}, ") +
         "\"theme\": {\"fg\": \"" + PcColourHex(7) + "\", \"bg\": \"" + PcColourHex(0) + "\", \"palette\": \"" +
         palette + "\"}}";
}

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  // Unsigned matters: where char is signed, UTF-8 bytes from 0x80 up would be negative and be
  // escaped as control characters.
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string CastEvent(int64_t atMs, const std::string& bytes) {
  const int64_t ms = std::max<int64_t>(atMs, 0);
  char seconds[32];
  // The remainder is padded to three digits: 1050 ms becomes 1.050, not 1.50.
  std::snprintf(seconds, sizeof seconds, "%lld.%03lld", static_cast<long long>(ms / 1000),
                static_cast<long long>(ms % 1000));
  return std::string("[") + seconds + ", \"o\", " + JsonString(bytes) + "]";
}

bool CastRecorder::Open(const std::string& path, std::string& error) {
  if (!file_.Open(path, pc::OutputKind::kWhole, "the terminal recording", error)) return false;
  file_.Write(CastHeader() + '\n');
  return true;
}

void CastRecorder::Picture(const uint8_t* cells, const pc::CursorState& cursor, int64_t atMs) {
  if (!file_.IsOpen()) return;
  // An earlier time is raised to the latest one seen, so event times never go back.
  lastMs_ = std::max(lastMs_, atMs);
  const std::string bytes = ansiscreen::RenderUpdate(shown_, cells, cursor);
  if (!bytes.empty()) file_.Write(CastEvent(lastMs_, bytes) + '\n');
}

bool CastRecorder::Finish(int64_t endMs, std::string& error) {
  if (!file_.IsOpen()) return true;
  lastMs_ = std::max(lastMs_, endMs);
  if (shown_.valid) file_.Write(CastEvent(lastMs_, "\x1b[0m") + '\n');
  return file_.Finish(error);
}

}  // namespace exporthost
