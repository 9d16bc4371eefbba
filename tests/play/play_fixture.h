// Playing a presentation end to end: a loomer source is built into a scratch
// directory and the lessonloom program plays it headless with a key script.
// The frames played are read back from the trace as "label" (or
// "label@NN" outside section 00) so that a test states the road taken.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "loomer/build/build.h"
#include "support/player_run.h"
#include "support/screen_diff.h"

namespace play {

class PlayTest : public ::testing::Test {
 protected:
  // Builds source as NAME (from its [presentation]) into the scratch
  // directory or a subdirectory of it; a failed build fails the test.
  void Build(const std::string& source, const std::string& subdir = "") {
    built_ = loomer::BuildToDirectory(source, subdir.empty() ? dir_.Path() : dir_.File(subdir));
    ASSERT_TRUE(built_.ok()) << built_.ErrorText();
    for (const auto& [label, place] : built_.labels) names_[place] = label;
  }

  // Plays with the logo panel off and a generous time limit.
  PlayerResult Play(const std::string& keys, std::vector<std::string> args = {},
                    std::vector<std::string> hostOptions = {}) {
    PlayerRun run;
    run.workDir = dir_.Path();
    run.keys = keys;
    run.hostOptions = {"--max-time", "600000"};
    for (auto& o : hostOptions) run.hostOptions.push_back(std::move(o));
    if (args.empty()) args = {built_.name, "L"};
    run.playerArgs = std::move(args);
    return RunPlayer(run);
  }

  // The frames read, in order, by label; a frame of another section than 00
  // gets "@NN", one without a label "?POS@NN".
  std::vector<std::string> Road(const PlayerResult& r) const {
    std::vector<std::string> out;
    for (const TraceEvent& e : r.Events("frame")) {
      const std::string file = e.Str("file");
      const size_t bang = file.rfind('!');
      const int section = bang == std::string::npos ? -1 : std::atoi(file.c_str() + bang + 1);
      const int32_t pos = static_cast<int32_t>(e.Num("pos"));
      auto it = names_.find({section, pos});
      std::string name = it != names_.end() ? it->second : "?" + std::to_string(pos);
      if (section != 0) name += "@" + file.substr(bang == std::string::npos ? 0 : bang + 1);
      out.push_back(name);
    }
    return out;
  }

  // Time of the first event ev after (or at) time from; -1 when none.
  static int64_t TimeOf(const PlayerResult& r, const std::string& ev, int64_t from = 0) {
    for (const TraceEvent& e : r.trace)
      if (e.ev == ev && e.t >= from) return e.t;
    return -1;
  }
  // Time at which the frame with this label was read (the n-th time, 0-based).
  int64_t FrameTime(const PlayerResult& r, const std::string& label, int n = 0) const {
    const auto place = built_.labels.at(label);
    for (const TraceEvent& e : r.Events("frame")) {
      const std::string file = e.Str("file");
      const size_t bang = file.rfind('!');
      const int section = bang == std::string::npos ? -1 : std::atoi(file.c_str() + bang + 1);
      if (section == place.first && e.Num("pos") == place.second && n-- == 0) return e.t;
    }
    return -1;
  }
  std::string Boxes(const PlayerResult& r) const {
    std::string out;
    for (const TraceEvent& e : r.Events("box")) out += e.Str("code");
    return out;
  }
  const std::string& Name() const { return built_.name; }
  int32_t Pos(const std::string& label) const { return built_.labels.at(label).second; }

  TempDir dir_;
  loomer::BuildResult built_;
  std::map<std::pair<int, int32_t>, std::string> names_;
};

using Road = std::vector<std::string>;

}  // namespace play
