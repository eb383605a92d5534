#include "common/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace vyn {

std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) +
         ")";
}

namespace {

// The whole file, or the errno of the step that failed.
std::expected<std::string, int> read_all(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      const int error_number = errno;
      ::close(fd);
      return std::unexpected(error_number);
    }
    text.append(buffer, static_cast<size_t>(count));
  }
  ::close(fd);
  return text;
}

}  // namespace

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
  auto text = read_all(path);
  if (!text) return std::unexpected(os_error_text(text.error()));
  return std::move(*text);
}

std::expected<std::optional<std::string>, std::string> read_file_if_present(
    const std::filesystem::path& path) {
  auto text = read_all(path);
  if (!text) {
    if (text.error() == ENOENT) return std::nullopt;
    return std::unexpected(os_error_text(text.error()));
  }
  return std::move(*text);
}

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view bytes,
                                              const std::filesystem::path& temporary) {
  const std::filesystem::path temp_path =
      temporary.empty() ? std::filesystem::path(path.string() + ".tmp") : temporary;
  const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      const int error_number = errno;
      ::close(fd);
      return std::unexpected(os_error_text(error_number));
    }
    written += static_cast<size_t>(count);
  }
  if (::close(fd) != 0 && errno != EINTR) return std::unexpected(os_error_text(errno));
  if (::rename(temp_path.c_str(), path.c_str()) != 0) return std::unexpected(os_error_text(errno));
  return {};
}

std::expected<std::filesystem::path, std::string> preserve_aside(
    const std::filesystem::path& path) {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const std::string base = path.stem().string() + ".damaged-" + std::to_string(now);
  const std::string extension = path.extension().string();
  std::filesystem::path aside = path.parent_path() / (base + extension);
  for (int attempt = 1; std::filesystem::exists(aside); ++attempt) {
    aside = path.parent_path() / (base + "-" + std::to_string(attempt) + extension);
  }
  std::error_code error;
  std::filesystem::copy_file(path, aside, std::filesystem::copy_options::none, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(aside, ignored);
    return std::unexpected(error.message());
  }
  return aside;
}

}  // namespace vyn
