/*
 * Forwards file operations to the os layer and returns its results unchanged, so callers see the
 * os errors as they are. Opening a file yields a RealWritableFile that holds the os::FileWriter,
 * and writing, syncing and closing go through that object. The remaining operations take paths and
 * keep nothing open here, and RealFileSystem has no fields, so one instance serves the whole
 * process.
 */
#include "common/file_system.h"

namespace vyn {
namespace {

class RealWritableFile final : public WritableFile {
 public:
  explicit RealWritableFile(os::FileWriter file) : file_(std::move(file)) {}
  std::expected<void, os::Error> write(std::string_view bytes) override {
    return file_.write(bytes);
  }
  std::expected<void, os::Error> write(std::span<const std::string_view> pieces) override {
    return file_.write(pieces);
  }
  std::expected<void, os::Error> sync() override { return file_.sync(); }
  std::expected<void, os::Error> close() override { return file_.close(); }

 private:
  os::FileWriter file_;
};

class RealFileSystem final : public FileSystem {
 public:
  std::expected<std::unique_ptr<WritableFile>, os::Error> create_file(
      const std::filesystem::path& path, os::IfExists if_exists) override {
    // The writer is moved into a heap object that the caller owns. The if_exists choice goes
    // straight through, so the os layer decides what happens to a file already there.
    auto file = os::FileWriter::create(path, if_exists);
    if (!file) return std::unexpected(std::move(file.error()));
    return std::make_unique<RealWritableFile>(std::move(*file));
  }
  std::expected<void, os::Error> replace(const std::filesystem::path& from,
                                         const std::filesystem::path& to) override {
    return os::replace(from, to);
  }
  std::expected<void, os::Error> append_file(const std::filesystem::path& path,
                                             std::string_view bytes) override {
    return os::append_file(path, bytes);
  }
  std::expected<void, os::Error> sync_file(const std::filesystem::path& path) override {
    return os::sync_file(path);
  }
  std::expected<void, os::Error> remove_file(const std::filesystem::path& path) override {
    return os::remove_file(path);
  }
  std::expected<void, os::Error> create_folder(const std::filesystem::path& path) override {
    return os::create_folder(path);
  }
  std::expected<void, os::Error> sync_folder(const std::filesystem::path& path) override {
    return os::sync_folder(path);
  }
};

}  // namespace

FileSystem& FileSystem::real() {
  // Built on the first call, which the language makes safe from several threads at once. The
  // reference stays valid until static objects are destroyed at exit.
  static RealFileSystem file_system;
  return file_system;
}

}  // namespace vyn
