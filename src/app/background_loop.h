// BackgroundLoop: calls a tick function every interval (the first tick at
// once) on its own thread until stopped. Stopping wakes the thread and joins
// it, so the process never hangs on a loop. Tests call the tick functions
// directly instead.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vyn {

class BackgroundLoop {
 public:
  BackgroundLoop(std::chrono::milliseconds interval, std::function<void()> tick);
  ~BackgroundLoop() { stop(); }
  BackgroundLoop(const BackgroundLoop&) = delete;
  BackgroundLoop& operator=(const BackgroundLoop&) = delete;

  // Waits for a running tick to finish. Idempotent.
  void stop();

 private:
  void run();

  const std::chrono::milliseconds interval_;
  const std::function<void()> tick_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;  // guarded by mutex_
  std::thread thread_;
};

}  // namespace vyn
