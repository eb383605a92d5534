// HybridClock: stamps for changes to the day plan that every computer orders
// the same way, even when their clocks disagree (a hybrid logical clock, as
// in Kulkarni et al., "Logical Physical Clocks", 2014).
//
// A stamp is a wall time in milliseconds, read from the injected Clock, and
// a count that tells apart stamps within one millisecond. A change made here
// is stamped after every stamp this clock has made or seen: when the wall
// clock is behind the latest stamp (it was set back, or another computer's
// clock is ahead), the time stays at that stamp's and the count goes up. So
// a change made after another computer's change was taken in is always the
// later one, whatever the two clocks say.
//
// Thread-compatible: the sync service guards it with its lock.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace vyn {

struct Stamp {
  uint64_t time = 0;   // ms since the epoch, or the latest such time seen
  uint64_t count = 0;  // tells apart stamps of the same time
  auto operator<=>(const Stamp&) const = default;
};

// A change's place in the order every computer agrees on: its stamp, then
// the id of the computer that made it (so two computers never tie).
struct ChangeStamp {
  Stamp at;
  std::string device;
  auto operator<=>(const ChangeStamp&) const = default;
  // Whether any change set this (a register nothing has written holds the
  // empty stamp, before every real one).
  bool empty() const { return device.empty(); }
};

class HybridClock {
 public:
  explicit HybridClock(Clock& wall) : wall_(wall) {}

  // A stamp for a change made now, later than every stamp made or seen.
  Stamp next();
  // Takes in a stamp read from elsewhere, so later changes follow it.
  void observe(const Stamp& seen);

 private:
  Clock& wall_;
  Stamp latest_;
};

}  // namespace vyn
