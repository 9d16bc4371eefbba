// A test-only program: boots the terminal host on its own, draws the known
// screen, and writes what happens (drawn, each key pair, the end) to a file.
//   terminal_probe OUT [--mode 3|7] [--cursor START END] [--keys N] [--poll]
//                      [--aside] [--change] [--stuck] [--steps N] [--wipe]
// --change presents the screen a second time with its top-left cell changed;
// --stuck stops calling the host at all after drawing (a run that hangs);
// --steps N presents N screen changes (probe::StepScreen), each followed by a
// key wait ("step K" before it); --wipe presents the 80 steps of a left wipe
// to the known screen turned upside down, 1 ms apart, then "wiped".
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "hosts/terminal/terminal_host.h"
#include "hosts/terminal_probe_screen.h"
#include "pc/machine.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ofstream out(argv[1]);
  uint8_t mode = 3;
  pc::CursorState cursor;
  cursor.col = 10;
  cursor.row = 20;
  int keyCount = 0;
  bool poll = false;
  bool aside = false;
  bool change = false;
  bool stuck = false;
  int steps = 0;
  bool wipe = false;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--mode" && i + 1 < argc) mode = static_cast<uint8_t>(std::atoi(argv[++i]));
    if (arg == "--keys" && i + 1 < argc) keyCount = std::atoi(argv[++i]);
    if (arg == "--cursor" && i + 2 < argc) {
      cursor.startLine = static_cast<uint8_t>(std::atoi(argv[++i]));
      cursor.endLine = static_cast<uint8_t>(std::atoi(argv[++i]));
    }
    if (arg == "--poll") poll = true;
    if (arg == "--aside") aside = true;
    if (arg == "--change") change = true;
    if (arg == "--stuck") stuck = true;
    if (arg == "--steps" && i + 1 < argc) steps = std::atoi(argv[++i]);
    if (arg == "--wipe") wipe = true;
  }

  TerminalOptions options;
  std::unique_ptr<pc::Host> host = MakeTerminalHost(options);
  if (!host) {
    out << "no terminal" << std::endl;
    return 3;
  }
  uint8_t cells[4000];
  probe::BuildScreen(cells);
  int exitCode = 0;
  try {
    host->Present(cells, cursor, mode);
    out << "drawn" << std::endl;
    if (stuck) {
      out << "stuck" << std::endl;
      for (;;) pause();
    }
    if (change) {
      probe::Put(cells, 1, 1, 'Z', 0x4F);
      host->Present(cells, cursor, mode);
      out << "changed" << std::endl;
    }
    for (int step = 1; step <= steps; ++step) {
      probe::StepScreen(cells, step);
      cursor.col = step % 80 + 1;
      cursor.row = step % 25 + 1;
      host->Present(cells, cursor, mode);
      out << "step " << step << std::endl;
      host->TakeKey(false);
    }
    if (wipe) {
      uint8_t from[4000];
      uint8_t to[4000];
      std::memcpy(from, cells, sizeof from);
      for (int i = 0; i < 2000; ++i) {
        to[i * 2] = cells[(1999 - i) * 2];
        to[i * 2 + 1] = static_cast<uint8_t>(cells[(1999 - i) * 2 + 1] ^ 0x11);
      }
      for (int step = 1; step <= 80; ++step) {
        probe::WipeStep(cells, from, to, step);
        host->Present(cells, cursor, mode);
        host->WaitUntilUs(host->NowUs() + 1000);
      }
      out << "wiped" << std::endl;
    }
    if (aside) {
      host->StepAside();
      out << "aside" << std::endl;
      // What a child program would leave behind on the normal screen.
      std::system("printf 'child was here\\n'");
      host->ComeBack();
      out << "back" << std::endl;
    }
    for (int n = 0; n < keyCount; ++n) {
      if (poll) {
        while (!host->KeyReady()) host->WaitUntil(host->NowMs() + 10);
      }
      const pc::KeyStroke key = host->TakeKey(false);
      out << "key " << int(key.ch) << " " << int(key.scan) << std::endl;
    }
    out << "done" << std::endl;
    host->EndOfRun(0, "done");
  } catch (const pc::RunEnded& ended) {
    out << "ended " << ended.exitCode << " " << ended.reason << std::endl;
    host->EndOfRun(ended.exitCode, ended.reason);
    exitCode = ended.exitCode;
  }
  return exitCode;
}
