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
// An image on the clipboard is taken in off the event loop, on the watcher's
// own thread: its size is checked before anything reads it, its dimensions
// from its header before it is decoded, and it is turned into the PNG and
// thumbnail the history keeps. An image refused (too large, damaged, not an
// image) is one "[ClipboardService]" line and is then passed over while it
// stays on the clipboard. Text copied with an image is its caption.
//
// Thread-safe: one tick runs at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vyn {

class AppContext;
struct ClipboardContent;
struct SettingsSeen;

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
      Unreadable,               // an image refused: too large, damaged or of no format read
    };
    size_t size;
    uint64_t fingerprint;
    Reason reason;

    bool same_text(std::string_view text) const;
    bool same_as(const PassedOver& other) const {
      return size == other.size && fingerprint == other.fingerprint;
    }
  };

 private:
  void rest(AppContext& context);
  // The tick's work when the clipboard holds an image.
  void take_image(AppContext& context, const SettingsSeen& seen, ClipboardContent& content);

  std::mutex mutex_;  // one tick at a time; guards the members below
  // The settings' count of history switches at the last tick.
  uint64_t history_switches_seen_ = 0;
  // History was paused since the last text was read: the next text read was
  // copied during the pause.
  bool resume_pending_ = false;
  std::optional<PassedOver> passed_over_;
  // The last image taken in: its offer's fingerprint and the SHA-256 of the
  // PNG it became, so the same offer read again is not decoded again.
  struct TakenImage {
    PassedOver offer;
    std::string hash;
  };
  std::optional<TakenImage> last_image_;
};

// Ticks the application's watcher (AppState::clipboard_watcher).
bool clipboard_watch_tick(AppContext& context);

}  // namespace vyn
