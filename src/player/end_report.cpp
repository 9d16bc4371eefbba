// The plain-words line and exit code for the way a run ended.
#include "player/end_report.h"

RunEndReport NotFoundReport(const std::string& name, const std::string& why, const std::string& name00,
                            const std::string& why00) {
  const std::string shown = name.empty() ? "(no name)" : name;
  if (name00.empty()) return {kExitCannotOpen, shown + ": " + why};
  // The more telling of the two reasons: NAME.!00 that is there but cannot
  // be read says more than a NAME that is not there at all.
  if (why00 != "not found") return {kExitCannotOpen, name00 + ": " + why00};
  if (why != "not found") return {kExitCannotOpen, shown + ": " + why + ", and " + name00 + " is not found"};
  return {kExitCannotOpen, shown + ": not found (nor " + name00 + ")"};
}

RunEndReport BoxEndReport(const EndBox& box, uint32_t keysTakenNow) {
  // A key taken after the box: the viewer went on, and left by choice.
  if (keysTakenNow != box.keysTaken) return {};
  switch (box.code) {
    case 'C':
      return {kExitDamaged, box.fileName + ": damaged runtime file (the frame at byte " + std::to_string(box.framePos) +
                                " cannot be played)"};
    case 'F':
      return {kExitCannotOpen, box.fileName + ": " + (box.openFailure.empty() ? "not found" : box.openFailure) +
                                   " (the presentation leads there)"};
    case 'H': return {kExitShortage, "not enough memory to play on (heap shortage; --heap-kb gives more)"};
    case 'S': return {kExitShortage, "not enough stack to play on (the presentation nests too deep)"};
    default: return {};
  }
}
