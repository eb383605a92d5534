// BackgroundLoop: calls a tick function on its own thread, the first tick at
// once, until stopped. After each tick the tick's answer sets the pace: the
// next tick one interval later, or none until wake() is called (a loop with
// nothing to watch then costs no wake-ups at all). Stopping wakes the thread
// and joins it, so the process never hangs on a loop. Tests call the tick
// functions directly instead.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vyn {

class BackgroundLoop {
 public:
  enum class Pace { Steady, Rest };

  BackgroundLoop(std::chrono::milliseconds interval, std::function<Pace()> tick);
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
  const std::function<Pace()> tick_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;  // guarded by mutex_
  bool woken_ = false;     // guarded by mutex_
  std::thread thread_;
};

}  // namespace vyn
