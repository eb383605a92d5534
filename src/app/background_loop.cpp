#include "app/background_loop.h"

namespace vyn {

BackgroundLoop::BackgroundLoop(std::chrono::milliseconds interval, std::function<Next()> tick)
    : interval_(interval), tick_(std::move(tick)), thread_([this] { run(); }) {}

void BackgroundLoop::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

void BackgroundLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundLoop::run() {
  // Steady ticks are scheduled on a fixed grid so a slow tick does not drift
  // the loop.
  auto next = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  const auto woken_or_stopping = [this] { return stopping_ || woken_; };
  while (!stopping_) {
    // A wake from here on, during the tick too, is seen by the wait below.
    woken_ = false;
    lock.unlock();
    const Next asked = tick_();
    lock.lock();
    if (asked.pace == Pace::Rest) {
      if (asked.wake_at) {
        wake_.wait_until(lock, *asked.wake_at, woken_or_stopping);
      } else {
        wake_.wait(lock, woken_or_stopping);
      }
      next = std::chrono::steady_clock::now();
      continue;
    }
    next += interval_;
    const auto now = std::chrono::steady_clock::now();
    if (next < now) next = now;
    if (wake_.wait_until(lock, next, woken_or_stopping)) next = std::chrono::steady_clock::now();
  }
}

}  // namespace vyn
