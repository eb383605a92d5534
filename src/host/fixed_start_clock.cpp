#include "host/fixed_start_clock.h"

#include <limits>
#include <utility>

namespace vyn::host {

FixedStartClock::FixedStartClock(uint64_t start_ms, SteadyNow steady_now)
    : start_ms_(start_ms), steady_now_(std::move(steady_now)), started_(steady_now_()) {}

uint64_t FixedStartClock::now_ms() {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(steady_now_() - started_).count();
  // The steady clock never runs back; a clock at the end of time stays there.
  const uint64_t since_start = elapsed < 0 ? 0 : static_cast<uint64_t>(elapsed);
  const uint64_t room = std::numeric_limits<uint64_t>::max() - start_ms_;
  return since_start > room ? std::numeric_limits<uint64_t>::max() : start_ms_ + since_start;
}

}  // namespace vyn::host
