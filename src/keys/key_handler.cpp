// The common key handler of every waiting frame, the hot-key table and the
// exit key. Hot keys have the first claim on a key, then the exit key, then
// the Esc rules; what is left of a refused key is one bell.
#include "keys/key_handler.h"

#include <cstring>

#include "keys/subprogram.h"
#include "pc/dos_files.h"
#include "player/contexts.h"
#include "player/run_state.h"
#include "runfile/format.h"
#include "screen/boxes.h"

namespace fr = runfile::fr;

namespace {

constexpr uint8_t kEsc = 27;

// Reads the 55-byte record at position into buf; false when fewer came.
bool ReadRecordAt(int32_t position, uint8_t* buf) {
  if (RunFile.Seek(position) != 0) return false;
  uint32_t got = 0;
  if (RunFile.BlockRead(buf, runfile::kFrameRecordSize, got) != 0) return false;
  return got == static_cast<uint32_t>(runfile::kFrameRecordSize);
}

void AddHotKey(const uint8_t* record, int32_t position) {
  HotKeyEntry& e = HotKeyTable[HotKeyCount];
  e.Key = record[fr::hotKeyChar];
  e.ScanCode = record[fr::hotKeyScan];
  e.IsSubprogram = record[fr::hotKeyKind] == 'R';
  e.Target = position;
  ++HotKeyCount;
}

}  // namespace

bool HotKeyMatches(uint8_t key, uint8_t scan, uint8_t entryKey, uint8_t entryScan) {
  if (UpCase(key) != entryKey) return false;
  return key != 0 || scan == entryScan;
}

void LoadHotKeys() {
  if (HotKeyTable == nullptr) return;
  for (int i = 0; i < runfile::kMaxHotKeys; ++i) HotKeyTable[i] = HotKeyEntry{0, 0, 0, false};
  HotKeyCount = 0;
  SectionRun* run = CurrentRun;
  if (run == nullptr || run->frameRecord == nullptr) return;
  uint8_t* record = run->frameRecord;
  if (!ReadRecordAt(0, record)) return;
  if (record[fr::hotKeyKind] == 'N' || record[fr::hotKeyKind] == 'R') AddHotKey(record, 0);

  // A valid file has neither a loop in its chain nor more than 20 hot-key
  // frames. Reading stops at a record the chain has passed already (it would
  // only repeat itself), and at a 21st hot-key frame, which finds the table
  // full: the first 20 are kept.
  int32_t passed[runfile::kMaxHotKeys + 1];
  int passedCount = 0;
  passed[passedCount++] = 0;
  while (true) {
    const int32_t next = runfile::Get32(record, fr::nextHotKeyPos);
    if (next <= 0) break;
    bool seen = false;
    for (int i = 0; i < passedCount; ++i) seen = seen || passed[i] == next;
    if (seen || HotKeyCount >= runfile::kMaxHotKeys) break;
    if (!ReadRecordAt(next, record)) break;
    if (passedCount < runfile::kMaxHotKeys + 1) passed[passedCount++] = next;
    AddHotKey(record, next);
  }
}

bool FindHotKey(uint8_t key, uint8_t scan, int32_t& target, bool& isSubprogram) {
  target = -1;
  isSubprogram = false;
  if (HotKeyTable == nullptr) return false;
  const int count = HotKeyCount < runfile::kMaxHotKeys ? HotKeyCount : runfile::kMaxHotKeys;
  for (int i = 0; i < count; ++i) {
    const HotKeyEntry& e = HotKeyTable[i];
    if (HotKeyMatches(key, scan, e.Key, e.ScanCode)) {
      target = e.Target;
      isSubprogram = e.IsSubprogram;
      return true;
    }
  }
  return false;
}

bool IsExitKey(uint8_t key, uint8_t scan) {
  // Before the first frame has set it there is no exit key at all (a pair
  // of zeros is not a key).
  if (ExitKeyChar == 0 && ExitKeyScan == 0) return false;
  return HotKeyMatches(key, scan, ExitKeyChar, ExitKeyScan);
}

void HandleFrameKey(uint8_t key, uint8_t scan, char frameType, int32_t escBackTarget, bool& hotKeyTaken,
                    bool& escPressed) {
  hotKeyTaken = false;
  SectionRun* run = CurrentRun;
  FrameLoop* loop = CurrentLoop;

  if (!PageMode && FindHotKey(key, scan, HotKeyTarget, HotKeyIsSubprogram)) {
    hotKeyTaken = true;
    if (HotKeyTarget == CurrentFramePos) return;  // already on that frame
    if (HotKeyIsSubprogram) {
      const int32_t framePos = CurrentFramePos;
      RunSubprogram();
      CurrentRun = run;
      CurrentLoop = loop;
      CurrentFramePos = framePos;
      // The exit key or a jump inside the subprogram ends the caller's loops
      // too: the frame that called must stop waiting (an 'S' frame would
      // otherwise go on waiting for its key with the presentation ended).
      if (StopRequested && loop != nullptr) loop->LevelStop = true;
      return;
    }
    if (run != nullptr) run->SectionStop = true;
    if (loop != nullptr) loop->LevelStop = true;
    HotKeyJumpPending = true;
    StopRequested = true;
    WaitCut = true;
    return;
  }

  if (IsExitKey(key, scan)) {
    if (loop != nullptr) loop->LevelStop = true;
    StopRequested = true;
    return;
  }

  if (frameType == 'T') WaitCut = true;

  if (key == kEsc) {
    if (EscLeaves) escPressed = true;
    if (EscReturns && escBackTarget >= 0) {
      if (run != nullptr) run->SectionStop = true;
      GoBackPending = true;
      if (run != nullptr && run->fileName != nullptr) GoBackFile = run->fileName->substr(0, runfile::kMaxTextLength);
      WaitCut = true;
    }
  }

  if (!GoBackPending && (frameType == 'E' || frameType == 'O' || frameType == 'S')) RingBell();
}
