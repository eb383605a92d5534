#include "services/timer_service/tick_loop.h"

#include "app/app_state.h"

namespace vyn {

void timer_tick(AppContext&) {}

}  // namespace vyn
