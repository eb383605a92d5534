// Fails the whole test run when work from several threads does not finish in
// time: a deadlocked thread cannot be joined, so waiting longer would only
// hang the suite. Construct it before starting the threads; it stands down
// when destroyed after they were joined.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace vyn::testing {

class Watchdog {
 public:
  Watchdog(std::string what, std::chrono::seconds timeout)
      : what_(std::move(what)), timeout_(timeout), thread_([this] { watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    if (!wake_.wait_for(lock, timeout_, [this] { return done_; })) {
      std::fprintf(stderr, "%s did not finish: deadlock?\n", what_.c_str());
      std::abort();
    }
  }

  const std::string what_;
  const std::chrono::seconds timeout_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace vyn::testing
