// Waiting on the GLib main loop of the test's thread: turning it until
// something happened, with a bound on the time.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

#include "support/wait_until.h"

namespace vyn::testing {

// Turns the loop until `done` holds or `seconds` passed; returns `done()`.
inline bool pump_until(const std::function<bool()>& done, double seconds = 10) {
  return wait_until(
      done,
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds)),
      [] {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
      });
}

// Turns the loop for a while, for things that must NOT happen.
inline void pump_for(double seconds) {
  pump_until([] { return false; }, seconds);
}

}  // namespace vyn::testing
