// FolderWatcher: tells the core which names in a folder other programs (an
// editor, a file synchroniser) created, changed, renamed or removed, so the
// notes follow them without a restart.
//
// Two ways to hear of changes: a callback once a burst of changes has
// settled (a save that writes a file in several steps is one change), and
// take_changes(), which answers at once every change the operating system
// has recorded up to that moment, so a command can be sure it sees every
// change made before it started. Changes the app makes itself are reported
// like any other; the core tells them apart.
//
// Thread-safe: take_changes() may be called from any thread; the callback
// runs on a thread of the platform's choosing and must not block.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

namespace vyn {

struct FolderChanges {
  // Names inside the folder (no path) that may have changed, each once.
  std::vector<std::string> names;
  // Changes were lost (the system's queue overflowed, or the folder itself
  // was moved or replaced): everything in the folder may have changed.
  bool overflowed = false;

  bool empty() const { return names.empty() && !overflowed; }
};

// One watched folder; watching stops when it is destroyed.
class FolderWatch {
 public:
  virtual ~FolderWatch() = default;
  // The changes recorded since the last call, up to this moment.
  virtual FolderChanges take_changes() = 0;
};

class FolderWatcher {
 public:
  virtual ~FolderWatcher() = default;
  // Watches the names directly inside `folder` (not below). `on_changes` is
  // called when changes are waiting and have settled. Fails with the
  // system's text; the core then checks files itself.
  virtual Outcome<std::unique_ptr<FolderWatch>> watch(const std::filesystem::path& folder,
                                                      std::function<void()> on_changes) = 0;
};

}  // namespace vyn
