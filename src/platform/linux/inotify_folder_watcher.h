// InotifyFolderWatcher: the FolderWatcher of the Linux desktop and of the
// browser host, on the kernel's inotify queue of the watched folder and
// GLib's default main context.
//
// Why inotify itself and not a GIO file monitor: GIO reads the kernel's
// queue on a thread of its own and hands changes on later, so nobody can ask
// it for "every change made up to now". The core asks exactly that before
// every note command, so its answers never miss an edit made just before;
// here take_changes() reads the queue itself, at once, on the caller's
// thread. The queue is also watched from the GLib main loop (an fd source,
// no polling, no wake-ups while nothing changes), and a burst of changes is
// reported once it has settled.
//
// Thread-safe. A watch must be destroyed on the thread that runs the default
// main context (its sources run there).
#pragma once

#include "platform/folder_watcher.h"

namespace vyn {

class InotifyFolderWatcher final : public FolderWatcher {
 public:
  Outcome<std::unique_ptr<FolderWatch>> watch(const std::filesystem::path& folder,
                                              std::function<void()> on_changes) override;
};

}  // namespace vyn
