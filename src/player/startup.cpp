// The player's entry point and outermost loop: which adapter, the cursor
// shape, the command line or the prompt, the lookup of the first section
// file, the logo panel, the passes, and the ending.
#include "player/startup.h"

#include <new>
#include <string>

#include "pc/console.h"
#include "pc/dos_files.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/system.h"
#include "pc/timer.h"
#include "pc/video.h"
#include "player/end_report.h"
#include "player/run_state.h"
#include "player/section_run.h"
#include "runfile/format.h"
#include "runfile/section_cache.h"
#include "screen/boxes.h"
#include "screen/screen.h"
#include "swapexec/swap_space.h"

namespace {

constexpr uint8_t kMonoVideoMode = 7;
constexpr size_t kMaxNameLength = 80;
constexpr int kMaxParameters = 4;

std::string Clipped(std::string s) {
  if (s.size() > kMaxNameLength) s.resize(kMaxNameLength);
  return s;
}

// Whether the file opens; `why` says why not.
bool CanOpen(const std::string& name, std::string& why) {
  pc::RecordFile f;
  f.Assign(name);
  if (f.Reset() != 0) {
    why = pc::LastOpenFailure();
    return false;
  }
  f.Close();
  return true;
}

std::string gEndLine;

void RefuseTooManyParameters() {
  StopRequested = true;
  RingBell();
  pc::GotoXY(29, 15);
  pc::Write("TOO MANY PARAMETERS!!");
  pc::Delay(100);
  pc::GotoXY(29, 17);
  pc::Write(" Please try again ..");
  pc::Delay(4000);
  EndFailureCode = kExitTooManyParameters;
  EndFailureLine = "too many parameters (the runtime file and at most three of R, L and a number)";
}

void ApplyOptions(int count) {
  bool numberTaken = false;
  for (int i = 2; i <= count; ++i) {
    const StartOption option = ParseStartOption(UpperCase(pc::ParamStr(i)));
    switch (option.kind) {
      case StartOption::Kind::Repeat: RepeatShow = true; break;
      case StartOption::Kind::NoLogo: ShowLogo = false; break;
      case StartOption::Kind::Seconds:
        // Only the first number counts.
        if (!numberTaken) {
          numberTaken = true;
          AutoAdvance = true;
          AutoSeconds = option.seconds;
        }
        break;
      case StartOption::Kind::Ignored: break;
    }
  }
}

void TellNotFound() {
  StopRequested = true;
  pc::NormVideo();
  if (!MonoDisplay) SetAttr(0x1F);
  pc::WriteLn();
  pc::WriteLn("Sorry ... that file was not found!");
  pc::WriteLn();
}

void ShowLogoPanel() {
  if (!MonoDisplay) SetAttr(0x17);
  pc::ClrScr();
  pc::Delay(200);
  DrawPanel(19, 7, 61, 12, 0x57, 9);
  if (!MonoDisplay) SetAttr(0x5E);
  PutText(21, 8, "              Lessonloom");
  if (!MonoDisplay) SetAttr(0x57);
  PutText(21, 9, "   Tutorial/Demo/Prototyping program");
  PutText(21, 10, kLogoMakerLine);
  PutText(21, 11, kLogoContactLine);
  pc::GotoXY(20, 12);
  pc::Delay(1000);
}

// The hot-key table lives on the heap for the whole run. A heap too small
// even for this leaves nothing to play with: tell it and play nothing.
void TakeHotKeyTable() {
  uint8_t* bytes = nullptr;
  constexpr uint32_t kTableBytes = sizeof(HotKeyEntry) * runfile::kMaxHotKeys;
  if (pc::MaxAvail() >= kTableBytes) bytes = pc::GetMemPtr(kTableBytes);
  if (bytes == nullptr) {
    ShowShortageBox('H');
    StopRequested = true;
    return;
  }
  HotKeyTable = reinterpret_cast<HotKeyEntry*>(bytes);
  for (int i = 0; i < runfile::kMaxHotKeys; ++i) new (&HotKeyTable[i]) HotKeyEntry{};
  HotKeyCount = 0;
}

}  // namespace

