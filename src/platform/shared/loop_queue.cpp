/*
 * Holds the queue and the table of waiting callers under one mutex. Items and cancel callbacks run
 * outside it, so they may call back into the queue.
 */
#include "platform/shared/loop_queue.h"

namespace vyn::shared {

bool LoopQueue::post(std::function<void()> work) { return enqueue(std::move(work)); }

bool LoopQueue::enqueue(Item item) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  queue_.push_back(std::move(item));
  wake_locked();
  return true;
}

bool LoopQueue::run_next() {
  Item item;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) {
      rest_locked();
      return false;
    }
    item = std::move(queue_.front());
    queue_.pop_front();
  }
  item();
  std::lock_guard lock(mutex_);
  // Checked again under the lock, so work posted while the item ran keeps the loop awake.
  if (queue_.empty()) {
    rest_locked();
    return false;
  }
  return true;
}

uint64_t LoopQueue::begin_wait(std::function<void()> cancel) {
  std::unique_lock lock(mutex_);
  if (closed_) {
    lock.unlock();
    cancel();
    // Tickets start at 1, so end_wait(0) erases nothing.
    return 0;
  }
  const uint64_t ticket = next_ticket_++;
  waiting_.emplace(ticket, std::move(cancel));
  return ticket;
}

void LoopQueue::end_wait(uint64_t ticket) {
  std::lock_guard lock(mutex_);
  waiting_.erase(ticket);
}

void LoopQueue::close() {
  std::deque<Item> dropped;  // destroyed outside the lock
  std::map<uint64_t, std::function<void()>> waiting;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    // Swapping lets captured objects be destroyed, and callers released, without holding the
    // mutex.
    dropped.swap(queue_);
    waiting.swap(waiting_);
  }
  for (auto& [ticket, cancel] : waiting) cancel();
}

}  // namespace vyn::shared
