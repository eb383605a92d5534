// Waiting in tests for something another thread, process or loop does: ask
// again until it holds, bounded in time, so a fault fails the test instead of
// hanging it, and a loaded machine only makes it slower.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vyn::testing {

// Asks `done` until it holds or `limit` has passed, running `between` after
// each no (turning a loop, reading a socket, resting); answers whether it
// came to hold.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit,
                       const std::function<void()>& between) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    between();
  }
  return true;
}

// The same, resting `pause` between asks.
inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10),
                       std::chrono::milliseconds pause = std::chrono::milliseconds(5)) {
  return wait_until(done, limit, [pause] { std::this_thread::sleep_for(pause); });
}

}  // namespace vyn::testing
