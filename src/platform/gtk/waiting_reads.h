// WaitingReads: the clipboard reads that wait for an owner's answer, so that
// they end at once when that owner is known to have gone.
//
// An owner that exits before it answers never does: GTK gives up on an X11
// owner only after 30 s, and a compositor that passes an X11 copy on to
// Wayland keeps the pipe open while it waits for the X11 owner in turn (until
// the read's own limit). Until the read ends the watcher reads nothing else,
// so every copy made meanwhile but the last would be lost, and that one
// recorded late. Ended reads answer with a failure; the report of the
// owner's going wakes the watcher, which reads again.
//
// Event-loop thread only. Made with std::make_shared (the reads' callbacks
// keep it alive).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/status.h"

namespace vyn::gtk {

class WaitingReads final : public std::enable_shared_from_this<WaitingReads> {
 public:
  using Answer = Outcome<std::optional<std::string>>;
  using Done = std::function<void(Answer)>;

  // `done`, waiting until the returned function is called: whichever of
  // that call and end_all() comes first answers, exactly once.
  Done enter(Done done) {
    const uint64_t id = ++next_;
    waiting_.emplace(id, std::move(done));
    return [reads = shared_from_this(), id](Answer answer) {
      auto found = reads->waiting_.find(id);
      if (found == reads->waiting_.end()) return;  // ended already
      Done finish = std::move(found->second);
      reads->waiting_.erase(found);
      finish(std::move(answer));
    };
  }

  // Answers every waiting read with `why`.
  void end_all(const char* why) {
    std::map<uint64_t, Done> ended = std::move(waiting_);
    waiting_.clear();
    for (auto& [id, done] : ended) done(failure(why));
  }

 private:
  std::map<uint64_t, Done> waiting_;
  uint64_t next_ = 0;
};

// What an ended read answers.
inline constexpr const char* kOwnerWentAway = "the clipboard's owner went away during the read";

}  // namespace vyn::gtk
