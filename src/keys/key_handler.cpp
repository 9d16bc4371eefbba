// The common key handler of every waiting frame, the hot-key table and the
// exit key. Hot keys have the first claim on a key, then the exit key, then
// the Esc rules; what is left of a refused key is one bell.
#include "keys/key_handler.h"

#include <cstring>

#include "keys/subprogram.h"
#include "pc/dos_files.h"
#include "pc/keyboard.h"
#include "runfile/format.h"
#include "runfile/records.h"
#include "screen/boxes.h"
#include "state/context.h"

namespace {

constexpr uint8_t kEsc = 27;

// Reads the 55-byte record at position into buf; false when fewer came.
bool ReadRecordAt(pc::RecordFile& file, int32_t position, uint8_t* buf) {
  if (file.Seek(position) != 0) return false;
  uint32_t got = 0;
  if (file.BlockRead(buf, runfile::kFrameRecordSize, got) != 0) return false;
  return got == static_cast<uint32_t>(runfile::kFrameRecordSize);
}

void AddHotKey(RunState& s, const uint8_t* record, int32_t position) {
  HotKeyEntry& e = s.HotKeyTable[s.HotKeyCount];
  const runfile::FrameRecordView rec(record);
  e.Key = rec.hotKeyChar();
  e.ScanCode = rec.hotKeyScan();
  e.IsSubprogram = rec.hotKeyKind() == 'R';
  e.Target = position;
  ++s.HotKeyCount;
}

}  // namespace

bool HotKeyMatches(uint8_t key, uint8_t scan, uint8_t entryKey, uint8_t entryScan) {
  if (UpCase(key) != entryKey) return false;
  return key != 0 || scan == entryScan;
}

pc::KeyStroke ReadFrameKey(const Context& cx) {
  const pc::KeyStroke key = cx.machine.keyboard.ReadKeyPair();
  if (cx.s.KeyClickOn) KeyClick(cx.machine);
  return key;
}

void LoadHotKeys(Context& cx) {
  RunState& s = cx.s;
  if (s.HotKeyTable == nullptr) return;
  for (int i = 0; i < runfile::kMaxHotKeys; ++i) s.HotKeyTable[i] = HotKeyEntry{0, 0, 0, false};
  s.HotKeyCount = 0;
  SectionRun* run = cx.run;
  if (run == nullptr || run->frameRecord == nullptr) return;
  uint8_t* record = run->frameRecord;
  if (!ReadRecordAt(s.RunFile, 0, record)) return;
  const runfile::FrameRecordView rec(record);
  if (rec.hotKeyKind() == 'N' || rec.hotKeyKind() == 'R') AddHotKey(s, record, 0);

  // A valid file has neither a loop in its chain nor more than 20 hot-key
  // frames. Reading stops at a record the chain has passed already (it would
  // only repeat itself), and at a 21st hot-key frame, which finds the table
  // full: the first 20 are kept.
  int32_t passed[runfile::kMaxHotKeys + 1];
  int passedCount = 0;
  passed[passedCount++] = 0;
  while (true) {
    const int32_t next = rec.nextHotKeyPos();
    if (next <= 0) break;
    bool seen = false;
    for (int i = 0; i < passedCount; ++i) seen = seen || passed[i] == next;
    if (seen || s.HotKeyCount >= runfile::kMaxHotKeys) break;
    if (!ReadRecordAt(s.RunFile, next, record)) break;
    if (passedCount < runfile::kMaxHotKeys + 1) passed[passedCount++] = next;
    AddHotKey(s, record, next);
  }
}

bool FindHotKey(const RunState& s, uint8_t key, uint8_t scan, int32_t& target, bool& isSubprogram) {
  target = -1;
  isSubprogram = false;
  if (s.HotKeyTable == nullptr) return false;
  const int count = s.HotKeyCount < runfile::kMaxHotKeys ? s.HotKeyCount : runfile::kMaxHotKeys;
  for (int i = 0; i < count; ++i) {
    const HotKeyEntry& e = s.HotKeyTable[i];
    if (HotKeyMatches(key, scan, e.Key, e.ScanCode)) {
      target = e.Target;
      isSubprogram = e.IsSubprogram;
      return true;
    }
  }
  return false;
}

bool IsExitKey(const RunState& s, uint8_t key, uint8_t scan) {
  // Before the first frame has set it there is no exit key at all (a pair
  // of zeros is not a key).
  if (s.ExitKeyChar == 0 && s.ExitKeyScan == 0) return false;
  return HotKeyMatches(key, scan, s.ExitKeyChar, s.ExitKeyScan);
}

KeyOutcome HandleFrameKey(Context& cx, uint8_t key, uint8_t scan, char frameType, int32_t escBackTarget) {
  RunState& s = cx.s;
  KeyOutcome got;

  int32_t target = -1;
  bool isCall = false;
  if (!s.PageMode && FindHotKey(s, key, scan, target, isCall)) {
    got.hotKey = true;
    if (target == s.CurrentFramePos) return got;  // already on that frame
    if (isCall) {
      const int32_t framePos = s.CurrentFramePos;
      // The exit key or a jump inside the subprogram ends the caller's
      // levels too: the frame that called must stop waiting (an 'S' frame
      // would otherwise go on waiting for its key with the presentation
      // ended).
      got.outcome = RunSubprogram(cx, target);
      s.CurrentFramePos = framePos;
      return got;
    }
    s.HotKeyTarget = target;
    s.WaitCut = true;
    got.outcome = Outcome::kJump;
    return got;
  }

  if (IsExitKey(s, key, scan)) {
    got.outcome = Outcome::kStopAll;
    return got;
  }

  // Any other key ends a timed frame's wait.
  if (frameType == 'T') s.WaitCut = true;

  if (key == kEsc) {
    if (s.EscLeaves) got.escPressed = true;
    if (s.EscReturns && escBackTarget >= 0) {
      got.outcome = Outcome::kBackToMenu;
      s.WaitCut = true;
    }
  }

  if (got.outcome != Outcome::kBackToMenu && (frameType == 'E' || frameType == 'O' || frameType == 'S'))
    RingBell(cx.machine);
  return got;
}
