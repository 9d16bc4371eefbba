// Writes the run corpus: presentations, command lines and key scripts whose
// snapshots and traces two builds of the player must give alike when a change
// is meant to change no behaviour (tools/compare-runs plays them).
//
//   write_run_corpus DIR
//
// Each case is a folder DIR/NAME with the runtime files in files/, the host
// options and the player's own parameters one to a line in options and args,
// and the key script in keys.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "loomer/build/build.h"
#include "robust/hostile_probes.h"
#include "robust/robust_run.h"
#include "robust/subprogram_probes.h"
#include "robust/tour_damages.h"

namespace {

namespace fs = std::filesystem;
using robust::Bytes;

// One folder of the corpus. The name becomes the folder's name, so it has to be unique over all
// groups: a second case of the same name would write over the first.
struct Case {
  std::string name;
  std::vector<std::pair<std::string, Bytes>> files;
  std::vector<std::string> options;
  std::vector<std::string> args;
  std::string keys;
};

// Binary mode keeps the line ends as a bare newline on every platform, so that the corpus has the
// same bytes wherever it is written.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// One item to a line keeps an item with spaces whole, but an item must not hold a newline itself.
// An empty list gives an empty file, which is still written.
std::string Lines(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += item + "\n";
  return text;
}

// Creating the files folder also makes the case's own folder above it, which the three text files
// written afterwards need.
void WriteCase(const fs::path& root, const Case& c) {
  const fs::path dir = root / c.name;
  fs::create_directories(dir / "files");
  for (const auto& [name, bytes] : c.files) {
    std::ofstream out(dir / "files" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + (dir / "files" / name).string());
  }
  WriteText(dir / "options", Lines(c.options));
  WriteText(dir / "args", Lines(c.args));
  WriteText(dir / "keys", c.keys);
}

// The tens and units digits follow ".!", so P and 3 give P.!03. The tens digit wraps at ten: 103
// would also give P.!03, so names are distinct only for numbers from 0 to 99.
std::string SectionName(const std::string& name, int number) {
  return name + ".!" + static_cast<char>('0' + number / 10 % 10) + static_cast<char>('0' + number % 10);
}

// A section's place in the build result is its file number: the first becomes NAME.!00, the second
// NAME.!01.
std::vector<std::pair<std::string, Bytes>> Files(const loomer::BuildResult& built) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (size_t i = 0; i < built.sections.size(); ++i)
    files.emplace_back(SectionName(built.name, static_cast<int>(i)), built.sections[i].bytes);
  return files;
}

// The path is taken from the source tree's root, so the tool may be started from any folder. A
// sample that does not build throws with the builder's error text, which main prints before it
// ends with 1.
loomer::BuildResult BuildSample(const std::string& relativePath) {
  std::ifstream in(std::string(LL_SOURCE_DIR) + "/" + relativePath);
  std::stringstream text;
  text << in.rdbuf();
  loomer::BuildResult built = loomer::BuildSource(text.str(), fs::path(relativePath).filename().string());
  if (!built.ok()) throw std::runtime_error(relativePath + " does not build: " + built.ErrorText());
  return built;
}

// Gives 14 cases: six fixed ones and eight with random keys. RandomKeys gives the same keys for a
// seed on every compiler, so corpora written by different builds of this tool can be compared.
std::vector<Case> TourCases() {
  const auto tour = Files(robust::Tour());
  std::vector<Case> cases = {
      {"tour-walk", tour, {}, {"DEMO", "L"}, robust::kTourWalk},
      {"tour-walk-logo", tour, {}, {"DEMO"}, std::string("Space ") + robust::kTourWalk},
      {"tour-walk-mono", tour, {"--mono"}, {"DEMO", "L"}, robust::kTourWalk},
      {"tour-walk-small-heap", tour, {"--heap-kb", "64", "--ems-kb", "0"}, {"DEMO", "R", "L"}, robust::kTourWalk},
      {"tour-advance-repeat", tour, {"--max-time", "120000"}, {"DEMO", "R", "1", "L"}, ""},
      {"tour-no-keys", tour, {}, {"DEMO"}, ""},
  };
  // Even seeds may press F10, the tour's exit key, and so also cover leaving early; odd seeds
  // never do and get deeper into the tour.
  for (uint32_t seed = 1; seed <= 8; ++seed)
    cases.push_back({"tour-random-" + std::to_string(seed),
                     tour,
                     {"--max-time", "300000"},
                     {"DEMO", "L"},
                     robust::RandomKeys(seed, 150, seed % 2 == 0)});
  return cases;
}

