#include "services/timer_service/tick_loop.h"

#include "app/app_state.h"
#include "services/timer_service/session_end.h"

namespace vyn {

bool timer_tick(AppContext& context) {
  TimerService::Tick tick;
  {
    // An unusable timer lock skips this tick; the loop goes on.
    auto timer = context.state.timer.lock();
    if (!timer) return false;
    tick = (*timer)->tick();
  }
  // Events go out with no lock held.
  switch (tick.kind) {
    case TimerService::Tick::Kind::Quiet:
      return false;
    case TimerService::Tick::Kind::Counting:
      context.platform.events.emit("timer:tick", to_json(tick.state));
      return true;
    case TimerService::Tick::Kind::Ended:
      context.platform.events.emit("timer:tick", to_json(tick.state));
      (void)finish_session(context, tick.state, OnUnusableTaskLock::Skip);
      return false;
  }
  return false;
}

}  // namespace vyn
