// InotifyFolderWatcher: the Linux desktop's FolderWatcher, on the kernel's
// inotify queue of the watched folder.
//
// Why inotify itself and not a GIO file monitor: GIO reads the kernel's
// queue on a thread of its own and hands changes on later, so nobody can ask
// it for "every change made up to now". The core asks exactly that before
// every note command, so its answers never miss an edit made just before;
// here take_changes() reads the queue itself, at once, on the caller's
// thread. The queue is also watched from the GTK event loop (an fd source,
// no polling, no wake-ups while nothing changes), and a burst of changes is
// reported once it has settled.
//
// Thread-safe. A watch must be destroyed on the event-loop thread (its
// sources run there).
#pragma once

#include "platform/folder_watcher.h"

namespace vyn::gtk {

class InotifyFolderWatcher final : public FolderWatcher {
 public:
  Outcome<std::unique_ptr<FolderWatch>> watch(const std::filesystem::path& folder,
                                              std::function<void()> on_changes) override;
};

}  // namespace vyn::gtk
