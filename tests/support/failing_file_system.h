// FailingFileSystem: the real file system with one chosen step failing, for
// the write, sync and rename errors of a replace and of an append.
// Header-only.
// Thread-compatible.
#pragma once

#include <memory>
#include <string>

#include "common/file_system.h"

namespace vyn::testing {

class FailingFileSystem final : public FileSystem {
 public:
  // The step that fails, and the text it fails with.
  enum class Fail {
    Nothing,
    Open,        // "no room"
    Write,       // "disk full", after half the pieces were written
    Append,      // "disk full", after half the bytes were appended
    Sync,        // "input/output error", a file's sync (written or appended to)
    Rename,      // "busy"
    FolderSync,  // "input/output error"
  };
  Fail fail = Fail::Nothing;

  std::expected<std::unique_ptr<WritableFile>, os::Error> create_file(
      const std::filesystem::path& path, os::IfExists if_exists) override {
    if (fail == Fail::Open) return std::unexpected(failure("no room"));
    auto file = real().create_file(path, if_exists);
    if (!file) return file;
    return std::make_unique<File>(std::move(*file), fail);
  }
  std::expected<void, os::Error> replace(const std::filesystem::path& from,
                                         const std::filesystem::path& to) override {
    if (fail == Fail::Rename) return std::unexpected(failure("busy"));
    return real().replace(from, to);
  }
  std::expected<void, os::Error> append_file(const std::filesystem::path& path,
                                             std::string_view bytes) override {
    if (fail != Fail::Append) return real().append_file(path, bytes);
    (void)real().append_file(path, bytes.substr(0, bytes.size() / 2));
    return std::unexpected(failure("disk full"));
  }
  std::expected<void, os::Error> sync_file(const std::filesystem::path& path) override {
    if (fail == Fail::Sync) return std::unexpected(failure("input/output error"));
    return real().sync_file(path);
  }
  std::expected<void, os::Error> remove_file(const std::filesystem::path& path) override {
    return real().remove_file(path);
  }
  std::expected<void, os::Error> create_folder(const std::filesystem::path& path) override {
    return real().create_folder(path);
  }
  std::expected<void, os::Error> sync_folder(const std::filesystem::path& path) override {
    if (fail == Fail::FolderSync) return std::unexpected(failure("input/output error"));
    return real().sync_folder(path);
  }

 private:
  static os::Error failure(std::string text) {
    return os::Error{os::Error::Kind::Other, 0, std::move(text)};
  }

  class File final : public WritableFile {
   public:
    File(std::unique_ptr<WritableFile> file, Fail fail) : file_(std::move(file)), fail_(fail) {}
    std::expected<void, os::Error> write(std::string_view bytes) override {
      return write(std::span<const std::string_view>(&bytes, 1));
    }
    std::expected<void, os::Error> write(std::span<const std::string_view> pieces) override {
      if (fail_ != Fail::Write) return file_->write(pieces);
      // Half the pieces reach the disk before it fills up.
      (void)file_->write(pieces.first(pieces.size() / 2));
      return std::unexpected(failure("disk full"));
    }
    std::expected<void, os::Error> sync() override {
      if (fail_ == Fail::Sync) return std::unexpected(failure("input/output error"));
      return file_->sync();
    }
    std::expected<void, os::Error> close() override { return file_->close(); }

   private:
    std::unique_ptr<WritableFile> file_;
    Fail fail_;
  };
};

}  // namespace vyn::testing
