// The operating system's files, randomness, local time and thread priority:
// the only place in the core that knows which system it runs on. One
// implementation per system (os_files_posix.cpp, os_files_win32.cpp) is
// chosen by the build; this header and os_files.cpp are the same everywhere.
//
// Paths are std::filesystem::path values. Text that names a file (a note's
// file name, a folder from the environment) is UTF-8 and must become a path
// through path_from_utf8(), never through the std::string constructor, which
// reads the bytes in the ANSI code page on Windows ("café" would become
// "cafÃ©"). Error texts have one form on every system: "<the system's
// wording> (os error N)", so callers prefix the step that failed and tests
// compare that step rather than the wording.
//
// Thread-compatible: callers serialise access to one file with their own lock.
#pragma once

#include <cstdint>
#include <ctime>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace vyn::os {

struct Error {
  enum class Kind {
    NotFound,    // nothing at the path, or a folder on the way is missing
    Link,        // a symbolic link (or reparse point) where a file was required
    NotRegular,  // a folder, device, pipe or socket where a file was required
    TooLarge,    // larger than the caller allows
    Exists,      // something is already at the path, where nothing may be
    Other,
  };
  Kind kind = Kind::Other;
  int code = 0;      // errno on POSIX, GetLastError() on Windows; 0 for our own checks
  std::string text;  // "<wording> (os error N)", or our own wording for our own checks
};

// "<the system's wording for `code`> (os error <code>)": `code` is errno on
// POSIX, GetLastError() on Windows. Every text of an OS error is made here.
std::string error_text(int code);
// The same for an error std::filesystem or another part of the standard
// library reported.
std::string error_text(const std::error_code& error);

// A path from UTF-8 text, and the UTF-8 text of a path.
std::filesystem::path path_from_utf8(std::string_view text);
std::string utf8_of(const std::filesystem::path& path);

// The whole file, following links. Binary: bytes are never translated.
std::expected<std::string, Error> read_file(const std::filesystem::path& path);

// The whole file when `path` itself is a regular file of at most `max_bytes`:
// a symbolic link (even to a regular file), a folder, a pipe or a device is
// refused without waiting on it, so a hostile entry can neither hang the
// caller nor make it read without end.
std::expected<std::string, Error> read_regular_file(const std::filesystem::path& path,
                                                    uint64_t max_bytes);

// What creating a file does when one is already there.
enum class IfExists { Truncate, Fail };

// A file being written, created (or truncated) at open. Binary. Writes are
// buffered; close() delivers the rest and reports what failed. Destroying an
// open writer closes it and ignores errors.
class FileWriter {
 public:
  // With IfExists::Fail, anything already at `path` (a dangling link
  // included) fails with Error::Kind::Exists.
  static std::expected<FileWriter, Error> create(const std::filesystem::path& path,
                                                 IfExists if_exists = IfExists::Truncate);
  FileWriter(FileWriter&& other) noexcept;
  FileWriter& operator=(FileWriter&& other) noexcept;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  ~FileWriter();

  std::expected<void, Error> write(std::string_view bytes);
  // Writes `pieces` one after another, straight from where they are: a file
  // made of many cached records goes to the system in a few large requests
  // (on Linux one gathered write for up to a thousand pieces), where writing
  // them through the buffer would copy every byte once more and cost a
  // system call per 64 KiB.
  std::expected<void, Error> write(std::span<const std::string_view> pieces);
  // Delivers everything written so far to the storage device itself, not
  // only to the system's cache: when it returns, the bytes survive a power
  // cut (fdatasync on Linux, FlushFileBuffers on Windows). The file's name
  // is another matter: see sync_folder().
  std::expected<void, Error> sync();
  std::expected<void, Error> close();

 private:
  explicit FileWriter(intptr_t handle) : handle_(handle) {}
  std::expected<void, Error> flush_buffer();
  // Per system: hands all of `bytes` (all of `pieces`, in order) to the
  // system; closes the handle.
  std::expected<void, Error> write_all(std::string_view bytes);
  std::expected<void, Error> write_all(std::span<const std::string_view> pieces);
  std::expected<void, Error> sync_handle();
  std::expected<void, Error> close_handle();

  intptr_t handle_ = -1;  // a descriptor or a HANDLE; -1 once closed
  std::string buffer_;
};

// Renames `from` over `to` in one step, replacing `to` if it exists. On
// Windows a file briefly held open by another program (an indexer, a virus
// scanner) is waited for a moment before giving up.
std::expected<void, Error> replace(const std::filesystem::path& from,
                                   const std::filesystem::path& to);

// Appends `bytes` at the end of `path`, creating the file when it is
// missing, in append mode: every write lands at the end of the file as it is
// then, so a reader sees the file grow and never sees earlier bytes change.
// Nothing is put on stable storage; sync_file() does that.
std::expected<void, Error> append_file(const std::filesystem::path& path, std::string_view bytes);

// Puts what has been written to `path` on stable storage (fdatasync on
// POSIX, FlushFileBuffers on Windows). Fails with the system's text.
std::expected<void, Error> sync_file(const std::filesystem::path& path);

// Removes a file or a symbolic link; never a folder.
std::expected<void, Error> remove_file(const std::filesystem::path& path);

// Creates the folder `path`, whose parent must exist. Fails with
// Error::Kind::Exists when anything is already there.
std::expected<void, Error> create_folder(const std::filesystem::path& path);

// Makes the folder's list of names as it is now survive a power cut: files
// created in it, renamed into or out of it, removed from it. On Linux a new
// name reaches the disk only with its folder (fsync of the folder); on
// Windows the file system writes them through itself (a replace with
// MOVEFILE_WRITE_THROUGH does not return before), so there is nothing to do.
std::expected<void, Error> sync_folder(const std::filesystem::path& path);

// What tells two versions of a file apart: which file it is on which volume,
// its size and the time of its last write at the finest grain the system
// keeps. A rename over the file gives another identity; so does an outside
// edit, even within the same second.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  uint64_t size = 0;
  int64_t modified_ns = 0;  // since the Unix epoch, on every system
  bool operator==(const FileIdentity&) const = default;
};
// The identity of the file at `path` (links followed), or nullopt when there
// is none or it cannot be opened.
std::optional<FileIdentity> identify(const std::filesystem::path& path);

// Fills `bytes` from the system's cryptographic random source. Fails only
// when the system has none.
std::expected<void, Error> random_bytes(std::span<unsigned char> bytes);

// The name the system gives this computer (its host name), in UTF-8; empty
// when it has none.
std::string computer_name();

// The local calendar time of `seconds` since the Unix epoch, in the time zone
// the process runs in (TZ honoured where the system does).
std::tm local_time(std::time_t seconds);

// Makes the calling thread run only when nothing else wants the processor
// (Linux's SCHED_IDLE with the lowest nice value, Windows' background mode),
// for work that must never slow down what the user does; threads it starts
// inherit that. Best effort: a system that refuses leaves it as it was.
void lower_current_thread_priority();

}  // namespace vyn::os
