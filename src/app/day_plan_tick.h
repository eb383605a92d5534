// The timer loop's tick: the day plan's background work, on the loop's own
// thread. In order: the requests handed to the loop (answers to notices, the
// tray's session items, session-end commands), the focus timer's tick, the
// tray's countdown, and the reminders due now. Run by the timer loop; tests
// call it directly.
//
// The loop ticks every half second while a session counts down; otherwise it
// rests until the next reminder falls due (or until a command changes the
// plan and wakes it), so a day without a session costs no wake-ups beyond
// the reminders themselves.
#pragma once

#include <cstdint>
#include <optional>

namespace vyn {

class AppContext;

struct DayPlanPace {
  bool counting = false;             // a session counts down: tick again in half a second
  std::optional<uint64_t> next_due;  // otherwise wake then (ms since the epoch), if at all
};

DayPlanPace day_plan_tick(AppContext& context);

}  // namespace vyn
