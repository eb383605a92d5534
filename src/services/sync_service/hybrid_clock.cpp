/*
 * Both methods advance one latest stamp: next() by wall time or count, observe() by adopting a
 * later one.
 */
#include "services/sync_service/hybrid_clock.h"

namespace vyn {

Stamp HybridClock::next() {
  const uint64_t now = wall_.now_ms();
  if (now > latest_.time) {
    latest_ = Stamp{now, 0};
  } else {
    ++latest_.count;
  }
  return latest_;
}

void HybridClock::observe(const Stamp& seen) {
  if (seen > latest_) latest_ = seen;
}

}  // namespace vyn
