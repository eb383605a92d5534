// MainThread: the one road from any thread to the GTK event-loop thread.
//
// Work is queued in one FIFO and run in order on the event-loop thread, so an
// event queued before a command's reply is always delivered before it. Calls
// made from the event-loop thread itself run at once. A caller that waits for
// an answer is released with a failure when the queue is closed at shutdown,
// so no thread is left waiting on a loop that will never run again.
// Thread-safe.
#pragma once

#include <glib.h>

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

namespace vyn::gtk {

class MainThread {
 public:
  // Must be built on the thread that runs the GTK event loop.
  MainThread();
  ~MainThread();
  MainThread(const MainThread&) = delete;
  MainThread& operator=(const MainThread&) = delete;

  bool is_current() const { return std::this_thread::get_id() == owner_; }

  // Queues `work` behind everything queued before. False (and `work`
  // dropped) once closed.
  bool post(std::function<void()> work);

  // Runs `work` on the event-loop thread and waits for its answer. `work`
  // receives a completion function it must call exactly once, possibly later
  // from an asynchronous GTK callback (never a nested main loop).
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

 private:
  using Item = std::function<void()>;
  bool enqueue(Item item);
  uint64_t begin_wait(std::function<void()> cancel);
  void end_wait(uint64_t ticket);
  static gboolean drain(gpointer self);
  gboolean finish_drain_locked();

  const std::thread::id owner_;
  GMainContext* context_;
  std::mutex mutex_;
  std::deque<Item> queue_;     // guarded by mutex_
  GSource* source_ = nullptr;  // guarded by mutex_: the pending drain source, if any
  bool closed_ = false;        // guarded by mutex_
  uint64_t next_ticket_ = 1;   // guarded by mutex_
  std::map<uint64_t, std::function<void()>> waiting_;  // guarded by mutex_
};

inline constexpr const char* kShuttingDown = "the window shell is shutting down";

template <typename T>
Outcome<T> MainThread::call_async(std::function<void(std::function<void(Outcome<T>)>)> work) {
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
  // request already left the queue but waits for a GTK callback.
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

}  // namespace vyn::gtk
