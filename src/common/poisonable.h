// Poisonable<T>: a value behind a mutual-exclusion lock that becomes unusable
// when a holder leaves by an exception. A half-finished change may have left
// the value inconsistent, so every later lock() answers Poisoned instead of
// handing out the value. Thread-safe.
#pragma once

#include <atomic>
#include <exception>
#include <expected>
#include <mutex>
#include <utility>

namespace vyn {

struct Poisoned {};

template <typename T>
class Poisonable {
 public:
  template <typename... Args>
  explicit Poisonable(Args&&... args) : value_(std::forward<Args>(args)...) {}

  Poisonable(const Poisonable&) = delete;
  Poisonable& operator=(const Poisonable&) = delete;

  // Exclusive access for the guard's lifetime. Leaving the guard's scope by
  // an exception poisons the lock.
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_on_entry_(other.exceptions_on_entry_) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ != nullptr && std::uncaught_exceptions() > exceptions_on_entry_) {
        owner_->poisoned_.store(true, std::memory_order_release);
      }
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class Poisonable;
    explicit Guard(Poisonable* owner)
        : owner_(owner), lock_(owner->mutex_), exceptions_on_entry_(std::uncaught_exceptions()) {}

    Poisonable* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_on_entry_;
  };

  // Blocks until the lock is free. Fails with Poisoned when an earlier holder
  // threw while holding it.
  std::expected<Guard, Poisoned> lock() {
    Guard guard(this);
    if (poisoned_.load(std::memory_order_acquire)) return std::unexpected(Poisoned{});
    return guard;
  }

  bool is_poisoned() const { return poisoned_.load(std::memory_order_acquire); }

  // Marks the lock unusable, as a throwing holder would. For tests.
  void poison() { poisoned_.store(true, std::memory_order_release); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_;
};

}  // namespace vyn
