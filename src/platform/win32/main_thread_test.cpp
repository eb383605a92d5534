/*
 * Posts work from a second thread, asks for an answer from another, and checks that both were
 * served on the message loop, in order.
 */
#include "platform/win32/main_thread.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/win32_test_support.h"

namespace vyn::win32 {
namespace {

TEST(Win32MainThread, WorkFromOtherThreadsRunsOnTheLoopInOrderAndCallsAreAnswered) {
  Loop loop;
  std::vector<int> ran;
  std::thread poster([&] {
    for (int i = 0; i < 50; ++i) loop.main.post([&ran, i] { ran.push_back(i); });
  });
  // Joined first, so all fifty posts are queued ahead of the call.
  poster.join();
  auto answer = from_another_thread<Outcome<std::string>>([&] {
    return loop.main.call<std::string>([&]() -> Outcome<std::string> {
      return loop.main.is_current() ? "on the loop" : "elsewhere";
    });
  });
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, "on the loop");
  ASSERT_EQ(ran.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(ran[i], i);
}

}  // namespace
}  // namespace vyn::win32
