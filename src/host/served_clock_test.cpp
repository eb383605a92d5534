// The clock of `vyn --serve --clock-start MS`: the real program's core reads
// the chosen instant, whatever the machine's clock says, and its local dates
// follow TZ.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/os_test_support.h"
#include "support/serving_child.h"
#include "support/test_support.h"

namespace vyn::host {
namespace {

using testing::ServingChild;

// 2026-12-31 23:59:00 in Los Angeles, 2027-01-01 07:59:00 UTC.
constexpr uint64_t kNewYearsEve = 1'798'790'340'000;
// Far more than start-up and two commands take, far less than a minute.
constexpr uint64_t kLeeway = 30'000;

TEST(ServedClock, TheCoreStartsAtTheChosenInstantInTheChosenZone) {
  vyn::testing::ScopedTimeZone zone("America/Los_Angeles");
  vyn::testing::TempDir data_home;
  ServingChild child(data_home.path(), {"--clock-start", std::to_string(kNewYearsEve)});
  ASSERT_NE(child.port(), 0) << child.standard_error();

  const Json task = child.invoke("create_task", {{"input", {{"title", "Last one"}}}}).json()["ok"];
  const uint64_t created = task["createdAt"];
  EXPECT_GE(created, kNewYearsEve);
  EXPECT_LT(created, kNewYearsEve + kLeeway);

  // The local date names new note files: still the old year in Los Angeles,
  // already the new one in UTC.
  const Json note =
      child.invoke("create_note", {{"input", {{"title", "Resolutions"}, {"content", ""}}}})
          .json()["ok"];
  EXPECT_EQ(note["fileName"], "note261231.md") << note;
}

}  // namespace
}  // namespace vyn::host
