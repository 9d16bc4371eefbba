// Hand-made hostile presentations (hostile_probes.cpp) end in a defined way.
#include <gtest/gtest.h>

#include <string>

#include "robust/hostile_probes.h"
#include "robust/robust_run.h"
#include "robust/subprogram_probes.h"
#include "support/player_run.h"

namespace robust {
namespace {

class Probes : public ::testing::TestWithParam<Probe> {};

// Each probe's files are written once and played on both heaps, so the second run starts from the
// same files unless the first left something behind, which leftBehind would report.
TEST_P(Probes, EndInADefinedWay) {
  TempDir dir;
  // The section number becomes two digits, so 3 gives P.!03; it must stay below 100, since 100
  // would give ':' as its first digit.
  for (const auto& [n, bytes] : GetParam().sections())
    dir.Write(std::string("P.!") + static_cast<char>('0' + n / 10) + static_cast<char>('0' + n % 10), bytes);
  for (uint32_t heapKb : {480u, 40u}) {
    const InProcessResult r = PlayInProcess(
        {.dir = dir.Path(), .args = {"P", "L"}, .keys = GetParam().keys, .heapKb = heapKb, .maxTimeMs = 600000});
    SCOPED_TRACE(heapKb);
    EXPECT_EQ(r.exception, "");
    EXPECT_EQ(UndefinedEnd(r), "");
    EXPECT_TRUE(r.stackGivenBack);
    // A run that the host cut off at the time limit has not returned, so its heap is not held
    // against it here; the stack budget is checked in both cases.
    if (r.returned) {
      EXPECT_TRUE(r.heapGivenBack);
    }
    for (const std::string& name : r.leftBehind) ADD_FAILURE() << "left behind: " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Hostile, Probes, ::testing::ValuesIn(HostileProbes()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });
// The same test body runs both probe lists; the suite prefix keeps their test names apart, and
// within a list each name must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AcrossASubprogram, Probes, ::testing::ValuesIn(SubprogramProbes()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace robust
