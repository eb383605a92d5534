// Whole-file helpers shared by the services that keep their data in files,
// over the operating system's file layer (common/os_files.h). Errors are texts
// in the form "<the system's wording> (os error N)".
// Thread-compatible: callers serialise access to one file with their own lock.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/os_files.h"

namespace vyn {

// "<the system's wording> (os error N)".
std::string os_error_text(int error_number);

// The whole file. Fails with the system's text.
std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path);

// The whole file, or nullopt when nothing exists at `path` (a dangling link
// included), without a separate look-up first. Fails with the system's text.
std::expected<std::optional<std::string>, std::string> read_file_if_present(
    const std::filesystem::path& path);

// Replaces `path` with `bytes` by writing "<path>.tmp" (or `temporary` when
// given) and renaming it over `path`, so a crash never leaves half a file.
std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view bytes,
                                              const std::filesystem::path& temporary = {});

// The same, for content produced in pieces: `produce` hands each piece to the
// writer in order (and stops at the first failed write), so a large file
// never has to be assembled in memory first.
using PieceWriter = std::function<std::expected<void, os::Error>(std::string_view piece)>;
std::expected<void, std::string> replace_file_with(
    const std::filesystem::path& path,
    const std::function<std::expected<void, os::Error>(const PieceWriter& write)>& produce,
    const std::filesystem::path& temporary = {});

// The same for content already in memory as pieces (a file of cached
// records): written straight from where they are, in few system calls.
std::expected<void, std::string> replace_file_with_pieces(
    const std::filesystem::path& path, std::span<const std::string_view> pieces,
    const std::filesystem::path& temporary = {});

// Copies a file that exists but could not be read or parsed aside, beside it,
// as "<stem>.damaged-<milliseconds>[-n]<extension>", so the save that follows
// loses nothing. Returns the copy's path.
std::expected<std::filesystem::path, std::string> preserve_aside(const std::filesystem::path& path);

}  // namespace vyn
