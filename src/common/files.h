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

// Appends `bytes` to the end of `path` (creating it), as one append-mode
// write, and puts the file on stable storage before answering: a durable
// append. Fails with the system's text; on failure the file may end in part
// of `bytes`, which a reader of appended records must expect anyway.
std::expected<void, std::string> append_durably(const std::filesystem::path& path,
                                                std::string_view bytes);

// The two halves of append_durably(), for a writer that appends on a path
// that must stay fast and syncs a moment later, off that path.
std::expected<void, std::string> append_to_file(const std::filesystem::path& path,
                                                std::string_view bytes);
std::expected<void, std::string> sync_to_disk(const std::filesystem::path& path);

// What tells one version of a file from another without reading it: a
// rewrite in place changes the size or the modification time, a replace by
// rename the file's identity. Equal stamps mean the same content, short of
// two writes of the same length within one tick of the file system's clock.
using FileStamp = os::FileIdentity;

// replace_file_with_pieces() that also answers the stamp of the file it
// wrote, taken from the written file before it is renamed into place (a
// rename keeps it), so a change made by another program right after the
// rename is never taken for this write.
std::expected<FileStamp, std::string> replace_file_stamped(
    const std::filesystem::path& path, std::span<const std::string_view> pieces);
inline std::expected<FileStamp, std::string> replace_file_stamped(const std::filesystem::path& path,
                                                                  std::string_view bytes) {
  return replace_file_stamped(path, std::span<const std::string_view>(&bytes, 1));
}

// The stamp of the file at `path` (links followed), or nullopt when nothing
// is there or it cannot be looked at.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

// Copies a file that exists but could not be read or parsed aside, beside it,
// as "<stem>.damaged-<milliseconds>[-n]<extension>", so the save that follows
// loses nothing. Returns the copy's path.
std::expected<std::filesystem::path, std::string> preserve_aside(const std::filesystem::path& path);

}  // namespace vyn
