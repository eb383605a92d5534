// A focus session through the browser host: the real `vyn --serve`, its real
// clock and its own tick loop, watched over `/events`.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "support/serving_child.h"
#include "support/test_support.h"

namespace vyn::host {
namespace {

using namespace std::chrono_literals;
using testing::EventStream;
using testing::ServingChild;

struct StreamEvent {
  std::string name;
  Json payload;
};

std::vector<StreamEvent> parse_events(const std::string& received) {
  std::vector<StreamEvent> events;
  std::istringstream lines(received);
  std::string name;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("event: ")) name = line.substr(7);
    if (line.starts_with("data: ")) events.push_back({name, Json::parse(line.substr(6))});
  }
  return events;
}

TEST(FocusSessionThroughHost, ATwoSecondSessionEndsOnItsOwnAndAnnouncesTheEndInOrder) {
  vyn::testing::TempDir data_home;
  ServingChild child(data_home.path());
  ASSERT_NE(child.port(), 0) << child.standard_error();
  EventStream stream(child.port(), "/events", child.auth());
  ASSERT_TRUE(stream.subscribed());

  const Json task =
      child.invoke("create_task", {{"input", {{"title", "Two seconds"}}}}).json()["ok"];
  const Json started =
      child.invoke("start_timer", {{"input", {{"taskId", task["id"]}, {"duration", 2}}}})
          .json()["ok"];
  ASSERT_EQ(started["status"], "running") << started;

  // The loop ends the session by itself; waiting is bounded by the stream.
  ASSERT_TRUE(stream.wait_for("event: timer:completed"));
  // The last event of the ending: the state change to "completed".
  ASSERT_TRUE(stream.wait_for("event: timer:state_changed\ndata: {\"status\":\"completed\""));
  const std::vector<StreamEvent> events = parse_events(stream.received(300ms));

  size_t completed_at = events.size();
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].name == "timer:completed") completed_at = i;
  }
  ASSERT_GE(completed_at, 3u);
  ASSERT_LT(completed_at + 1, events.size());
  std::vector<std::string> ending;
  for (size_t i = completed_at - 3; i <= completed_at + 1; ++i) ending.push_back(events[i].name);
  EXPECT_EQ(ending, (std::vector<std::string>{"timer:tick", "task:completed", "tasks:changed",
                                              "timer:completed", "timer:state_changed"}));

  // Ticks before the end count down and never go up.
  uint64_t previous = 2;
  for (const StreamEvent& event : events) {
    if (event.name != "timer:tick" || event.payload["status"] != "running") continue;
    const uint64_t remaining = event.payload["remainingSecs"];
    EXPECT_LE(remaining, previous);
    previous = remaining;
  }

  const Json completed = events[completed_at].payload;
  const uint64_t end_time = started["endTime"];
  const uint64_t ended = completed["completedAt"];
  EXPECT_GE(ended, end_time);
  // How late the ending tick came is the loop's business (twice a second);
  // it is reported here, not asserted, because a loaded machine delays it.
  std::cout << "session ended " << (ended - end_time) << " ms after its end time\n";
  EXPECT_EQ(events[completed_at - 2].payload["status"], "completed");

  const Json shell = child.get("/shell").json();
  ASSERT_EQ(shell["notifications"].size(), 1u) << shell;
  EXPECT_EQ(shell["notifications"][0]["title"], "Focus Session Completed 🎯");
  EXPECT_EQ(shell["notifications"][0]["body"], "Great job! You completed: \"Two seconds\"");
}

}  // namespace
}  // namespace vyn::host
