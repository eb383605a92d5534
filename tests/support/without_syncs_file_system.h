// WithoutSyncs: a FileSystem that passes every step on to another one except
// the syncs, which it drops: the app's writes as they were before they were
// synced. Tests show with it that a power cut then loses answered changes;
// benchmarks measure what the syncs cost against it.
// Thread-compatible, like the file system it wraps.
#pragma once

#include <memory>

#include "common/file_system.h"

namespace vyn::testing {

class WithoutSyncs final : public FileSystem {
 public:
  explicit WithoutSyncs(FileSystem& files) : files_(files) {}

  std::expected<std::unique_ptr<WritableFile>, os::Error> create_file(
      const std::filesystem::path& path, os::IfExists if_exists) override {
    auto file = files_.create_file(path, if_exists);
    if (!file) return file;
    return std::make_unique<File>(std::move(*file));
  }
  std::expected<void, os::Error> replace(const std::filesystem::path& from,
                                         const std::filesystem::path& to) override {
    return files_.replace(from, to);
  }
  std::expected<void, os::Error> append_file(const std::filesystem::path& path,
                                             std::string_view bytes) override {
    return files_.append_file(path, bytes);
  }
  std::expected<void, os::Error> sync_file(const std::filesystem::path&) override { return {}; }
  std::expected<void, os::Error> remove_file(const std::filesystem::path& path) override {
    return files_.remove_file(path);
  }
  std::expected<void, os::Error> create_folder(const std::filesystem::path& path) override {
    return files_.create_folder(path);
  }
  std::expected<void, os::Error> sync_folder(const std::filesystem::path&) override { return {}; }

 private:
  class File final : public WritableFile {
   public:
    explicit File(std::unique_ptr<WritableFile> file) : file_(std::move(file)) {}
    std::expected<void, os::Error> write(std::string_view bytes) override {
      return file_->write(bytes);
    }
    std::expected<void, os::Error> write(std::span<const std::string_view> pieces) override {
      return file_->write(pieces);
    }
    std::expected<void, os::Error> sync() override { return {}; }
    std::expected<void, os::Error> close() override { return file_->close(); }

   private:
    std::unique_ptr<WritableFile> file_;
  };

  FileSystem& files_;
};

}  // namespace vyn::testing