StartOption ParseStartOption(const std::string& upper) {
  if (upper == "R") return {StartOption::Kind::Repeat, 0};
  if (upper == "L") return {StartOption::Kind::NoLogo, 0};
  // A whole number: an optional sign and digits, nothing else.
  size_t i = 0;
  bool negative = false;
  if (i < upper.size() && (upper[i] == '+' || upper[i] == '-')) {
    negative = upper[i] == '-';
    ++i;
  }
  if (i == upper.size()) return {};
  uint32_t value = 0;
  for (; i < upper.size(); ++i) {
    const char c = upper[i];
    if (c < '0' || c > '9') return {};
    // Anything past 99 is ignored anyway; stop before it can overflow.
    if (value <= 99) value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value > 99 || (negative && value != 0)) return {};
  return {StartOption::Kind::Seconds, static_cast<uint16_t>(value)};
}

int PlayerMain() {
  gEndLine.clear();
  InitSwapSpace();  // before everything else: its exit handler covers the whole run
  GetCursorShape(StartCursorStart, StartCursorEnd);

  if (pc::BiosVideoMode() == kMonoVideoMode) {
    VideoSegment = pc::kMonoSegment;
    MonoDisplay = true;
  } else {
    VideoSegment = pc::kColourSegment;
    MonoDisplay = false;
  }

  pc::NormVideo();
  if (!MonoDisplay) SetAttr(0x1E);

  StopRequested = false;
  RepeatShow = false;
  ShowLogo = true;
  AutoAdvance = false;
  AutoSeconds = 0;
  ExitKeyChar = 0;
  ExitKeyScan = 0;
  EscBackTarget = -1;
  SectionClock = 1;
  RuntimeFileName.clear();

  const int count = pc::ParamCount();
  bool lookUp = true;
  if (count == 0) {
    pc::ClrScr();
    pc::Delay(200);
    pc::Write("Lessonloom runtime file name: ");
    RuntimeFileName = Clipped(pc::ReadLn(static_cast<int>(kMaxNameLength)));
  } else if (count <= kMaxParameters) {
    RuntimeFileName = Clipped(pc::ParamStr(1));
    ApplyOptions(count);
  } else {
    RefuseTooManyParameters();
    lookUp = false;
  }

  if (lookUp) {
    const std::string given = RuntimeFileName;
    std::string why;
    std::string why00;
    std::string name00;
    bool found = CanOpen(RuntimeFileName, why);
    // Only a file name without an extension gets the first section's one; a
    // "." in a directory name does not count.
    if (!found && runfile::NameDotPlace(RuntimeFileName) == std::string::npos) {
      RuntimeFileName = Clipped(RuntimeFileName + ".!00");
      name00 = RuntimeFileName;
      found = CanOpen(RuntimeFileName, why00);
    }
    if (!found) {
      TellNotFound();
      const RunEndReport report = NotFoundReport(given, why, name00, why00);
      gEndLine = report.line;
      return report.exitCode;
    }
    if (ShowLogo) ShowLogoPanel();
  }

  TakeHotKeyTable();

  while (!StopRequested) {
    // A box of an earlier pass did not end the run: play went on after it.
    LastEndBox = EndBox{};
    EmptySectionCache();
    RunPresentation();
    if (!RepeatShow) StopRequested = true;
  }

  SetCursorShape(StartCursorStart, StartCursorEnd);
  if (MonoDisplay)
    pc::NormVideo();
  else
    SetAttr(0x1F);
  const RunEndReport report =
      EndFailureCode != 0 ? RunEndReport{EndFailureCode, EndFailureLine} : BoxEndReport(LastEndBox, pc::KeysTaken());
  gEndLine = report.line;
  return report.exitCode;
}

const std::string& PlayerEndLine() { return gEndLine; }
