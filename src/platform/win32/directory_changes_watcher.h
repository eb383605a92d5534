// DirectoryChangesWatcher: the Windows desktop's FolderWatcher, on
// ReadDirectoryChangesW over the watched folder.
//
// One overlapped request is kept outstanding on the folder's handle; the
// system completes it when names in the folder change and buffers later
// changes until the next request. take_changes() looks at the request on the
// caller's thread without waiting, so it answers every change the system has
// recorded up to that moment, as the core asks before every note command.
// A thread of the watch waits on the request (no polling, no wake-ups while
// nothing changes) and reports a burst of changes once it has settled.
//
// Thread-safe; the callback runs on the watch's thread.
#pragma once

#include "platform/folder_watcher.h"

namespace vyn::win32 {

class DirectoryChangesWatcher final : public FolderWatcher {
 public:
  Outcome<std::unique_ptr<FolderWatch>> watch(const std::filesystem::path& folder,
                                              std::function<void()> on_changes) override;
};

}  // namespace vyn::win32
