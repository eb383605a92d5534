// The focus timer's tick: recomputes the remaining time of a running session
// and ends it at its end time. Run every 500 ms by a background loop; tests
// call it directly.
#pragma once

namespace vyn {

class AppContext;

void timer_tick(AppContext& context);

}  // namespace vyn
