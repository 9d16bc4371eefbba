// What loomer record and loomer import of an asciicast share: their options
// (--idle, --waits, --speed, --max-wait, --crop) and the writing of the
// recording's source through the whole-file writer.
#pragma once
#include <ostream>
#include <string>

#include "loomer/commands/args.h"
#include "loomer/sources/recording/recording.h"
#include "loomer/sources/recording/shot_taker.h"
#include "loomer/sources/recording/source_stage.h"

namespace loomer {

struct RecordingOptions {
  recording::ShotOptions shots;
  recording::StageOptions stage;
  std::string output;
};

// Takes the option at args[i] (and its value, moving i on) when it is one
// of the shared ones: true when taken; false with `error` set for a bad
// value, false with error empty for an option that is not one of them.
bool TakeRecordingOption(const Args& args, size_t& i, RecordingOptions& options, std::string& error);

// Writes the source; tells the warnings and what was written. The exit
// code: 0 written, 2 not written.
int WriteRecording(const std::string& command, const recording::Recording& rec, const RecordingOptions& options,
                   std::ostream& out, std::ostream& err);

int CommandImportCast(const Args& args, std::ostream& out, std::ostream& err);
int CommandRecord(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace loomer
