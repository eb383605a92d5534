// Waiting on the GLib main loop of the test's thread: turning it until
// something happened, with a bound on the time.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace vyn::testing {

// Turns the loop until `done` holds or `seconds` passed; returns `done()`.
inline bool pump_until(const std::function<bool()>& done, double seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

// Turns the loop for a while, for things that must NOT happen.
inline void pump_for(double seconds) {
  pump_until([] { return false; }, seconds);
}

}  // namespace vyn::testing
