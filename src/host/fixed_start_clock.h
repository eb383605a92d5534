// FixedStartClock: a wall clock that reads a chosen instant when it is made
// and runs at normal speed from there. `vyn --serve --clock-start MS` runs the
// core on one, so an end-to-end test sees the same day and hour on every run,
// whatever the machine's clock says. It counts on the steady clock, so
// changes to the machine's clock do not move it either. Thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace vyn::host {

class FixedStartClock final : public Clock {
 public:
  using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

  // Reads `start_ms` (milliseconds since the Unix epoch) now; `steady_now`
  // is the steady clock, replaceable by a test.
  explicit FixedStartClock(uint64_t start_ms,
                           SteadyNow steady_now = &std::chrono::steady_clock::now);

  // The start plus the whole milliseconds of steady time since construction.
  uint64_t now_ms() override;

 private:
  const uint64_t start_ms_;
  const SteadyNow steady_now_;
  const std::chrono::steady_clock::time_point started_;
};

}  // namespace vyn::host
