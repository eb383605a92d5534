// The focus timer's tick: recomputes the remaining time of a running session
// and ends it at its end time. Run every 500 ms by a background loop; tests
// call it directly.
#pragma once

namespace vyn {

class AppContext;

// Answers whether a session is still counting down, that is whether the
// next tick is due in half a second; otherwise nothing happens until a
// session starts or resumes.
bool timer_tick(AppContext& context);

}  // namespace vyn
