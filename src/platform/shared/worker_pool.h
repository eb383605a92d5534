// WorkerPool: a few threads that run the interface's commands, so a command
// that writes files or waits for a window request never blocks the event
// loop. Jobs start in submission order; several may run at once, as commands
// from different windows would. Thread-safe.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vyn::shared {

class WorkerPool {
 public:
  explicit WorkerPool(int threads);
  ~WorkerPool() { stop(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False once stopped: the job is dropped.
  bool submit(std::function<void()> job);

  // Drops jobs not yet started, waits for running ones. Idempotent.
  void stop();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;  // guarded by mutex_
  bool stopping_ = false;                   // guarded by mutex_
  std::vector<std::thread> threads_;
};

}  // namespace vyn::shared
