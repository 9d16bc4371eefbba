// Arbitrary bytes as an asciicast file, read and replayed into the emulator,
// then the recording written as a source. Nothing may crash, hang, or grow
// without bound; the first byte chooses the crop window and the idle time,
// so that cropping and sampling are reached too.
#include <cstdint>
#include <sstream>
#include <string>

#include "loomer/sources/recording/cast_reader.h"
#include "loomer/sources/recording/source_stage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  recording::ShotOptions options;
  options.cropLeft = 1 + (data[0] & 3) * 20;
  options.cropTop = 1 + ((data[0] >> 2) & 3) * 10;
  options.idleMs = (data[0] & 0x10) ? 10 : 500;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  recording::CastResult r = recording::ReadCast(in, options);
  if (!r.ok) return 0;
  recording::StageOptions stage;
  stage.waits = static_cast<recording::WaitKind>((data[0] >> 5) % 3);
  std::ostringstream out;
  recording::WriteRecordingSource(
      r.recording, stage, [](const recording::Screen& s, std::ostream& o) { o.write(reinterpret_cast<const char*>(s.data()), 8); },
      out);
  return 0;
}
