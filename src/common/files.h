// Whole-file helpers shared by the services that keep their data in files.
// Reads go to the operating system's file layer (common/os_files.h); every
// change goes through the FileSystem the caller was given
// (common/file_system.h). Errors are texts in the form "<the system's
// wording> (os error N)".
// Thread-compatible: callers serialise access to one file with their own lock.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/file_system.h"
#include "common/os_files.h"

namespace vyn {

// The whole file. Fails with the system's text.
std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path);

// The whole file, or nullopt when nothing exists at `path` (a dangling link
// included), without a separate look-up first. Fails with the system's text.
std::expected<std::optional<std::string>, std::string> read_file_if_present(
    const std::filesystem::path& path);

// Every replace below is durable, the way trusted stores do it (SQLite's
// journal, LevelDB's SetCurrentFile): the new content goes to "<path>.tmp"
// (or `temporary`, which must be in the same folder), is synced to the disk,
// is renamed over `path`, and the folder is synced so the rename is on the
// disk too. A crash or a power cut at any moment leaves the old file or the
// new one, never half of one or an empty one; once the call has returned,
// the new one. On failure nothing new is left behind: the temporary file is
// removed, and `path` is as it was (unless only the folder's sync failed:
// the new file is then in place but perhaps not yet on the disk).

// Replaces `path` with `bytes`.
std::expected<void, std::string> replace_file(FileSystem& files, const std::filesystem::path& path,
                                              std::string_view bytes,
                                              const std::filesystem::path& temporary = {});

// The same, for content produced in pieces: `produce` hands each piece to the
// writer in order (and stops at the first failed write), so a large file
// never has to be assembled in memory first.
using PieceWriter = std::function<std::expected<void, os::Error>(std::string_view piece)>;
std::expected<void, std::string> replace_file_with(
    FileSystem& files, const std::filesystem::path& path,
    const std::function<std::expected<void, os::Error>(const PieceWriter& write)>& produce,
    const std::filesystem::path& temporary = {});

// The same for content already in memory as pieces (a file of cached
// records): written straight from where they are, in few system calls.
std::expected<void, std::string> replace_file_with_pieces(
    FileSystem& files, const std::filesystem::path& path, std::span<const std::string_view> pieces,
    const std::filesystem::path& temporary = {});

// replace_file_with_pieces() for a caller that tells the steps apart in its
// messages.
struct ReplaceFailure {
  enum class Step {
    Create,   // the temporary file could not be made
    Write,    // writing, syncing or closing it failed
    Replace,  // the rename over `path`, or the folder's sync after it, failed
  };
  Step step;
  std::string text;
};
std::expected<void, ReplaceFailure> replace_file_in_steps(FileSystem& files,
                                                          const std::filesystem::path& path,
                                                          std::span<const std::string_view> pieces,
                                                          const std::filesystem::path& temporary);

// Appends `bytes` to the end of `path` (creating it), as one append-mode
// write, and puts the file on stable storage before answering: a durable
// append. A file it creates has its folder synced too, so its name survives
// a power cut with its bytes. Fails with the system's text; on failure the
// file may end in part of `bytes`, which a reader of appended records must
// expect anyway.
std::expected<void, std::string> append_durably(FileSystem& files,
                                                const std::filesystem::path& path,
                                                std::string_view bytes);

// The two halves of append_durably(), for a writer that appends on a path
// that must stay fast and syncs a moment later, off that path. A file that
// append_to_file() creates has its folder synced at once (only then: a log
// is created once and appended to many times).
std::expected<void, std::string> append_to_file(FileSystem& files,
                                                const std::filesystem::path& path,
                                                std::string_view bytes);
std::expected<void, std::string> sync_to_disk(FileSystem& files, const std::filesystem::path& path);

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
    FileSystem& files, const std::filesystem::path& path, std::span<const std::string_view> pieces);
inline std::expected<FileStamp, std::string> replace_file_stamped(FileSystem& files,
                                                                  const std::filesystem::path& path,
                                                                  std::string_view bytes) {
  return replace_file_stamped(files, path, std::span<const std::string_view>(&bytes, 1));
}

// The stamp of the file at `path` (links followed), or nullopt when nothing
// is there or it cannot be looked at.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

// Removes the file at `path` and syncs its folder, so the file does not come
// back after a power cut. Fails with the system's text (a missing file is a
// failure of kind NotFound, for callers that do not mind).
std::expected<void, os::Error> remove_file_durably(FileSystem& files,
                                                   const std::filesystem::path& path);

// Creates `folder` and whatever folders it lies in that are missing, each
// synced into its parent so that a power cut does not take the folder, and
// every file synced into it, away. Nothing to do when it exists. Fails with
// the system's text.
std::expected<void, std::string> create_folders(FileSystem& files,
                                                const std::filesystem::path& folder);

// Copies a file that exists but could not be read or parsed aside, beside it,
// as "<stem>.damaged-<milliseconds>[-n]<extension>", so the save that follows
// loses nothing. The copy is on the disk before it returns, so the save that
// replaces the damaged file cannot reach the disk without it. Returns the
// copy's path.
std::expected<std::filesystem::path, std::string> preserve_aside(FileSystem& files,
                                                                 const std::filesystem::path& path);

}  // namespace vyn
