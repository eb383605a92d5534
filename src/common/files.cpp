#include "common/files.h"

#include <chrono>

namespace vyn {

std::string os_error_text(int error_number) { return os::error_text(error_number); }

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
  auto text = os::read_file(path);
  if (!text) return std::unexpected(std::move(text.error().text));
  return std::move(*text);
}

std::expected<std::optional<std::string>, std::string> read_file_if_present(
    const std::filesystem::path& path) {
  auto text = os::read_file(path);
  if (!text) {
    if (text.error().kind == os::Error::Kind::NotFound) return std::nullopt;
    return std::unexpected(std::move(text.error().text));
  }
  return std::move(*text);
}

namespace {

// Writes the temporary file through `produce` and renames it over `path`.
// With `stamp`, the written file's stamp is taken before the rename.
std::expected<void, std::string> replace_through(
    const std::filesystem::path& path, const std::filesystem::path& temporary,
    const std::function<std::expected<void, os::Error>(os::FileWriter& file)>& produce,
    FileStamp* stamp = nullptr) {
  std::filesystem::path temp_path = temporary;
  if (temp_path.empty()) {
    temp_path = path;
    temp_path += ".tmp";
  }
  auto file = os::FileWriter::create(temp_path);
  if (!file) return std::unexpected(std::move(file.error().text));
  if (auto produced = produce(*file); !produced) {
    return std::unexpected(std::move(produced.error().text));
  }
  if (auto closed = file->close(); !closed) return std::unexpected(std::move(closed.error().text));
  if (stamp != nullptr) {
    const std::optional<FileStamp> written = os::identify(temp_path);
    if (!written) {
      return std::unexpected("the written file could not be looked at: " + os::utf8_of(temp_path));
    }
    *stamp = *written;
  }
  if (auto replaced = os::replace(temp_path, path); !replaced) {
    return std::unexpected(std::move(replaced.error().text));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view bytes,
                                              const std::filesystem::path& temporary) {
  return replace_through(path, temporary, [&](os::FileWriter& file) { return file.write(bytes); });
}

std::expected<void, std::string> replace_file_with(
    const std::filesystem::path& path,
    const std::function<std::expected<void, os::Error>(const PieceWriter& write)>& produce,
    const std::filesystem::path& temporary) {
  return replace_through(path, temporary, [&](os::FileWriter& file) {
    return produce([&](std::string_view piece) { return file.write(piece); });
  });
}

std::expected<void, std::string> replace_file_with_pieces(const std::filesystem::path& path,
                                                          std::span<const std::string_view> pieces,
                                                          const std::filesystem::path& temporary) {
  return replace_through(path, temporary, [&](os::FileWriter& file) { return file.write(pieces); });
}

std::expected<FileStamp, std::string> replace_file_stamped(
    const std::filesystem::path& path, std::span<const std::string_view> pieces) {
  FileStamp stamp;
  if (auto replaced = replace_through(
          path, {}, [&](os::FileWriter& file) { return file.write(pieces); }, &stamp);
      !replaced) {
    return std::unexpected(std::move(replaced.error()));
  }
  return stamp;
}

std::expected<void, std::string> append_to_file(const std::filesystem::path& path,
                                                std::string_view bytes) {
  if (auto appended = os::append_file(path, bytes); !appended) {
    return std::unexpected(std::move(appended.error().text));
  }
  return {};
}

std::expected<void, std::string> sync_to_disk(const std::filesystem::path& path) {
  if (auto synced = os::sync_file(path); !synced) {
    return std::unexpected(std::move(synced.error().text));
  }
  return {};
}

std::expected<void, std::string> append_durably(const std::filesystem::path& path,
                                                std::string_view bytes) {
  if (auto appended = append_to_file(path, bytes); !appended) return appended;
  return sync_to_disk(path);
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  return os::identify(path);
}

std::expected<std::filesystem::path, std::string> preserve_aside(
    const std::filesystem::path& path) {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  std::filesystem::path base = path.stem();
  base += ".damaged-" + std::to_string(now);
  const std::filesystem::path extension = path.extension();
  const auto candidate = [&](int attempt) {
    std::filesystem::path name = base;
    if (attempt > 0) name += "-" + std::to_string(attempt);
    name += extension;
    return path.parent_path() / name;
  };
  std::filesystem::path aside = candidate(0);
  for (int attempt = 1; std::filesystem::exists(aside); ++attempt) aside = candidate(attempt);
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
