// Entry frames ('E' and 'O'): the screen shows an input field, and the viewer
// must press the keys the author scripted, one after another, while the
// field reacts. A wrong key goes to the common key handler (one bell).
#include "frames/entry.h"

#include "keys/key_handler.h"
#include "pc/keyboard.h"
#include "pc/screen_geometry.h"
#include "pc/video.h"
#include "runfile/format.h"
#include "screen/boxes.h"
#include "screen/screen.h"
#include "state/context.h"

namespace {

constexpr uint8_t kEnterStep = 13;
constexpr uint8_t kEnterStepAlt = 251;
constexpr uint8_t kUpStep = 24;
constexpr uint8_t kDownStep = 25;
constexpr uint8_t kRightStep = 26;
constexpr uint8_t kLeftStep = 27;
constexpr uint8_t kDelStep = 127;
constexpr uint8_t kBackspaceStep = 225;
constexpr size_t kMaxEdit = runfile::kMaxTextLength;

// The first `length` characters from (col, row) on, as video memory holds
// them; the field cannot reach past the screen's last cell.
std::string FieldOnScreen(pc::Machine& machine, uint8_t col, uint8_t row, uint8_t length) {
  std::string text;
  const uint8_t* video = VideoMem(machine);
  const int first = pc::CellIndex(col, row);
  for (int i = 0; i < length && text.size() < kMaxEdit; ++i) {
    const int cell = first + i;
    if (cell < 0 || cell >= pc::kScreenCells) break;
    text += static_cast<char>(video[cell * 2]);
  }
  return text;
}

struct EntryRun {
  EditState edit;
  uint8_t fieldCol = 1;
  uint8_t fieldRow = 1;
  bool finished = false;
};

void PlaceCursor(pc::Machine& machine, const EntryRun& e, int row) {
  machine.video.SetCursorPos(e.fieldCol + e.edit.position - 1, row);
}

void CarryOutStep(Context& cx, EntryRun& e, uint8_t code) {
  switch (code) {
    case kEnterStep:
    case kEnterStepAlt: e.finished = true; break;
    case kUpStep:
      if (e.fieldRow > 1) --e.fieldRow;
      break;
    case kDownStep:
      if (e.fieldRow < pc::kScreenRows) ++e.fieldRow;
      break;
    case kRightStep:
      if (cx.machine.video.CursorCol() < pc::kScreenCols) ++e.edit.position;
      break;
    case kLeftStep:
      if (cx.machine.video.CursorCol() > 1) --e.edit.position;
      break;
    case kDelStep:
      DeleteEditChar(e.edit);
      ShowEditText(cx, e.fieldCol, static_cast<uint8_t>(cx.machine.video.CursorRow()), e.edit.text);
      break;
    case kBackspaceStep:
      if (e.edit.position > 1) {
        --e.edit.position;
        DeleteEditChar(e.edit);
        ShowEditText(cx, e.fieldCol, static_cast<uint8_t>(cx.machine.video.CursorRow()), e.edit.text);
      }
      break;
    default: break;
  }
  PlaceCursor(cx.machine, e, e.fieldRow);
}

void CarryOutChar(Context& cx, EntryRun& e, uint8_t ch) {
  TypeEditChar(e.edit, FrameRecordOf(cx).editMode(), ch);
  const int row = cx.machine.video.CursorRow();
  ShowEditText(cx, e.fieldCol, static_cast<uint8_t>(row), e.edit.text);
  if (cx.machine.video.CursorCol() < pc::kScreenCols) ++e.edit.position;
  PlaceCursor(cx.machine, e, row);
}

}  // namespace

bool MatchesSpecialKey(uint8_t code, uint8_t key, uint8_t scan) {
  if (code == kBackspaceStep) return key == 8;
  if (code == kEnterStepAlt) return key == 13;
  if (key != 0) return false;
  switch (code) {
    case kUpStep: return scan == 72;
    case kDownStep: return scan == 80;
    case kRightStep: return scan == 77;
    case kLeftStep: return scan == 75;
    case kDelStep: return scan == 83;
    default: return false;
  }
}

bool EntryKeyMatches(uint8_t code, uint8_t key, uint8_t scan, bool matchAnyCase) {
  if (key == code) return true;
  if (matchAnyCase && UpCase(code) == UpCase(key)) return true;
  return (code < 32 || code > 126) && MatchesSpecialKey(code, key, scan);
}

bool IsEntryStepCode(uint8_t code) {
  switch (code) {
    case kEnterStep:
    case kEnterStepAlt:
    case kUpStep:
    case kDownStep:
    case kRightStep:
    case kLeftStep:
    case kDelStep:
    case kBackspaceStep: return true;
    default: return false;
  }
}

