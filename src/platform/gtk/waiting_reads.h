// WaitingReads: the clipboard reads that wait for an owner's answer, so that
// they end at once when that owner is known to have gone.
//
// An owner that exits before it answers never does: GTK gives up on an X11
// owner only 30 s later, and a compositor that passes an X11 copy on to
// Wayland keeps the pipe open while it waits for the X11 owner in turn
// (until the read's own limit, 5 s). Until the read ends the watcher reads
// nothing else, so every copy made meanwhile but the last would be lost,
// and that one recorded late. Ended reads answer with a failure; the report
// of the owner's going wakes the watcher, which reads again.
//
// Event-loop thread only. Made with std::make_shared (the reads' callbacks
// keep it alive).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/status.h"

namespace vyn::gtk {

class WaitingReads final : public std::enable_shared_from_this<WaitingReads> {
 public:
  template <typename T>
  using Done = std::function<void(Outcome<T>)>;

  // `done`, waiting until the returned function is called: whichever of
  // that call and end_all() comes first answers, exactly once.
  template <typename T>
  Done<T> enter(Done<T> done) {
    const uint64_t id = ++next_;
    auto waiting = std::make_shared<Done<T>>(std::move(done));
    enders_.emplace(id, [waiting](const char* why) { answer<T>(*waiting, failure(why)); });
    return [reads = shared_from_this(), id, waiting](Outcome<T> result) {
      reads->enders_.erase(id);
      answer<T>(*waiting, std::move(result));
    };
  }

  // Answers every waiting read with `why`.
  void end_all(const char* why) {
    std::map<uint64_t, std::function<void(const char*)>> ended = std::move(enders_);
    enders_.clear();
    for (auto& [id, end] : ended) end(why);
  }

 private:
  template <typename T>
  static void answer(Done<T>& waiting, Outcome<T> result) {
    Done<T> done = std::exchange(waiting, nullptr);
    if (done) done(std::move(result));
  }

  std::map<uint64_t, std::function<void(const char*)>> enders_;
  uint64_t next_ = 0;
};

// What an ended read answers.
inline constexpr const char* kOwnerWentAway = "the clipboard's owner went away during the read";

}  // namespace vyn::gtk
