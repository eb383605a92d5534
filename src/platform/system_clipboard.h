// SystemClipboard: the operating system's text clipboard.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace vyn {

class SystemClipboard {
 public:
  virtual ~SystemClipboard() = default;
  // The clipboard's text as UTF-8; nullopt when it holds no text.
  virtual Outcome<std::optional<std::string>> read_text() = 0;
  virtual Status write_text(std::string_view text) = 0;
  // Forgets any clipboard text the backend keeps between reads (a backend
  // that answers from its last read while the owner is unchanged keeps one),
  // so text the watcher refused, or read before recording paused, does not
  // stay in this process. The next read asks the system again.
  virtual void drop_cached_text() {}

  // Whether the system reports each new clipboard owner (X11 with XFixes;
  // Windows' clipboard listeners), so the watcher can read when told instead
  // of asking twice a second. Fixed for the life of the object.
  virtual bool reports_changes() const { return false; }
  // Where reports_changes(): `changed` runs, on any thread, whenever the
  // clipboard may hold something new; nullptr stops the calls (and returns
  // only once no call is running). Must be quick: it only wakes the watcher.
  virtual void set_change_handler(std::function<void()> changed) { (void)changed; }
};

}  // namespace vyn
