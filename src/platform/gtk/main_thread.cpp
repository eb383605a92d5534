#include "platform/gtk/main_thread.h"

namespace vyn::gtk {

MainThread::MainThread()
    : owner_(std::this_thread::get_id()), context_(g_main_context_ref_thread_default()) {}

MainThread::~MainThread() {
  close();
  std::lock_guard lock(mutex_);
  if (source_ != nullptr) {
    g_source_destroy(source_);
    g_source_unref(source_);
  }
  g_main_context_unref(context_);
}

bool MainThread::post(std::function<void()> work) { return enqueue(std::move(work)); }

bool MainThread::enqueue(Item item) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  queue_.push_back(std::move(item));
  if (source_ != nullptr) return true;
  source_ = g_idle_source_new();
  g_source_set_priority(source_, G_PRIORITY_DEFAULT);
  g_source_set_callback(source_, &MainThread::drain, this, nullptr);
  g_source_attach(source_, context_);
  return true;
}

gboolean MainThread::drain(gpointer self) {
  auto* main = static_cast<MainThread*>(self);
  // One item per turn of the loop, so input and redraws interleave with a
  // burst of events; the order of the queue is kept either way.
  Item item;
  {
    std::lock_guard lock(main->mutex_);
    if (main->queue_.empty()) return main->finish_drain_locked();
    item = std::move(main->queue_.front());
    main->queue_.pop_front();
  }
  item();
  std::lock_guard lock(main->mutex_);
  if (main->queue_.empty()) return main->finish_drain_locked();
  return G_SOURCE_CONTINUE;
}

gboolean MainThread::finish_drain_locked() {
  if (source_ != nullptr) {
    g_source_unref(source_);
    source_ = nullptr;
  }
  return G_SOURCE_REMOVE;
}

uint64_t MainThread::begin_wait(std::function<void()> cancel) {
  std::unique_lock lock(mutex_);
  if (closed_) {
    lock.unlock();
    cancel();
    return 0;
  }
  const uint64_t ticket = next_ticket_++;
  waiting_.emplace(ticket, std::move(cancel));
  return ticket;
}

void MainThread::end_wait(uint64_t ticket) {
  std::lock_guard lock(mutex_);
  waiting_.erase(ticket);
}

void MainThread::close() {
  std::deque<Item> dropped;  // destroyed outside the lock
  std::map<uint64_t, std::function<void()>> waiting;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    dropped.swap(queue_);
    waiting.swap(waiting_);
  }
  for (auto& [ticket, cancel] : waiting) cancel();
}

}  // namespace vyn::gtk
