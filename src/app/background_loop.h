// BackgroundLoop: calls a tick function on its own thread, the first tick at
// once, until stopped. After each tick the tick's answer sets the pace: the
// next tick one interval later, or none until wake() is called or a wall-clock
// time the tick names comes (a loop with nothing to watch then costs no
// wake-ups at all). Stopping wakes the thread
// and joins it, so the process never hangs on a loop. Tests call the tick
// functions directly instead.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vyn {

class BackgroundLoop {
 public:
  enum class Pace { Steady, Rest };
  // What a tick asks for: Steady, or Rest until woken or, when `wake_at` is
  // set, until that wall-clock time. The time is the system's real-time
  // clock, so a computer that slept past it ticks as soon as it wakes.
  struct Next {
    Next(Pace pace) : pace(pace) {}  // NOLINT: a bare Pace is the common answer
    Next(Pace pace, std::chrono::system_clock::time_point wake_at) : pace(pace), wake_at(wake_at) {}
    Pace pace;
    std::optional<std::chrono::system_clock::time_point> wake_at;
  };

  BackgroundLoop(std::chrono::milliseconds interval, std::function<Next()> tick);
  ~BackgroundLoop() { stop(); }
  BackgroundLoop(const BackgroundLoop&) = delete;
  BackgroundLoop& operator=(const BackgroundLoop&) = delete;

  // Ticks at once, resting or not (a wake during a tick brings one more tick
  // right after it). Any thread.
  void wake();
  // Waits for a running tick to finish. Idempotent; wake() does nothing after.
  void stop();

 private:
  void run();

  const std::chrono::milliseconds interval_;
  const std::function<Next()> tick_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;  // guarded by mutex_
  bool woken_ = false;     // guarded by mutex_
  std::thread thread_;
};

}  // namespace vyn
