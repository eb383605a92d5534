#include "platform/win32/directory_changes_watcher.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/os_files.h"
#include "platform/win32/last_error.h"

namespace vyn::win32 {
namespace {

// A burst of changes (an editor's save in several steps, a synchroniser
// bringing many files) is reported once nothing more came for this long,
// or after kLongestWaitMs at the latest.
constexpr ULONGLONG kSettleMs = 150;
constexpr ULONGLONG kLongestWaitMs = 1000;

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                           FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                           FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;

class DirectoryChangesWatch final : public FolderWatch {
 public:
  DirectoryChangesWatch(HANDLE folder, std::function<void()> on_changes)
      : folder_(folder),
        completed_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        on_changes_(std::move(on_changes)) {}
  ~DirectoryChangesWatch() override {
    if (thread_.joinable()) {
      ::SetEvent(stop_);
      thread_.join();
    }
    {
      std::lock_guard lock(mutex_);
      if (outstanding_) {
        // The request writes into buffer_ until it is cancelled.
        ::CancelIoEx(folder_, &overlapped_);
        DWORD bytes = 0;
        (void)::GetOverlappedResult(folder_, &overlapped_, &bytes, TRUE);
      }
    }
    ::CloseHandle(folder_);
    if (completed_ != nullptr) ::CloseHandle(completed_);
    if (stop_ != nullptr) ::CloseHandle(stop_);
  }
  DirectoryChangesWatch(const DirectoryChangesWatch&) = delete;
  DirectoryChangesWatch& operator=(const DirectoryChangesWatch&) = delete;

  // Makes the first request and starts the thread; fails with the system's
  // text.
  Status start() {
    if (completed_ == nullptr || stop_ == nullptr) return std::unexpected(last_error_text());
    {
      std::lock_guard lock(mutex_);
      if (!request_locked()) return std::unexpected(last_error_text());
    }
    thread_ = std::thread([this] { run(); });
    return {};
  }

  FolderChanges take_changes() override {
    std::lock_guard lock(mutex_);
    collect_locked();
    return std::exchange(pending_, FolderChanges{});
  }

 private:
  // Asks the system for the next changes. Requires mutex_.
  bool request_locked() {
    ::ResetEvent(completed_);
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = completed_;
    outstanding_ = ::ReadDirectoryChangesW(folder_, buffer_.data(),
                                           static_cast<DWORD>(buffer_.size() * sizeof(DWORD)),
                                           FALSE, kChanges, nullptr, &overlapped_, nullptr) != 0;
    // Not watching any more (the folder went away): nothing can be told
    // apart, so everything may have changed.
    if (!outstanding_) pending_.overflowed = true;
    return outstanding_;
  }

  // Takes what the request holds if it has completed, and asks again.
  // Never waits. Requires mutex_.
  void collect_locked() {
    if (!outstanding_) {
      (void)request_locked();
      return;
    }
    DWORD bytes = 0;
    if (!::GetOverlappedResult(folder_, &overlapped_, &bytes, FALSE)) {
      if (::GetLastError() == ERROR_IO_INCOMPLETE) return;  // nothing changed
      // ERROR_NOTIFY_ENUM_DIR (the system's own buffer overflowed) or a
      // folder gone: changes were lost.
      pending_.overflowed = true;
    } else if (bytes == 0) {
      pending_.overflowed = true;  // more changes than the buffer holds
    } else {
      read_names(bytes);
    }
    (void)request_locked();
  }

  void read_names(DWORD bytes) {
    const auto* start = reinterpret_cast<const unsigned char*>(buffer_.data());
    for (DWORD at = 0; at + sizeof(FILE_NOTIFY_INFORMATION) <= bytes;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(start + at);
      const std::wstring wide(info->FileName, info->FileNameLength / sizeof(WCHAR));
      const std::string name = os::utf8_of(std::filesystem::path(wide));
      auto& names = pending_.names;
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
  }

  // The watch's thread: collects each completed request and reports a
  // burst of changes once it has settled.
  void run() {
    bool in_burst = false;
    ULONGLONG first_change = 0;
    ULONGLONG last_change = 0;
    for (;;) {
      DWORD timeout = INFINITE;
      if (in_burst) {
        const ULONGLONG now = ::GetTickCount64();
        const ULONGLONG due = std::min(last_change + kSettleMs, first_change + kLongestWaitMs);
        timeout = due > now ? static_cast<DWORD>(due - now) : 0;
      }
      const HANDLE handles[] = {stop_, completed_};
      const DWORD woke = ::WaitForMultipleObjects(2, handles, FALSE, timeout);
      if (woke != WAIT_OBJECT_0 + 1 && woke != WAIT_TIMEOUT) return;  // stopped (or broken)
      bool waiting;
      {
        std::lock_guard lock(mutex_);
        if (woke == WAIT_OBJECT_0 + 1) collect_locked();
        waiting = !pending_.empty();
      }
      if (woke == WAIT_OBJECT_0 + 1) {
        if (waiting) {
          last_change = ::GetTickCount64();
          if (!in_burst) first_change = last_change;
          in_burst = true;
        }
        continue;
      }
      // Settled. Changes a command has taken meanwhile need no report.
      in_burst = false;
      if (waiting && on_changes_) on_changes_();
    }
  }

  const HANDLE folder_;
  const HANDLE completed_;  // the request's event
  const HANDLE stop_;
  const std::function<void()> on_changes_;
  std::thread thread_;

  std::mutex mutex_;
  // Guarded by mutex_ (the system writes buffer_ while a request is
  // outstanding):
  OVERLAPPED overlapped_{};
  bool outstanding_ = false;
  std::vector<DWORD> buffer_ = std::vector<DWORD>(16 * 1024);  // 64 KiB, DWORD-aligned
  FolderChanges pending_;
};

}  // namespace

Outcome<std::unique_ptr<FolderWatch>> DirectoryChangesWatcher::watch(
    const std::filesystem::path& folder, std::function<void()> on_changes) {
  const HANDLE handle = ::CreateFileW(
      folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::unexpected("cannot watch " + os::utf8_of(folder) + ": " + last_error_text());
  }
  auto watch = std::make_unique<DirectoryChangesWatch>(handle, std::move(on_changes));
  if (auto started = watch->start(); !started) {
    return std::unexpected("cannot watch " + os::utf8_of(folder) + ": " + started.error());
  }
  return watch;
}

}  // namespace vyn::win32
