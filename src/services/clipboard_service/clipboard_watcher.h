// The clipboard watcher: reads the system clipboard and records new text in
// the history. Run every 500 ms by a background loop; tests call the tick
// directly.
//
// It obeys the settings at every tick. While "history" is off it does not
// read the clipboard at all and its loop rests until the setting comes back
// on; the text found on the clipboard then was copied during the pause and is
// taken as already seen, not recorded. While "sensitiveContent" is on, text
// that looks like a secret is neither recorded nor announced: only a count of
// such copies is kept (and a fingerprint of the text on the clipboard, so the
// same copy is counted once).
//
// Thread-safe: one tick runs at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

namespace vyn {

class AppContext;

class ClipboardWatcher {
 public:
  // One tick. Answers whether to keep polling: false while history is off,
  // when the loop should rest until the settings wake it.
  bool tick(AppContext& context);

  // A clipboard text passed over on purpose, known only by its size and
  // fingerprint, so the same copy is neither recorded nor counted again while
  // it stays on the clipboard.
  struct PassedOver {
    // Why it was passed over.
    enum class Reason {
      ThereWhenHistoryResumed,  // on the clipboard already when history came back on
      Secret,                   // refused as a secret
    };
    size_t size;
    uint64_t fingerprint;
    Reason reason;

    bool same_text(std::string_view text) const;
  };

 private:
  void rest(AppContext& context);

  std::mutex mutex_;  // one tick at a time; guards the members below
  // The settings' count of history switches at the last tick.
  uint64_t history_switches_seen_ = 0;
  // History was paused since the last text was read: the next text read was
  // copied during the pause.
  bool resume_pending_ = false;
  std::optional<PassedOver> passed_over_;
};

// Ticks the application's watcher (AppState::clipboard_watcher).
bool clipboard_watch_tick(AppContext& context);

}  // namespace vyn
