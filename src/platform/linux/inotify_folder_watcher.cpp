/*
 * Watches one folder through inotify and reports changes in two steps. When the fd becomes
 * readable, the event loop moves the queued events into pending_ and starts a short timer; once it
 * runs out, on_changes is called without any details. take_changes() then hands over the collected
 * names and empties pending_. Both sides read the fd and touch pending_ under the mutex, while the
 * timer fields belong to the event-loop thread alone.
 */
#include "platform/linux/inotify_folder_watcher.h"

#include <glib-unix.h>
#include <glib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>

#include "common/os_files.h"

namespace vyn {
namespace {

// A burst of changes (an editor's save in several steps, a synchroniser
// bringing many files) is reported once nothing more came for this long,
// or after kLongestWaitUs at the latest.
constexpr guint kSettleMs = 150;
constexpr gint64 kLongestWaitUs = 1'000'000;

// IN_ONLYDIR is a flag, not an event: it makes adding the watch fail when the path is not a
// folder.
constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                             IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

class InotifyFolderWatch final : public FolderWatch {
 public:
  InotifyFolderWatch(int fd, std::function<void()> on_changes)
      : fd_(fd), on_changes_(std::move(on_changes)) {
    fd_source_ = g_unix_fd_add(fd_, G_IO_IN, &InotifyFolderWatch::on_readable, this);
  }
  ~InotifyFolderWatch() override {
    // Both sources hold a bare pointer to this object, so they go before the fd is closed. The
    // timer id is read without a lock, so destruction belongs on the event-loop thread.
    if (fd_source_ != 0) g_source_remove(fd_source_);
    if (settle_source_ != 0) g_source_remove(settle_source_);
    ::close(fd_);
  }
  InotifyFolderWatch(const InotifyFolderWatch&) = delete;
  InotifyFolderWatch& operator=(const InotifyFolderWatch&) = delete;

  FolderChanges take_changes() override {
    std::lock_guard lock(mutex_);
    // Picks up events the loop has not read yet, so on_changes may still come later with nothing
    // left to take.
    drain_locked();
    return std::exchange(pending_, FolderChanges{});
  }

 private:
  // Reads every event queued so far. The fd does not block.
  void drain_locked() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t count = ::read(fd_, buffer, sizeof buffer);
      if (count < 0) {
        // Interrupted by a signal before anything was read, so nothing is lost by trying again.
        if (errno == EINTR) continue;
        if (errno != EAGAIN) pending_.overflowed = true;  // cannot tell what was lost
        return;
      }
      if (count == 0) return;
      for (ssize_t at = 0; at < count;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Events vary in length, and stepping on before the checks lets each `continue` reach the
        // next one.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        // The kernel dropped events, or the folder itself was removed or moved: the names alone no
        // longer tell the whole story.
        if ((event->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
          pending_.overflowed = true;
          continue;
        }
        // An event without a name concerns the folder itself, such as a change of its attributes.
        if (event->len == 0) continue;
        // The kernel may pad the name with NULs, so len can be more than its length.
        const std::string name(event->name, strnlen(event->name, event->len));
        auto& names = pending_.names;
        // A file changed three times before the next take_changes() is listed once.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      }
    }
  }

  static gboolean on_readable(gint, GIOCondition, gpointer self) {
    auto* watch = static_cast<InotifyFolderWatch*>(self);
    bool waiting;
    {
      std::lock_guard lock(watch->mutex_);
      // The events must be read here: the source fires for as long as the fd is readable.
      watch->drain_locked();
      waiting = !watch->pending_.empty();
    }
    if (waiting) watch->settle_later();
    return G_SOURCE_CONTINUE;
  }

  // Event-loop thread: (re)starts the quiet period, within the longest wait.
  void settle_later() {
    const gint64 now = g_get_monotonic_time();
    if (settle_source_ != 0) {
      // With a change every 100 ms the timer restarts up to 900 ms; at 1000 ms it is left alone
      // and fires at 1050 ms.
      if (now - first_waiting_us_ >= kLongestWaitUs) return;  // fires soon enough
      g_source_remove(settle_source_);
    } else {
      first_waiting_us_ = now;
    }
    settle_source_ = g_timeout_add(kSettleMs, &InotifyFolderWatch::on_settled, this);
  }

  static gboolean on_settled(gpointer self) {
    auto* watch = static_cast<InotifyFolderWatch*>(self);
    // Cleared first because returning G_SOURCE_REMOVE ends this source; a stale id would be
    // removed a second time later. The mutex is not held, so the callback may call take_changes().
    watch->settle_source_ = 0;
    if (watch->on_changes_) watch->on_changes_();
    return G_SOURCE_REMOVE;
  }

  const int fd_;
  const std::function<void()> on_changes_;
  std::mutex mutex_;
  FolderChanges pending_;  // guarded by mutex_
  // Event-loop thread only:
  guint fd_source_ = 0;
  guint settle_source_ = 0;
  gint64 first_waiting_us_ = 0;
};

}  // namespace

Outcome<std::unique_ptr<FolderWatch>> InotifyFolderWatcher::watch(
    const std::filesystem::path& folder, std::function<void()> on_changes) {
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return std::unexpected("inotify: " + os::error_text(errno));
  if (inotify_add_watch(fd, folder.c_str(), kEvents) < 0) {
    // Saved before close(), which may overwrite errno.
    const int error_number = errno;
    ::close(fd);
    return std::unexpected("cannot watch " + folder.string() + ": " + os::error_text(error_number));
  }
  // From here the watch owns the fd and closes it in its destructor.
  return std::make_unique<InotifyFolderWatch>(fd, std::move(on_changes));
}

}  // namespace vyn
