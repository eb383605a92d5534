// The parts of the file layer that are the same on every system.
#include "common/os_files.h"

#include <utility>

namespace vyn::os {

std::filesystem::path path_from_utf8(std::string_view text) {
  // The char8_t form is read as UTF-8 everywhere; the char form would be
  // read in the ANSI code page on Windows.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_of(const std::filesystem::path& path) {
  try {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (const std::exception&) {
    // A Windows name with an unpaired surrogate has no UTF-8 form.
    return path.string();
  }
}

FileWriter::FileWriter(FileWriter&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), buffer_(std::move(other.buffer_)) {}

FileWriter& FileWriter::operator=(FileWriter&& other) noexcept {
  if (this != &other) {
    (void)close();
    handle_ = std::exchange(other.handle_, -1);
    buffer_ = std::move(other.buffer_);
  }
  return *this;
}

FileWriter::~FileWriter() { (void)close(); }

std::expected<void, Error> FileWriter::write(std::string_view bytes) {
  constexpr size_t kBufferSize = 64 * 1024;
  if (buffer_.size() + bytes.size() <= kBufferSize) {
    buffer_.append(bytes);
    return {};
  }
  if (auto flushed = flush_buffer(); !flushed) return flushed;
  if (bytes.size() < kBufferSize) {
    buffer_.append(bytes);
    return {};
  }
  // A large piece goes straight to the system, without a copy.
  return write_all(bytes);
}

std::expected<void, Error> FileWriter::write(std::span<const std::string_view> pieces) {
  if (auto flushed = flush_buffer(); !flushed) return flushed;
  return write_all(pieces);
}

std::expected<void, Error> FileWriter::sync() {
  if (handle_ == -1) return std::unexpected(Error{Error::Kind::Other, 0, "the file is closed"});
  if (auto flushed = flush_buffer(); !flushed) return flushed;
  return sync_handle();
}

std::expected<void, Error> FileWriter::close() {
  if (handle_ == -1) return {};
  auto flushed = flush_buffer();
  auto closed = close_handle();
  handle_ = -1;
  if (!flushed) return flushed;
  return closed;
}

std::expected<void, Error> FileWriter::flush_buffer() {
  if (buffer_.empty()) return {};
  auto written = write_all(buffer_);
  buffer_.clear();
  return written;
}

}  // namespace vyn::os
