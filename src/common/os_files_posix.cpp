// The file layer on POSIX systems (Linux).
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "common/os_files.h"

namespace vyn::os {
namespace {

Error system_error(int code) {
  Error error;
  error.code = code;
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      error.kind = Error::Kind::NotFound;
      break;
    case EEXIST:
      error.kind = Error::Kind::Exists;
      break;
    default:
      error.kind = Error::Kind::Other;
  }
  error.text = error_text(code);
  return error;
}

Error own_error(Error::Kind kind, std::string text) { return Error{kind, 0, std::move(text)}; }

// Reads from `fd` to its end, at most `max_bytes` + 1 bytes.
std::expected<std::string, Error> read_to_end(int fd, uint64_t max_bytes, size_t size_hint) {
  std::string text;
  if (size_hint > 0) text.reserve(size_hint);
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) return text;
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error(errno));
    }
    text.append(buffer, static_cast<size_t>(count));
    if (text.size() > max_bytes) {
      return std::unexpected(
          own_error(Error::Kind::TooLarge, "larger than " + std::to_string(max_bytes) + " bytes"));
    }
  }
}

}  // namespace

std::string error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

// Both the generic and the system category hold errno values here.
std::string error_text(const std::error_code& error) { return error_text(error.value()); }

std::expected<std::string, Error> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(system_error(errno));
  struct stat info {};
  // A failed fstat() costs only the hint; the read still goes ahead.
  const size_t hint = ::fstat(fd, &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
  auto text = read_to_end(fd, UINT64_MAX, hint);
  ::close(fd);
  return text;
}

std::expected<std::string, Error> read_regular_file(const std::filesystem::path& path,
                                                    uint64_t max_bytes) {
  // O_NOFOLLOW refuses a link as the last component; O_NONBLOCK keeps the
  // open of a pipe without a writer from waiting for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ELOOP) {
      return std::unexpected(own_error(Error::Kind::Link, "a link, not a regular file"));
    }
    return std::unexpected(system_error(errno));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int code = errno;
    ::close(fd);
    return std::unexpected(system_error(code));
  }
  // Checked on the opened descriptor, so the entry cannot be swapped between
  // the check and the read.
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::unexpected(own_error(Error::Kind::NotRegular, "not a regular file"));
  }
  if (static_cast<uint64_t>(info.st_size) > max_bytes) {
    ::close(fd);
    return std::unexpected(
        own_error(Error::Kind::TooLarge, "larger than " + std::to_string(max_bytes) + " bytes"));
  }
  auto text = read_to_end(fd, max_bytes, static_cast<size_t>(info.st_size));
  ::close(fd);
  return text;
}

std::expected<FileWriter, Error> FileWriter::create(const std::filesystem::path& path,
                                                    IfExists if_exists) {
  // O_EXCL also refuses a link, even one that leads nowhere.
  const int existing = if_exists == IfExists::Truncate ? O_TRUNC : O_EXCL;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | existing | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(system_error(errno));
  return FileWriter(fd);
}

std::expected<void, Error> FileWriter::write_all(std::string_view bytes) {
  const int fd = static_cast<int>(handle_);
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error(errno));
    }
    // write() may accept fewer bytes than offered; the next round resumes at this offset.
    written += static_cast<size_t>(count);
  }
  return {};
}

// `vectors` holds the unsent pieces in order and is topped up to IOV_MAX before each call, so the
// loop ends once both it and `pieces` are used up. Nothing is copied: the viewed bytes must stay
// alive until this returns.
std::expected<void, Error> FileWriter::write_all(std::span<const std::string_view> pieces) {
  const int fd = static_cast<int>(handle_);
  std::vector<iovec> vectors;
  vectors.reserve(std::min<size_t>(pieces.size(), IOV_MAX));
  size_t next = 0;  // the first piece not yet in `vectors`
  while (next < pieces.size() || !vectors.empty()) {
    while (next < pieces.size() && vectors.size() < IOV_MAX) {
      const std::string_view piece = pieces[next++];
      // Empty pieces are skipped, so a span of nothing but empty pieces ends at the break below
      // without a system call. The const_cast is needed because iov_base is not const; writev()
      // only reads from it.
      if (!piece.empty()) vectors.push_back({const_cast<char*>(piece.data()), piece.size()});
    }
    if (vectors.empty()) break;
    const ssize_t count = ::writev(fd, vectors.data(), static_cast<int>(vectors.size()));
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error(errno));
    }
    // A short write leaves the rest of a piece, and the pieces after it.
    auto left = static_cast<size_t>(count);
    // For lengths 5, 100000 and 5 with 60005 bytes accepted, the first piece is dropped, `left`
    // becomes 60000, and the second piece then starts 60000 bytes further on with 40000 to go.
    size_t done = 0;
    while (done < vectors.size() && left >= vectors[done].iov_len) left -= vectors[done++].iov_len;
    vectors.erase(vectors.begin(), vectors.begin() + static_cast<ptrdiff_t>(done));
    if (left > 0) {
      vectors.front().iov_base = static_cast<char*>(vectors.front().iov_base) + left;
      vectors.front().iov_len -= left;
    }
  }
  return {};
}

