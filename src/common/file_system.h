// FileSystem: every change the app makes to its files, as an object the
// services are given, so a test can stand between them and the disk (fail a
// step on demand, or forget at a simulated power cut whatever was not yet
// synced) while the app keeps its one way of writing. The real one is
// FileSystem::real(); the durable sequences built from these steps live in
// common/files.h.
//
// Reads are not part of it: a power cut takes away what the writes did not
// make durable, and a test that puts the disk in that state lets every read
// see it as the app would after a restart.
//
// Errors are the file layer's (common/os_files.h). Thread-compatible, like
// the file layer: callers serialise access to one file with their own lock.
// real() itself is thread-safe, and its sync_file() may run while another
// thread appends to the same file (the system orders the two).
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "common/os_files.h"

namespace vyn {

// A file being written. Destroying one that is still open closes it and
// ignores errors.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual std::expected<void, os::Error> write(std::string_view bytes) = 0;
  // The pieces one after another, straight from where they are.
  virtual std::expected<void, os::Error> write(std::span<const std::string_view> pieces) = 0;
  // What was written so far reaches the storage device (os::FileWriter::sync).
  virtual std::expected<void, os::Error> sync() = 0;
  virtual std::expected<void, os::Error> close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The computer's own files, for the life of the process.
  static FileSystem& real();

  virtual std::expected<std::unique_ptr<WritableFile>, os::Error> create_file(
      const std::filesystem::path& path, os::IfExists if_exists) = 0;
  // Renames `from` over `to` in one step (os::replace).
  virtual std::expected<void, os::Error> replace(const std::filesystem::path& from,
                                                 const std::filesystem::path& to) = 0;
  // Appends `bytes` at the end of the file, creating it when missing
  // (os::append_file); nothing is synced.
  virtual std::expected<void, os::Error> append_file(const std::filesystem::path& path,
                                                     std::string_view bytes) = 0;
  // What was written to the file so far reaches the storage device
  // (os::sync_file).
  virtual std::expected<void, os::Error> sync_file(const std::filesystem::path& path) = 0;
  virtual std::expected<void, os::Error> remove_file(const std::filesystem::path& path) = 0;
  // One folder, in a parent that exists (os::create_folder).
  virtual std::expected<void, os::Error> create_folder(const std::filesystem::path& path) = 0;
  // The folder's names as they are now survive a power cut (os::sync_folder).
  virtual std::expected<void, os::Error> sync_folder(const std::filesystem::path& path) = 0;
};

}  // namespace vyn