std::vector<Case> ExampleCases() {
  const auto example = Files(BuildSample("samples/example/example.toml"));
  std::vector<Case> cases = {{"example-no-keys", example, {}, {"EXAMPLE", "L"}, ""}};
  // Seeds 101 to 104 keep these key scripts apart from those of the tour, which uses 1 to 8.
  for (uint32_t seed = 1; seed <= 4; ++seed)
    cases.push_back({"example-random-" + std::to_string(seed),
                     example,
                     {"--max-time", "300000"},
                     {"EXAMPLE", "L"},
                     robust::RandomKeys(100 + seed, 80, false)});
  return cases;
}

// Two cases for each damage, the walk and random keys, both on the same damaged files.
std::vector<Case> DamagedTourCases() {
  std::vector<Case> cases;
  for (const robust::Damage& damage : robust::TourDamages()) {
    std::vector<Bytes> sections;
    // Tour() is built once and shared, so every damage must work on a fresh copy; otherwise the
    // damages would pile up from case to case.
    for (const auto& s : robust::Tour().sections) sections.push_back(s.bytes);
    damage.apply(sections);
    std::vector<std::pair<std::string, Bytes>> files;
    // A section left empty stands for a missing file and is not written. The number still comes
    // from its place: with section 0 emptied, the other one stays DEMO.!01.
    for (size_t i = 0; i < sections.size(); ++i)
      if (!sections[i].empty()) files.emplace_back(SectionName("DEMO", static_cast<int>(i)), sections[i]);
    const std::string name = std::string("damaged-") + damage.name;
    cases.push_back({name + "-walk", files, {}, {"DEMO", "L"}, robust::kTourWalk});
    // Seed 11 and 120 keys are what the damaged tour test plays too, so a difference found here
    // can be looked at there with the same script.
    cases.push_back(
        {name + "-random", files, {"--max-time", "300000"}, {"DEMO", "L"}, robust::RandomKeys(11, 120, false)});
  }
  return cases;
}

// Each probe is written twice, for the heap sizes and the time limit that the Probes test uses,
// under names ending in -heap480 and -heap40.
std::vector<Case> HostileCases() {
  std::vector<Case> cases;
  for (const robust::Probe& probe : robust::HostileProbes()) {
    std::vector<std::pair<std::string, Bytes>> files;
    // A probe names its section numbers itself and may leave gaps, such as 0 and 3, so the file
    // name comes from the number and not from the place in the list.
    for (const auto& [number, bytes] : probe.sections()) files.emplace_back(SectionName("P", number), bytes);
    for (const char* heapKb : {"480", "40"})
      cases.push_back({std::string("hostile-") + probe.name + "-heap" + heapKb,
                       files,
                       {"--heap-kb", heapKb, "--max-time", "600000"},
                       {"P", "L"},
                       probe.keys});
  }
  return cases;
}

// Keys across a subprogram's boundary, each played once.
std::vector<Case> SubprogramCases() {
  std::vector<Case> cases;
  for (const robust::Probe& probe : robust::SubprogramProbes()) {
    std::vector<std::pair<std::string, Bytes>> files;
    for (const auto& [number, bytes] : probe.sections()) files.emplace_back(SectionName("P", number), bytes);
    // No heap option is given, so these runs use the player's default heap, and each probe makes a
    // single case.
    cases.push_back({std::string("subprogram-") + probe.name, files, {"--max-time", "600000"}, {"P", "L"}, probe.keys});
  }
  return cases;
}

}  // namespace

// Ends with 2 for a wrong command line, 1 when building or writing failed, and 0 once every case
// is written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: write_run_corpus DIR\n";
    return 2;
  }
  try {
    const fs::path root = argv[1];
    fs::create_directories(root);
    int written = 0;
    // The braced list builds all five groups before the loop starts, so a sample that does not
    // build stops the tool before it writes any case. A failed write, however, leaves the cases
    // before it in place.
    for (const auto& group : {TourCases(), ExampleCases(), DamagedTourCases(), HostileCases(), SubprogramCases()})
      for (const Case& c : group) {
        WriteCase(root, c);
        ++written;
      }
    std::cout << written << " cases in " << root.string() << "\n";
  } catch (const std::exception& failure) {
    std::cerr << "write_run_corpus: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
