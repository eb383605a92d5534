/*
 * Each transfer here is one heap object that two GLib sources share: one fires when the descriptor
 * is ready, the other when the time limit runs out. read_pipe and write_pipe fill that object,
 * switch the descriptor to non-blocking and hand both to watch(), which attaches the sources to
 * the default main context. From then on on_readable or on_writable moves as many bytes as the
 * pipe allows per call and goes back to the loop in between. Success, error and time-out all end
 * in finish(), after which the object must not be touched.
 */
#include "platform/linux/pipe_transfer.h"

#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <memory>

#include "common/os_files.h"

namespace vyn {
namespace {

// One transfer: the descriptor, its fd source and the time limit's source.
// Whichever fires last-needed ends it; finish() runs `done` once and frees it.
template <typename Answer>
struct Transfer {
  int fd = -1;
  GSource* io = nullptr;
  GSource* timer = nullptr;
  std::function<void(Answer)> done;

  // The answer comes by value, so it stays valid while the sources and the transfer that may have
  // held it are torn down.
  void finish(Answer answer) {
    // Both sources go, whichever one is calling: the other still holds a pointer to this transfer
    // and would fire into it. Destroying the source now being dispatched is allowed, as GLib keeps
    // a reference during the callback. Both are null when the transfer failed before watch().
    for (GSource* source : {io, timer}) {
      if (source == nullptr) continue;
      g_source_destroy(source);
      g_source_unref(source);
    }
    io = timer = nullptr;
    if (fd >= 0) ::close(fd);
    fd = -1;
    // Moved out first, because `done` must run after the members are gone; it may then start
    // another transfer freely.
    auto finished = std::move(done);
    delete this;
    if (finished) finished(std::move(answer));
  }
};

template <typename Answer>
void watch(Transfer<Answer>* transfer, GIOCondition condition, GUnixFDSourceFunc on_ready,
           std::chrono::milliseconds limit, Answer on_time_out) {
  transfer->io = g_unix_fd_source_new(transfer->fd, condition);
  g_source_set_callback(transfer->io, G_SOURCE_FUNC(on_ready), transfer, nullptr);
  g_source_attach(transfer->io, nullptr);
  struct TimeOut {
    Transfer<Answer>* transfer;
    Answer answer;
  };
  // Started once and not renewed by progress, so the limit covers the whole transfer: with 5000
  // ms, a peer that trickles bytes is cut off after 5 s as well.
  transfer->timer = g_timeout_source_new(static_cast<guint>(limit.count()));
  g_source_set_callback(
      transfer->timer,
      [](gpointer data) -> gboolean {
        auto* time_out = static_cast<TimeOut*>(data);
        // finish() destroys this very timer, yet `time_out` lives until the callback returns,
        // since GLib holds the callback data during a dispatch.
        time_out->transfer->finish(time_out->answer);
        return G_SOURCE_REMOVE;
      },
      new TimeOut{transfer, std::move(on_time_out)},
      [](gpointer data) { delete static_cast<TimeOut*>(data); });
  g_source_attach(transfer->timer, nullptr);
}

// The loops in on_readable and on_writable run until EAGAIN; on a blocking descriptor they would
// stall the main loop. The flags are read first so that the others are kept.
bool make_non_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

struct Reading : Transfer<Outcome<std::string>> {
  size_t max_bytes = 0;
  std::string bytes;
};

gboolean on_readable(gint, GIOCondition, gpointer data) {
  auto* reading = static_cast<Reading*>(data);
  char buffer[16384];
  // Reads what is there now; the source calls again when more comes.
  for (;;) {
    const ssize_t got = ::read(reading->fd, buffer, sizeof buffer);
    if (got > 0) {
      // Checked before appending, so `bytes` never grows past the limit. With max_bytes 4, a read
      // of 8 bytes fails at once, while exactly 4 bytes pass.
      if (reading->bytes.size() + static_cast<size_t>(got) > reading->max_bytes) {
        reading->finish(failure(std::string(kLargerThanAllowed) +
                                std::to_string(reading->max_bytes) + " bytes"));
        return G_SOURCE_REMOVE;
      }
      reading->bytes.append(buffer, static_cast<size_t>(got));
      continue;
    }
    // Zero means that every write end is closed and the pipe is drained, which is the only way a
    // read succeeds; an empty text is a valid answer.
    if (got == 0) {
      std::string bytes = std::move(reading->bytes);
      reading->finish(std::move(bytes));
      return G_SOURCE_REMOVE;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return G_SOURCE_CONTINUE;
    reading->finish(
        failure(std::string("reading the offered data failed: ") + os::error_text(errno)));
    return G_SOURCE_REMOVE;
  }
}

struct Writing : Transfer<Status> {
  std::string bytes;
  size_t written = 0;
};

// A write into a pipe whose reader is gone raises SIGPIPE, which would end
// the program: it is held back on this thread for the write and, if raised,
// taken off again.
ssize_t write_without_sigpipe(int fd, const char* bytes, size_t size) {
  sigset_t pipe_signal, before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  const ssize_t wrote = ::write(fd, bytes, size);
  // Kept because sigtimedwait may change errno, and on_writable decides by it.
  const int error = errno;
  // Only a SIGPIPE this write raised is taken off. If the signal was blocked before, it is left
  // pending for whoever blocked it. This has to come before the old mask returns, since unblocking
  // would deliver the pending signal.
  if (wrote < 0 && error == EPIPE && !sigismember(&before, SIGPIPE)) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return wrote;
}

gboolean on_writable(gint, GIOCondition, gpointer data) {
  auto* writing = static_cast<Writing*>(data);
  while (writing->written < writing->bytes.size()) {
    const ssize_t wrote =
        write_without_sigpipe(writing->fd, writing->bytes.data() + writing->written,
                              writing->bytes.size() - writing->written);
    if (wrote > 0) {
      // A pipe may take only part of the data; `written` remembers the place across calls.
      writing->written += static_cast<size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
    writing->finish(failure(std::string("writing the data failed: ") + os::error_text(errno)));
    return G_SOURCE_REMOVE;
  }
  // Success means that the kernel took every byte, not that the reader has read them. Empty
  // `bytes` get here without a write.
  writing->finish(ok_status());
  return G_SOURCE_REMOVE;
}

}  // namespace

void read_pipe(int fd, PipeLimits limits, std::function<void(Outcome<std::string>)> done) {
  auto* reading = new Reading;
  reading->fd = fd;
  reading->done = std::move(done);
  reading->max_bytes = limits.max_bytes;
  // On this failure `done` runs before read_pipe returns, so a caller must be ready for that. The
  // descriptor is already stored, so finish() closes it.
  if (!make_non_blocking(fd)) {
    reading->finish(failure(std::string("the pipe cannot be read: ") + os::error_text(errno)));
    return;
  }
  // The hang-up condition matters: a writer that closes an empty pipe leaves nothing to read, and
  // on_readable must still run to see the end.
  watch<Outcome<std::string>>(reading, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                              &on_readable, limits.limit,
                              failure("the other program did not finish writing in time"));
}

void write_pipe(int fd, std::string bytes, std::chrono::milliseconds limit,
                std::function<void(Status)> done) {
  auto* writing = new Writing;
  writing->fd = fd;
  writing->done = std::move(done);
  writing->bytes = std::move(bytes);
  if (!make_non_blocking(fd)) {
    writing->finish(failure(std::string("the pipe cannot be written: ") + os::error_text(errno)));
    return;
  }
  watch<Status>(writing, static_cast<GIOCondition>(G_IO_OUT | G_IO_HUP | G_IO_ERR), &on_writable,
                limit, failure("the other program did not read the data in time"));
}

}  // namespace vyn