std::expected<void, Error> FileWriter::sync_handle() {
  // fdatasync() writes the data and whatever is needed to read it back (the
  // size), but not the times: a file renamed into place is read for its
  // bytes, and its times may be those of the cache.
  while (::fdatasync(static_cast<int>(handle_)) != 0) {
    if (errno != EINTR) return std::unexpected(system_error(errno));
  }
  return {};
}

// Leaves `handle_` as it is; close() sets it to -1 afterwards, whether or not this succeeds.
std::expected<void, Error> FileWriter::close_handle() {
  // After EINTR the descriptor is closed on Linux; retrying could close
  // another thread's new descriptor.
  if (::close(static_cast<int>(handle_)) != 0 && errno != EINTR) {
    return std::unexpected(system_error(errno));
  }
  return {};
}

std::expected<void, Error> replace(const std::filesystem::path& from,
                                   const std::filesystem::path& to) {
  // rename() works only within one file system; across two it fails with EXDEV, reported as
  // Kind::Other. If `to` is a symbolic link, the link itself is replaced, not its target.
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(system_error(errno));
  return {};
}

std::expected<void, Error> append_file(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(system_error(errno));
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return std::unexpected(system_error(code));
    }
    written += static_cast<size_t>(count);
  }
  if (::close(fd) != 0 && errno != EINTR) return std::unexpected(system_error(errno));
  return {};
}

std::expected<void, Error> sync_file(const std::filesystem::path& path) {
  // fdatasync works on the file, whichever descriptor names it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(system_error(errno));
  int result = 0;
  do {
    result = ::fdatasync(fd);
  } while (result != 0 && errno == EINTR);
  const int code = errno;
  ::close(fd);
  if (result != 0) return std::unexpected(system_error(code));
  return {};
}

std::expected<void, Error> remove_file(const std::filesystem::path& path) {
  // unlink() removes files and links but never a folder.
  if (::unlink(path.c_str()) != 0) return std::unexpected(system_error(errno));
  return {};
}

std::expected<void, Error> create_folder(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0755) != 0) return std::unexpected(system_error(errno));
  return {};
}

std::expected<void, Error> sync_folder(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(system_error(errno));
  int result = 0;
  while ((result = ::fsync(fd)) != 0 && errno == EINTR) {
  }
  const int code = errno;
  ::close(fd);
  // EINVAL: a file system that cannot sync a folder (some network and FUSE
  // ones) keeps its names its own way; there is nothing more to ask of it.
  if (result != 0 && code != EINVAL) return std::unexpected(system_error(code));
  return {};
}

std::optional<FileIdentity> identify(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{
      static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
      static_cast<uint64_t>(info.st_size),
      static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::expected<void, Error> random_bytes(std::span<unsigned char> bytes) {
  size_t filled = 0;
  while (filled < bytes.size()) {
    // With flags 0 the call waits until the system's source has been seeded. A large request can
    // be cut short by a signal, so the loop asks again for the remainder.
    const ssize_t count = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error(errno));
    }
    filled += static_cast<size_t>(count);
  }
  return {};
}

std::string computer_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return std::string(name, strnlen(name, sizeof name));
}

std::tm local_time(std::time_t seconds) {
  // localtime_r() fills this caller-owned value, where localtime() would share one static result
  // between threads.
  std::tm local{};
  ::localtime_r(&seconds, &local);
  return local;
}

void lower_current_thread_priority() {
#ifdef __linux__
  // On Linux both apply to the calling thread alone.
  sched_param parameters{};
  (void)::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &parameters);
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
#endif
}

}  // namespace vyn::os
