/*
 * Fills the headless platform's logs past their limit and checks what stays. Emitted events,
 * window requests and notifications keep their newest entries, while the count of emitted events
 * goes on rising whatever is dropped.
 */
#include "platform/headless/headless_platform.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

TEST(HeadlessPlatformTest, LogsKeepTheMostRecentEntriesOnly) {
  ManualClock clock;
  HeadlessPlatform os(clock);
  constexpr size_t kMany = HeadlessPlatform::kDefaultLogLimit + 500;
  for (size_t index = 0; index < kMany; ++index) {
    os.emit("n", Json(index));
    (void)os.show("main");
    (void)os.notify("t", std::to_string(index));
  }
  const auto events = os.events();
  ASSERT_EQ(events.size(), HeadlessPlatform::kDefaultLogLimit);
  // Payloads ran from 0 to the limit plus 499, so dropping the oldest 500 leaves 500 in front.
  EXPECT_EQ(events.front().payload, 500u);
  EXPECT_EQ(events.back().payload, kMany - 1);
  EXPECT_EQ(os.events_emitted(), kMany);
  EXPECT_EQ(os.requests().size(), HeadlessPlatform::kDefaultLogLimit);
  ASSERT_EQ(os.notifications().size(), HeadlessPlatform::kDefaultLogLimit);
  EXPECT_EQ(os.notifications().back().body, std::to_string(kMany - 1));
  EXPECT_EQ(os.snapshot()["requests"].size(), HeadlessPlatform::kDefaultLogLimit);

  // A limit of none keeps counting and still reaches every listener.
  size_t heard = 0;
  os.add_event_listener([&](const std::string&, const CompactJson&) { ++heard; });
  // Lowering the limit trims what is already held, so the log is empty before the next emit.
  os.set_event_log_limit(0);
  EXPECT_TRUE(os.events().empty());
  // Nothing asks for the payload's text, so it is never written.
  bool written = false;
  os.emit("n", CompactJson::written_by([&] {
    written = true;
    return std::string("null");
  }));
  EXPECT_FALSE(written);
  EXPECT_TRUE(os.events().empty());
  EXPECT_EQ(heard, 1u);
  EXPECT_EQ(os.events_emitted(), kMany + 1);

  os.set_event_log_limit(2);
  // Payloads 0, 1 and 2 under a limit of 2 leave 1 and 2.
  for (int index = 0; index < 3; ++index) os.emit("m", Json(index));
  ASSERT_EQ(os.events().size(), 2u);
  EXPECT_EQ(os.events().front().payload, 1);
}

}  // namespace
}  // namespace vyn
