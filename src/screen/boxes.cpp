// The two timed message boxes, the key click and the console bell. A box is
// drawn over whatever is on the screen, stays for its time and then the
// screen under it is put back from a heap copy (when the heap could spare one).
#include "screen/boxes.h"

#include <cstring>
#include <string>

#include "pc/console.h"
#include "pc/dos_files.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/screen_geometry.h"
#include "pc/speaker.h"
#include "pc/timer.h"
#include "pc/video.h"
#include "screen/screen.h"
#include "state/context.h"
#include "state/heap_block.h"

namespace {

constexpr uint32_t kSaveBytes = pc::kScreenBytes;
constexpr uint8_t kBoxAttr = 0x4B;   // light cyan on red
constexpr uint8_t kTextAttr = 0x4E;  // yellow on red
constexpr int kTextCol = 22;

struct BoxLayout {
  char code;      // what the trace reports
  int16_t width;  // DrawBox width and height
  int16_t height;
  const char* lines[3];  // rows 11, 12, 13; nullptr = no line
  uint32_t showMs;
};

void ShowBox(Context& cx, const BoxLayout& box) {
  RunState& s = cx.s;
  HeapBlock saved;
  if (cx.machine.memory.MaxAvail() >= kSaveBytes) {
    saved = HeapBlock(cx.machine.memory, kSaveBytes);
    if (saved.Held()) std::memcpy(saved.Bytes(), cx.machine.video.VideoMemory(), kSaveBytes);
  }
  if (!s.MonoDisplay) SetAttr(cx.machine, kBoxAttr);
  DrawBox(cx.machine, 2, 20, 10, box.width, box.height);
  if (!s.MonoDisplay) SetAttr(cx.machine, kTextAttr);
  for (int i = 0; i < 3; ++i) {
    if (box.lines[i] != nullptr) PutText(cx.machine, kTextCol, static_cast<uint8_t>(11 + i), box.lines[i]);
  }
  cx.machine.Observe(pc::Note{"box", {{"code", std::string(1, box.code)}}, {}});
  s.LastEndBox = EndBox{box.code, s.RunFile.name, s.CurrentFramePos,
                        box.code == 'F' ? cx.machine.files.LastOpenFailure() : "", cx.machine.keyboard.KeysTaken()};
  cx.machine.timer.Delay(box.showMs);
  if (saved.Held()) {
    std::memcpy(cx.machine.video.VideoMemory(), saved.Bytes(), kSaveBytes);
    saved.GiveBack();
  }
}

}  // namespace

void ShowProblemBox(Context& cx, char code) {
  // Only 'C' and 'F' are raised; any other code gets the damaged-file text,
  // the more general of the two.
  if (code == 'F') {
    ShowBox(cx, {'F', 33, 4, {"Unable to locate and run the", "file that is being called at", "this point!"}, 4000});
  } else {
    ShowBox(cx,
            {'C', 33, 4, {"Unable to run this part of the", "program .. the runtime file may", "be corrupted!"}, 4000});
  }
}

void ShowShortageBox(Context& cx, char code) {
  if (code == 'S') {
    ShowBox(cx, {'S', 37, 3, {"Unable to run this subprogram", "now due to stack shortage!", nullptr}, 3000});
  } else {
    ShowBox(cx, {'H', 37, 3, {"Unable to run this subprogram", "now due to heap shortage!", nullptr}, 3000});
  }
}

void KeyClick(pc::Machine& machine) {
  machine.speaker.Sound(300);
  machine.timer.Delay(3);
  machine.speaker.NoSound();
}

void RingBell(pc::Machine& machine) { machine.console.WriteChar(7); }
