// A fault found in a source, at its place in the text.
#pragma once
#include <cstdint>
#include <string>

namespace loomer {

// A place in the source text: 1-based line and column, 0 when there is none.
struct SourcePlace {
  int line = 0;
  int column = 0;
};

// A fault in the source, thrown to the top of the build and turned into one
// SourceError there.
struct SourceFault {
  int line = 0;
  int column = 0;
  std::string message;
};

// The steps of a build, in the order their faults are reported: every fault
// reading the head and the frames' fields comes before any fault of a
// screen, then the presentation settings, then the links.
enum BuildStep { kFields = 1, kScreens = 2, kSettings = 3, kLinks = 4, kNoFault = 5 };

// The fault a build reports: of the earliest step, and within a step the
// one met first (the lowest order).
class FirstFault {
 public:
  void Note(int step, const SourceFault& f, uint64_t order = 0) {
    if (step_ == 0 || step < step_ || (step == step_ && order < order_)) {
      step_ = step;
      order_ = order;
      fault_ = f;
    }
  }
  // Faults of this step may still be the one reported.
  bool Doing(int step) const { return step_ == 0 || step < step_; }
  int Step() const { return step_; }  // 0: none yet
  SourceFault& Fault() { return fault_; }

 private:
  int step_ = 0;
  uint64_t order_ = 0;
  SourceFault fault_;
};

// A fault as the build reports it.
struct SourceError {
  std::string file;  // the source's name as given
  int line = 0;      // 1-based; 0 when the fault has no place in the text
  int column = 0;
  std::string message;
  // "file:line:column: message"
  std::string Text() const;
};

}  // namespace loomer
