// The web page's entry points: a whole run, and what the page hands in
// while one runs (keys, painting). Built with Emscripten only.
#include <emscripten.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/play_run.h"
#include "hosts/common/key_names.h"
#include "hosts/web/web_bridge.h"
#include "hosts/web/web_host.h"
#include "hosts/web/web_keys.h"
#include "hosts/web/web_options.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "player/player.h"

namespace {

// Where the page puts a presentation's files before a run.
constexpr char kShowDirectory[] = "/show";
constexpr int kInterruptSignal = 2;

// Strings the page writes for a key (its code and key value), read by
// ll_web_keydown and ll_web_press: calls made while the run is waiting
// cannot go through Emscripten's ccall, which would take them for the run.
char gKeyText[2][64];

std::unique_ptr<webhost::WebHost> gRun;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

void DeliverKeys(webhost::WebHost& host, std::deque<pc::KeyStroke>& keys) {
  for (const pc::KeyStroke& key : keys) host.Press(key);
}

}  // namespace

extern "C" {

// Plays the presentation in /show: `query` is the page's URL query,
// `commandLine` the player's parameters one to a line (the runtime file's
// name first). Returns the exit code.
EMSCRIPTEN_KEEPALIVE int ll_web_run(const char* query, const char* commandLine, int mono) {
  webhost::WebOptions options = webhost::ParseQuery(query);
  for (const std::string& warning : options.warnings) std::cerr << warning << "\n";
  options.mono = options.mono || mono != 0;
  pc::MachineConfig machine;
  machine.mono = options.mono;
  if (options.heapKb >= 0) machine.heapKb = static_cast<uint32_t>(options.heapKb);
  if (options.emsKb >= 0) machine.emsKb = static_cast<uint32_t>(options.emsKb);
  machine.driveC = kShowDirectory;
  machine.args = Lines(commandLine);
  // A browser has no command interpreter: no COMSPEC, so command frames
  // run nothing and play goes on.
  // The host outlives its run, so that the page can still paint the last
  // screen; the next run replaces it.
  gRun.reset();
  gRun = std::make_unique<webhost::WebHost>(options);
  ll_page_begin(!options.hasKeys && !options.virtualClock);
  Player player(*gRun, machine);
  const RunOutcome outcome = PlayBootedMachine(player);
  player.Machine().video.PresentScreen();
  gRun->EndOfRun(outcome.exitCode, outcome.reason);
  return outcome.exitCode;
}

EMSCRIPTEN_KEEPALIVE char* ll_web_key_text(int which) { return gKeyText[which & 1]; }

// A keydown whose code and key value are in ll_web_key_text(0) and (1).
// Returns 1 when the PC took it (the browser's own action is then
// suppressed).
EMSCRIPTEN_KEEPALIVE int ll_web_keydown(int ctrl, int alt, int shift, int numLock) {
  webhost::WebHost* host = gRun.get();
  if (host == nullptr) return 0;
  std::deque<pc::KeyStroke> keys;
  const webhost::KeyDownEffect effect =
      webhost::TakeKeyDown(gKeyText[0], gKeyText[1], {ctrl != 0, alt != 0, shift != 0, numLock != 0}, keys);
  DeliverKeys(*host, keys);
  if (effect.breakRequested) HeadlessHost::RequestStop(kInterruptSignal);
  return effect.handled ? 1 : 0;
}

// A key of the on-screen row, by its key name (in ll_web_key_text(0)).
EMSCRIPTEN_KEEPALIVE int ll_web_press() {
  webhost::WebHost* host = gRun.get();
  const auto key = keynames::KeyFromName(gKeyText[0]);
  if (host == nullptr || !key) return 0;
  host->Press(*key);
  return 1;
}

// The screen as RGBA pixels (640x400) at the page's time; with onlyCell
// from 0, that cell alone is painted again.
EMSCRIPTEN_KEEPALIVE const uint32_t* ll_web_paint(double pageMs, int onlyCell) {
  webhost::WebHost* host = gRun.get();
  return host ? host->Paint(static_cast<int64_t>(pageMs), onlyCell) : nullptr;
}

EMSCRIPTEN_KEEPALIVE int ll_web_cursor_only_blink_cell() {
  webhost::WebHost* host = gRun.get();
  return host ? host->CursorOnlyBlinkCell() : -1;
}

EMSCRIPTEN_KEEPALIVE double ll_web_next_blink(double pageMs) {
  webhost::WebHost* host = gRun.get();
  return host ? static_cast<double>(host->NextBlinkChangeMs(static_cast<int64_t>(pageMs))) : -1;
}

// The files a viewer picked or dropped, one name to a line: "OK NAME" when
// they are the section files of presentation NAME, else a message naming
// the others.
EMSCRIPTEN_KEEPALIVE const char* ll_web_check_files(const char* names) {
  static std::string answer;
  const webhost::PickedSet set = webhost::CheckPickedFiles(Lines(names));
  answer = set.message.empty() ? "OK " + set.name : set.message;
  return answer.c_str();
}

}  // extern "C"
