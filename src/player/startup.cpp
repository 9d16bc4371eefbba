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
#include "player/cached_reads.h"
#include "player/end_report.h"
#include "player/section_run.h"
#include "runfile/format.h"
#include "screen/boxes.h"
#include "screen/screen.h"
#include "state/context.h"
#include "swapexec/swap_space.h"

namespace {

constexpr uint8_t kMonoVideoMode = 7;
constexpr int kMaxParameters = 4;

// Opens the file as the run's file; `why` says why it does not open. The
// file found stays open: the first pass plays it without opening it again.
bool OpenRunFile(pc::Machine& machine, RunState& s, std::string& why) {
  s.RunFile.Assign(s.RuntimeFileName);
  if (s.RunFile.Reset() != 0) {
    why = machine.files.LastOpenFailure();
    return false;
  }
  return true;
}

void RefuseTooManyParameters(pc::Machine& machine, RunState& s) {
  RingBell(machine);
  machine.console.GotoXY(29, 15);
  machine.console.Write("TOO MANY PARAMETERS!!");
  machine.timer.Delay(100);
  machine.console.GotoXY(29, 17);
  machine.console.Write(" Please try again ..");
  machine.timer.Delay(4000);
  s.EndFailureCode = kExitTooManyParameters;
  s.EndFailureLine = "too many parameters (the runtime file and at most three of R, L and a number)";
}

void ApplyOptions(pc::Machine& machine, RunState& s, int count) {
  bool numberTaken = false;
  for (int i = 2; i <= count; ++i) {
    const StartOption option = ParseStartOption(UpperCase(machine.system.ParamStr(i)));
    switch (option.kind) {
      case StartOption::Kind::Repeat: s.RepeatShow = true; break;
      case StartOption::Kind::NoLogo: s.ShowLogo = false; break;
      case StartOption::Kind::Seconds:
        // Only the first number counts.
        if (!numberTaken) {
          numberTaken = true;
          s.AutoAdvance = true;
          s.AutoSeconds = option.seconds;
        }
        break;
      case StartOption::Kind::Ignored: break;
    }
  }
}

void TellNotFound(pc::Machine& machine, const RunState& s) {
  machine.console.NormVideo();
  if (!s.MonoDisplay) SetAttr(machine, 0x1F);
  machine.console.WriteLn();
  machine.console.WriteLn("Sorry ... that file was not found!");
  machine.console.WriteLn();
}

void ShowLogoPanel(pc::Machine& machine, const RunState& s) {
  if (!s.MonoDisplay) SetAttr(machine, 0x17);
  machine.console.ClrScr();
  machine.timer.Delay(200);
  DrawPanel(machine, 19, 7, 61, 12, 0x57, 9, s.MonoDisplay);
  if (!s.MonoDisplay) SetAttr(machine, 0x5E);
  PutText(machine, 21, 8, "              Lessonloom");
  if (!s.MonoDisplay) SetAttr(machine, 0x57);
  PutText(machine, 21, 9, "   Tutorial/Demo/Prototyping program");
  PutText(machine, 21, 10, kLogoMakerLine);
  PutText(machine, 21, 11, kLogoContactLine);
  machine.console.GotoXY(20, 12);
  machine.timer.Delay(1000);
}

// The hot-key table lives on the heap for the whole run. A heap too small
// even for this leaves nothing to play with: tell it and play nothing
// (false).
bool TakeHotKeyTable(Context& cx) {
  RunState& s = cx.s;
  uint8_t* bytes = nullptr;
  constexpr uint32_t kTableBytes = sizeof(HotKeyEntry) * runfile::kMaxHotKeys;
  if (cx.machine.memory.MaxAvail() >= kTableBytes) bytes = cx.machine.memory.GetMemPtr(kTableBytes);
  if (bytes == nullptr) {
    ShowShortageBox(cx, 'H');
    return false;
  }
  s.HotKeyTable = reinterpret_cast<HotKeyEntry*>(bytes);
  for (int i = 0; i < runfile::kMaxHotKeys; ++i) new (&s.HotKeyTable[i]) HotKeyEntry{};
  s.HotKeyCount = 0;
  return true;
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

int PlayerMain(Context& cx) {
  // The run state is a fresh one: the settings below start from their
  // values before start-up.
  RunState& s = cx.s;
  s.EndLine.clear();
  InitSwapSpace(cx.machine, s.SwapState);  // before everything else: its exit handler covers the whole run
  GetCursorShape(cx.machine, s.StartCursorStart, s.StartCursorEnd);

  if (cx.machine.video.BiosVideoMode() == kMonoVideoMode) {
    s.VideoSegment = pc::kMonoSegment;
    s.MonoDisplay = true;
  } else {
    s.VideoSegment = pc::kColourSegment;
    s.MonoDisplay = false;
  }

  cx.machine.console.NormVideo();
  if (!s.MonoDisplay) SetAttr(cx.machine, 0x1E);

  const int count = cx.machine.system.ParamCount();
  bool lookUp = true;
  bool stop = false;  // no (further) pass
  bool nothingChosen = false;  // the name asked for was left empty
  if (count == 0) {
    cx.machine.console.ClrScr();
    cx.machine.timer.Delay(200);
    cx.machine.console.Write("Lessonloom runtime file name: ");
    s.RuntimeFileName = runfile::LimitName(cx.machine.console.ReadLn(static_cast<int>(runfile::kMaxNameLength)));
    // Enter on an empty name chooses nothing: the run goes as it always
    // has (the logo, then the end), and its one line says so.
    nothingChosen = s.RuntimeFileName.empty();
  } else if (count <= kMaxParameters) {
    s.RuntimeFileName = runfile::LimitName(cx.machine.system.ParamStr(1));
    ApplyOptions(cx.machine, s, count);
  } else {
    RefuseTooManyParameters(cx.machine, s);
    lookUp = false;
    stop = true;
  }

  if (lookUp) {
    const std::string given = s.RuntimeFileName;
    std::string why;
    std::string why00;
    std::string name00;
    bool found = OpenRunFile(cx.machine, s, why);
    // Only a file name without an extension gets the first section's one; a
    // "." in a directory name does not count.
    if (!found && runfile::NameDotPlace(s.RuntimeFileName) == std::string::npos) {
      s.RuntimeFileName = runfile::LimitName(s.RuntimeFileName + ".!00");
      name00 = s.RuntimeFileName;
      found = OpenRunFile(cx.machine, s, why00);
    }
    if (!found) {
      TellNotFound(cx.machine, s);
      const RunEndReport report = NotFoundReport(given, why, name00, why00);
      s.EndLine = report.line;
      return report.exitCode;
    }
    if (s.ShowLogo) ShowLogoPanel(cx.machine, s);
  }

  if (!TakeHotKeyTable(cx)) stop = true;

  while (!stop) {
    // A box of an earlier pass did not end the run: play went on after it.
    s.LastEndBox = EndBox{};
    EmptySectionCache(s);
    // A stop of everything (or a jump nothing took up) ends the passes.
    stop = RunPresentation(cx) != Outcome::kGoOn || !s.RepeatShow;
  }
  // The file found stays open until its pass; with no pass it closes here.
  if (s.RunFile.open) (void)s.RunFile.Close();

  SetCursorShape(cx.machine, s.StartCursorStart, s.StartCursorEnd);
  if (s.MonoDisplay)
    cx.machine.console.NormVideo();
  else
    SetAttr(cx.machine, 0x1F);
  const RunEndReport report = s.EndFailureCode != 0 ? RunEndReport{s.EndFailureCode, s.EndFailureLine}
                                                    : BoxEndReport(s.LastEndBox, cx.machine.keyboard.KeysTaken());
  s.EndLine = report.line;
  if (nothingChosen && s.EndLine.empty()) s.EndLine = "no presentation was chosen (the name was left empty)";
  return report.exitCode;
}
