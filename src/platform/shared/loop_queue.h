// LoopQueue: the one road from any thread to a desktop's event-loop thread,
// whatever the toolkit. A backend derives from it and says only how its loop
// is woken (an idle source in GLib, a posted message on Windows); the order,
// the waiting and the release at shutdown are the same everywhere.
//
// Work is queued in one FIFO and run in order on the event-loop thread, so an
// event queued before a command's reply is always delivered before it. Calls
// made from the event-loop thread itself run at once. A caller that waits for
// an answer is released with a failure when the queue is closed at shutdown,
// so no thread is left waiting on a loop that will never run again.
// Thread-safe.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/status.h"

namespace vyn::shared {

inline constexpr const char* kShuttingDown = "the window shell is shutting down";

class LoopQueue {
 public:
  virtual ~LoopQueue() = default;
  LoopQueue(const LoopQueue&) = delete;
  LoopQueue& operator=(const LoopQueue&) = delete;

  bool is_current() const { return std::this_thread::get_id() == owner_; }

  // Queues `work` behind everything queued before. False (and `work`
  // dropped) once closed.
  bool post(std::function<void()> work);

  // Runs `work` on the event-loop thread and waits for its answer. `work`
  // receives a completion function it must call exactly once, possibly later
  // from an asynchronous callback of the toolkit (never a nested loop).
  template <typename T>
  Outcome<T> call_async(std::function<void(std::function<void(Outcome<T>)>)> work);

  // Runs `work` on the event-loop thread and waits for its answer.
  template <typename T>
  Outcome<T> call(std::function<Outcome<T>()> work) {
    if (is_current()) return work();
    return call_async<T>(
        [work = std::move(work)](std::function<void(Outcome<T>)> done) { done(work()); });
  }

  // Drops queued work, releases every waiting caller with a failure and
  // refuses later calls. Idempotent.
  void close();

 protected:
  // Must be built on the thread that runs the event loop.
  LoopQueue() : owner_(std::this_thread::get_id()) {}

  // With the queue's lock held, when work arrives: make sure the loop calls
  // run_next() soon (at most one wake-up needs to be outstanding).
  virtual void wake_locked() = 0;
  // With the queue's lock held, when run_next() found the queue empty: the
  // loop need not call again until the next wake_locked().
  virtual void rest_locked() = 0;

  // Event-loop thread: runs the first queued item. True when more are
  // queued, so the loop calls again on its next turn (one item per turn, so
  // input and redraws interleave with a burst of events).
  bool run_next();

  // The lock wake_locked() and rest_locked() are called under.
  std::mutex& queue_mutex() { return mutex_; }

 private:
  using Item = std::function<void()>;
  bool enqueue(Item item);
  uint64_t begin_wait(std::function<void()> cancel);
  void end_wait(uint64_t ticket);

  const std::thread::id owner_;
  std::mutex mutex_;
  std::deque<Item> queue_;                             // guarded by mutex_
  bool closed_ = false;                                // guarded by mutex_
  uint64_t next_ticket_ = 1;                           // guarded by mutex_
  std::map<uint64_t, std::function<void()>> waiting_;  // guarded by mutex_
};

template <typename T>
Outcome<T> LoopQueue::call_async(std::function<void(std::function<void(Outcome<T>)>)> work) {
  struct Waiter {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Outcome<T>> answer;
    void finish(Outcome<T> value) {
      std::lock_guard lock(mutex);
      if (answer) return;
      answer = std::move(value);
      done.notify_all();
    }
  };
  auto waiter = std::make_shared<Waiter>();
  auto complete = [waiter](Outcome<T> value) { waiter->finish(std::move(value)); };
  if (is_current()) {
    // An asynchronous answer cannot be awaited on the loop's own thread.
    work(complete);
    std::lock_guard lock(waiter->mutex);
    if (waiter->answer) return std::move(*waiter->answer);
    return std::unexpected(std::string("the request cannot be answered on the event-loop thread"));
  }
  // Registered until answered, so that closing releases a caller whose
  // request already left the queue but waits for a toolkit callback.
  const uint64_t ticket =
      begin_wait([complete] { complete(std::unexpected(std::string(kShuttingDown))); });
  enqueue([work = std::move(work), complete] { work(complete); });
  Outcome<T> answer = [&] {
    std::unique_lock lock(waiter->mutex);
    waiter->done.wait(lock, [&] { return waiter->answer.has_value(); });
    return std::move(*waiter->answer);
  }();
  end_wait(ticket);
  return answer;
}

}  // namespace vyn::shared
