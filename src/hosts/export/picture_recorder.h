// A recording of the pictures a host is handed (the animated GIF), as the
// recording host sees it: the recorder itself lives in the picture module,
// so that a run without one never loads the picture libraries.
#pragma once
#include <cstdint>
#include <string>

namespace exporthost {

class PictureRecorder {
 public:
  virtual ~PictureRecorder() = default;
  // The screen as it was presented at atMs (times never go back).
  virtual void Picture(const uint8_t* cells, int64_t atMs) = 0;
  // The playback ended at endMs; false when writing failed.
  virtual bool Finish(int64_t endMs) = 0;
  // Why Finish failed, in words ("the GIF recording r.gif could not be
  // written: No space left on device").
  virtual std::string Failure() const = 0;
};

}  // namespace exporthost
