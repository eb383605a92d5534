// Clock: the wall clock, injectable so the timer and the loops can be tested
// without sleeping. Thread-safe.
#pragma once

#include <chrono>
#include <cstdint>

namespace vyn {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since 1970-01-01T00:00:00 UTC; 0 for a clock set earlier.
  virtual uint64_t now_ms() = 0;
};

class SystemClock final : public Clock {
 public:
  uint64_t now_ms() override {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    return ms < 0 ? 0 : static_cast<uint64_t>(ms);
  }
};

}  // namespace vyn
