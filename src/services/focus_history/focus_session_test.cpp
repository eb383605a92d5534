/*
 * Checks how a timer state becomes a finished session, and how a session survives the trip through
 * JSON. Two helpers build running and paused states around one fixed start, and tables of cases
 * change the clock, the state or the JSON text. Each case prints its name or text on failure,
 * which tells the rows of a table apart.
 */
#include "services/focus_history/focus_session.h"

#include <gtest/gtest.h>

#include <string>

namespace vyn {
namespace {

// A fixed start in milliseconds keeps the cases independent of the real clock, and leaves room to
// go back before it.
constexpr uint64_t kStart = 1'765'000'000'000;

// Durations are in seconds while the start and end are in milliseconds. The end is a parameter of
// its own, not start plus duration, so that a case can move it as a pause does.
TimerState running(uint64_t start, uint64_t duration, uint64_t end) {
  TimerState state;
  state.status = TimerStatus::Running;
  state.active_task_id = "task-1";
  state.task_title = "Write report";
  state.duration = duration;
  state.remaining_secs = duration;
  state.start_time = start;
  state.end_time = end;
  return state;
}

// The end of 0 handed to running() is only a filler, cleared below. Without an end time the result
// has to come from `remaining`.
TimerState paused(uint64_t start, uint64_t duration, uint64_t remaining, uint64_t paused_at) {
  TimerState state = running(start, duration, 0);
  state.status = TimerStatus::Paused;
  state.end_time.reset();
  state.remaining_secs = remaining;
  state.paused_at = paused_at;
  return state;
}

TEST(SessionEndingTest, CountsTheTimeActuallyFocused) {
  struct Case {
    const char* name;
    TimerState state;
    uint64_t now;
    FocusOutcome asked;
    std::optional<FocusSession> expected;
  };
  // Left as default-constructed: the case expects that a fresh state holds no session.
  TimerState idle;
  TimerState completed = running(kStart, 60, kStart + 60'000);
  completed.status = TimerStatus::Completed;
  // Running in every other respect, so only the missing start time can be the cause of the
  // nullopt.
  TimerState no_start = running(kStart, 60, kStart + 60'000);
  no_start.start_time.reset();
  // Paused at 10 s, resumed 90 s later: the end moved by the pause.
  const TimerState resumed = running(kStart, 60, kStart + 150'000);
  // Fills in the task and start that running() sets, leaving each case to give just the end, the
  // seconds and the outcome.
  const auto session = [](uint64_t end, uint64_t secs, FocusOutcome outcome) {
    return FocusSession{"task-1", "Write report", kStart, end, secs, outcome};
  };
  // Worked examples: stopped at 20,900 ms of 60,000 leaves 39,100, so 20 whole seconds count. With
  // the end moved to 150,000 and the clock at 120,000, 30,000 ms are left and 30 s count. A clock
  // 5 s before the start makes 65,000 ms left, more than the whole length, and gives nothing. The
  // last case claims 600 s done, but only 30 s passed, so 30 is the answer.
  const Case cases[] = {
      {"idle", idle, kStart, FocusOutcome::Stopped, std::nullopt},
      {"completed already", completed, kStart + 61'000, FocusOutcome::Completed, std::nullopt},
      {"no start time", no_start, kStart + 20'000, FocusOutcome::Stopped, std::nullopt},
      {"stopped after 20.9 s", running(kStart, 60, kStart + 60'000), kStart + 20'900,
       FocusOutcome::Stopped, session(kStart + 20'900, 20, FocusOutcome::Stopped)},
      {"completed by the user early", running(kStart, 60, kStart + 60'000), kStart + 10'000,
       FocusOutcome::Completed, session(kStart + 10'000, 10, FocusOutcome::Completed)},
      {"stopped after its end: ended then, completed", running(kStart, 60, kStart + 60'000),
       kStart + 60'400, FocusOutcome::Stopped,
       session(kStart + 60'000, 60, FocusOutcome::Completed)},
      {"under a second", running(kStart, 60, kStart + 60'000), kStart + 999, FocusOutcome::Stopped,
       std::nullopt},
      {"paused with 45 of 60 left", paused(kStart, 60, 45, kStart + 15'000), kStart + 500'000,
       FocusOutcome::Stopped, session(kStart + 500'000, 15, FocusOutcome::Stopped)},
      {"paused with nothing left", paused(kStart, 60, 0, kStart + 61'000), kStart + 70'000,
       FocusOutcome::Stopped, session(kStart + 70'000, 60, FocusOutcome::Completed)},
      {"pause excluded", resumed, kStart + 120'000, FocusOutcome::Stopped,
       session(kStart + 120'000, 30, FocusOutcome::Stopped)},
      {"clock set back before the start", running(kStart, 60, kStart + 60'000), kStart - 5'000,
       FocusOutcome::Stopped, std::nullopt},
      {"never more than the time that passed", paused(kStart, 600, 0, kStart + 30'000),
       kStart + 30'000, FocusOutcome::Completed,
       session(kStart + 30'000, 30, FocusOutcome::Completed)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(session_ending(c.state, c.now, c.asked), c.expected) << c.name;
  }
}

TEST(FocusSessionJsonTest, RoundTripsAndRejectsWhatIsNotASession) {
  const FocusSession session{"id-1", "Plan \"Q3\"",          kStart, kStart + 1'500'000,
                             1500,   FocusOutcome::Completed};
  const Json json = to_json(session);
  // Comparing the dumped text, not the parsed value, pins the key order and the escaping of
  // quotes.
  EXPECT_EQ(json.dump(), R"({"taskId":"id-1","taskTitle":"Plan \"Q3\"","startTime":1765000000000,)"
                         R"("endTime":1765001500000,"focusedSecs":1500,"outcome":"completed"})");
  EXPECT_EQ(focus_session_from_json(json), session);

  // The braces are left off so that each case can put other keys in front of the required ones.
  const std::string good =
      R"("startTime": 1, "endTime": 2, "focusedSecs": 1, "outcome": "stopped")";
  struct Case {
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {"{" + good + "}", true},  // task id and title absent: null
      {R"({"taskId": null, "taskTitle": null, )" + good + "}", true},
      {R"({"extra": [1], )" + good + "}", true},
      {R"({"taskId": 5, )" + good + "}", false},
      {R"({"startTime": -1, "endTime": 2, "focusedSecs": 1, "outcome": "stopped"})", false},
      {R"({"startTime": 1.5, "endTime": 2, "focusedSecs": 1, "outcome": "stopped"})", false},
      {R"({"startTime": 1, "endTime": 2, "outcome": "stopped"})", false},
      {R"({"startTime": 1, "endTime": 2, "focusedSecs": 1, "outcome": "abandoned"})", false},
      {R"([1, 2])", false},
  };
  // Only acceptance is checked here; the round trip above compares the values themselves.
  for (const Case& c : cases) {
    EXPECT_EQ(focus_session_from_json(Json::parse(c.text)).has_value(), c.accepted) << c.text;
  }
}

}  // namespace
}  // namespace vyn