std::string ShownEditText(const std::string& text) {
  std::string shown;
  for (char c : text) {
    const uint8_t u = static_cast<uint8_t>(c);
    if (u >= 32 && u <= 126) shown += c;
  }
  return shown;
}

void TypeEditChar(EditState& edit, uint8_t editMode, uint8_t ch) {
  std::string& t = edit.text;
  const int16_t pos = edit.position;
  if (editMode == 'E') {
    if (!edit.overwriteStarted) {
      t.assign(t.size(), ' ');
      edit.overwriteStarted = true;
    }
    // Left of the field (a Left step from a field that does not start in
    // column 1) the character has no place: it is not kept, the field stays
    // as it was. Beyond the text's end it is not kept either.
    if (pos >= 1 && static_cast<size_t>(pos) <= t.size()) t[pos - 1] = static_cast<char>(ch);
  } else if (editMode == 'I') {
    if (ch < 32 || ch > 126) return;
    if (!t.empty()) t.pop_back();
    // Left of the field it goes in at the field's start, past the end at
    // the end.
    size_t at = pos < 1 ? 0 : static_cast<size_t>(pos - 1);
    if (at > t.size()) at = t.size();
    t.insert(at, 1, static_cast<char>(ch));
    if (t.size() > kMaxEdit) t.resize(kMaxEdit);
  } else {
    if (t.size() < kMaxEdit) t += static_cast<char>(ch);
  }
}

void DeleteEditChar(EditState& edit) {
  std::string& t = edit.text;
  if (edit.position >= 1 && static_cast<size_t>(edit.position) <= t.size()) t.erase(edit.position - 1, 1);
  if (t.size() < kMaxEdit) t += ' ';
}

void ShowEditText(const Context& cx, uint8_t col, uint8_t row, const std::string& text) {
  const std::string shown = ShownEditText(text);
  PutChars(cx.machine, col, row, shown);
  const uint8_t mode = FrameRecordOf(cx).typeColourMode();
  const uint8_t typeAttr = FrameRecordOf(cx).typeAttr();
  if (mode == 'C') {
    PutAttrs(cx.machine, col, row, static_cast<int16_t>(shown.size()), typeAttr);
  } else if (mode == 'F') {
    // The background stays; typeAttr becomes the foreground.
    uint8_t* video = VideoMem(cx.machine);
    const int first = pc::CellIndex(col, row);
    for (size_t i = 0; i < shown.size(); ++i) {
      const int cell = first + static_cast<int>(i);
      if (cell < 0 || cell >= pc::kScreenCells) continue;
      video[cell * 2 + 1] = static_cast<uint8_t>((video[cell * 2 + 1] & 0xF0) + typeAttr);
    }
  }
}

Outcome RunEntryFrame(Context& cx) {
  if (cx.run == nullptr || cx.run->frameRecord == nullptr) return Outcome::kGoOn;
  RunState& s = cx.s;
  EntryRun e;
  const uint8_t editMode = FrameRecordOf(cx).editMode();
  e.fieldCol = FrameRecordOf(cx).cursorCol();
  e.fieldRow = FrameRecordOf(cx).cursorRow();
  if (editMode == 'E' || editMode == 'I')
    e.edit.text = FieldOnScreen(cx.machine, e.fieldCol, e.fieldRow, FrameRecordOf(cx).fieldLength());
  const bool matchAnyCase = FrameRecordOf(cx).matchAnyCase() != 0;
  // The script is copied: a subprogram run from a hot key reads other
  // frames' texts into FrameText.
  const std::string script = s.FrameText;

  Outcome outcome = Outcome::kGoOn;
  for (char c : script) {
    if (e.finished || outcome != Outcome::kGoOn) break;
    const uint8_t code = static_cast<uint8_t>(c);
    bool accepted = false;
    while (!accepted && !e.finished && outcome == Outcome::kGoOn) {
      const pc::KeyStroke pair = ReadFrameKey(cx);
      const uint8_t key = pair.ch;
      const uint8_t scan = pair.scan;
      if (EntryKeyMatches(code, key, scan, matchAnyCase)) {
        if (IsEntryStepCode(code))
          CarryOutStep(cx, e, code);
        else
          CarryOutChar(cx, e, code);
        accepted = true;
      } else {
        const int col = cx.machine.video.CursorCol();
        const int row = cx.machine.video.CursorRow();
        outcome = HandleFrameKey(cx, key, scan, 'E', cx.escBackTarget).outcome;
        cx.machine.video.SetCursorPos(col, row);
      }
    }
  }
  return outcome;
}
