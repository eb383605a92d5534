/*
 * Builds durable file changes from the single steps of a FileSystem, while reads and stamps go
 * straight to the os layer. The replace functions all run through replace_through, which writes a
 * temporary file, syncs it, renames it over the target and syncs the folder. Appends sync the
 * folder just when they create the file, and leave syncing the data to sync_to_disk or
 * append_durably. The order of the steps is what lets a change survive a power cut, so it must be
 * kept.
 */
#include "common/files.h"

#include <chrono>
#include <vector>

namespace vyn {

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
  auto text = os::read_file(path);
  if (!text) return std::unexpected(std::move(text.error().text));
  return std::move(*text);
}

std::expected<std::optional<std::string>, std::string> read_file_if_present(
    const std::filesystem::path& path) {
  auto text = os::read_file(path);
  if (!text) {
    // Only a missing file becomes nullopt. Any other error is a failure, so a caller does not
    // mistake an unreadable file for an absent one and start afresh over it.
    if (text.error().kind == os::Error::Kind::NotFound) return std::nullopt;
    return std::unexpected(std::move(text.error().text));
  }
  return std::move(*text);
}

namespace {

// The folder whose names change when `path` is created, renamed or removed.
std::filesystem::path folder_of(const std::filesystem::path& path) {
  // A bare name such as "a.json" has an empty parent, which names no folder to sync, so "." stands
  // for the current one. "/data/a.json" gives "/data".
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// Writes the temporary file through `produce`, syncs it, renames it over
// `path` and syncs the folder. With `stamp`, the written file's stamp is
// taken before the rename.
std::expected<void, ReplaceFailure> replace_through(
    FileSystem& files, const std::filesystem::path& path, const std::filesystem::path& temporary,
    const std::function<std::expected<void, os::Error>(WritableFile& file)>& produce,
    FileStamp* stamp = nullptr) {
  using Step = ReplaceFailure::Step;
  std::filesystem::path temp_path = temporary;
  if (temp_path.empty()) {
    temp_path = path;
    // Appends to the whole name, so "a.json" becomes "a.json.tmp". It sits in the target's own
    // folder, which keeps the rename within one file system.
    temp_path += ".tmp";
  }
  // Truncate lets a temporary file left by an interrupted run be reused instead of blocking this
  // one.
  auto file = files.create_file(temp_path, os::IfExists::Truncate);
  if (!file) return std::unexpected(ReplaceFailure{Step::Create, std::move(file.error().text)});
  // From here on a failure takes the temporary file away again: what is
  // left of it is no one's data.
  const auto fail = [&](Step step, std::string text) {
    (void)(*file)->close();
    (void)files.remove_file(temp_path);
    // The text is that of the step that failed; errors from the clean-up above are dropped so they
    // cannot hide it.
    return std::unexpected(ReplaceFailure{step, std::move(text)});
  };
  if (auto produced = produce(**file); !produced) {
    return fail(Step::Write, std::move(produced.error().text));
  }
  // The data reaches the disk before the rename can: otherwise the rename
  // may be written first, and a power cut in between leaves an empty file.
  if (auto synced = (*file)->sync(); !synced) {
    return fail(Step::Write, std::move(synced.error().text));
  }
  if (auto closed = (*file)->close(); !closed) {
    return fail(Step::Write, std::move(closed.error().text));
  }
  // Taken under the temporary name, the stamp describes the file written here even if someone else
  // replaces `path` right after the rename.
  if (stamp != nullptr) {
    const std::optional<FileStamp> written = os::identify(temp_path);
    if (!written) {
      return fail(Step::Write,
                  "the written file could not be looked at: " + os::utf8_of(temp_path));
    }
    *stamp = *written;
  }
  if (auto replaced = files.replace(temp_path, path); !replaced) {
    return fail(Step::Replace, std::move(replaced.error().text));
  }
  // The rename itself is on the disk only once its folder is.
  if (auto synced = files.sync_folder(folder_of(path)); !synced) {
    // This does not go through fail: the temporary name is gone and `path` already holds the new
    // content. Step::Replace therefore covers both a target still old and one already new but
    // perhaps not durable.
    return std::unexpected(ReplaceFailure{Step::Replace, std::move(synced.error().text)});
  }
  return {};
}

std::expected<void, std::string> text_only(std::expected<void, ReplaceFailure> replaced) {
  if (!replaced) return std::unexpected(std::move(replaced.error().text));
  return {};
}

}  // namespace

std::expected<void, std::string> replace_file(FileSystem& files, const std::filesystem::path& path,
                                              std::string_view bytes,
                                              const std::filesystem::path& temporary) {
  return text_only(replace_through(files, path, temporary,
                                   [&](WritableFile& file) { return file.write(bytes); }));
}

std::expected<void, std::string> replace_file_with(
    FileSystem& files, const std::filesystem::path& path,
    const std::function<std::expected<void, os::Error>(const PieceWriter& write)>& produce,
    const std::filesystem::path& temporary) {
  // The inner lambda refers to the open file, so `produce` must not keep the writer after it
  // returns. It must also pass on a failed write as its own result, since that result alone
  // decides whether the rename goes ahead.
  return text_only(replace_through(files, path, temporary, [&](WritableFile& file) {
    return produce([&](std::string_view piece) { return file.write(piece); });
  }));
}

std::expected<void, std::string> replace_file_with_pieces(FileSystem& files,
                                                          const std::filesystem::path& path,
                                                          std::span<const std::string_view> pieces,
                                                          const std::filesystem::path& temporary) {
  return text_only(replace_file_in_steps(files, path, pieces, temporary));
}

// Keeps the failed step for callers that need it; replace_file_with_pieces does the same work and
// reports only the text.
std::expected<void, ReplaceFailure> replace_file_in_steps(FileSystem& files,
                                                          const std::filesystem::path& path,
                                                          std::span<const std::string_view> pieces,
                                                          const std::filesystem::path& temporary) {
  return replace_through(files, path, temporary,
                         [&](WritableFile& file) { return file.write(pieces); });
}

std::expected<FileStamp, std::string> replace_file_stamped(
    FileSystem& files, const std::filesystem::path& path,
    std::span<const std::string_view> pieces) {
  FileStamp stamp;
  if (auto replaced = replace_through(
          files, path, {}, [&](WritableFile& file) { return file.write(pieces); }, &stamp);
      !replaced) {
    return std::unexpected(std::move(replaced.error().text));
  }
  return stamp;
}

std::expected<void, os::Error> remove_file_durably(FileSystem& files,
                                                   const std::filesystem::path& path) {
  // A failed removal returns at once, as no name has changed and there is nothing to sync.
  if (auto removed = files.remove_file(path); !removed) return removed;
  return files.sync_folder(folder_of(path));
}

std::expected<void, std::string> create_folders(FileSystem& files,
                                                const std::filesystem::path& folder) {
  // The missing folders, innermost first.
  std::vector<std::filesystem::path> missing;
  // With only "/a" present, "/a/b/c" collects "/a/b/c" and then "/a/b", and the walk stops at
  // "/a". An empty path, or a relative one whose parents run out, ends the loop too.
  for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
    std::error_code error;
    // status() follows links, so a link to a folder counts as a folder. The error_code form
    // reports trouble through the type instead of throwing.
    const auto type = std::filesystem::status(at, error).type();
    if (type == std::filesystem::file_type::directory) break;
    if (type != std::filesystem::file_type::not_found) {
      // Something that is not a folder is in the way: creating it says what.
      missing.push_back(at);
      break;
    }
    missing.push_back(at);
    // The parent of a root is the root itself, so without this check a missing root would loop
    // forever.
    if (at == at.root_path() || at.parent_path() == at) break;
  }
  // Outermost first, since create_folder needs an existing parent. Each new name is synced in its
  // parent before the next level is made.
  for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
    if (auto created = files.create_folder(*at); !created) {
      // Made meanwhile by someone else: as good.
      std::error_code error;
      // Exists alone is not enough: a plain file of that name gives the same error, and nothing
      // could be created inside it.
      if (created.error().kind != os::Error::Kind::Exists ||
          !std::filesystem::is_directory(*at, error)) {
        return std::unexpected(std::move(created.error().text));
      }
      continue;
    }
    if (auto synced = files.sync_folder(folder_of(*at)); !synced) {
      return std::unexpected(std::move(synced.error().text));
    }
  }
  return {};
}

std::expected<void, std::string> append_to_file(FileSystem& files,
                                                const std::filesystem::path& path,
                                                std::string_view bytes) {
  // Only the writer appends to its file (callers serialise), so what is
  // missing now is what this append creates.
  std::error_code error;
  // Must be asked before the append, after which the file exists either way.
  const bool creates =
      std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found;
  if (auto appended = files.append_file(path, bytes); !appended) {
    return std::unexpected(std::move(appended.error().text));
  }
  // Later appends change no name in the folder, so they skip this cost.
  if (creates) {
    if (auto synced = files.sync_folder(folder_of(path)); !synced) {
      return std::unexpected(std::move(synced.error().text));
    }
  }
  return {};
}

std::expected<void, std::string> sync_to_disk(FileSystem& files,
                                              const std::filesystem::path& path) {
  if (auto synced = files.sync_file(path); !synced) {
    return std::unexpected(std::move(synced.error().text));
  }
  return {};
}

std::expected<void, std::string> append_durably(FileSystem& files,
                                                const std::filesystem::path& path,
                                                std::string_view bytes) {
  // A failure can also come after the bytes were appended, from either sync, so calling again may
  // write them twice.
  if (auto appended = append_to_file(files, path, bytes); !appended) return appended;
  return sync_to_disk(files, path);
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  return os::identify(path);
}

// Copies the file under a new name beside it and returns that name, leaving the original where it
// is. The whole content is held in memory meanwhile.
std::expected<std::filesystem::path, std::string> preserve_aside(
    FileSystem& files, const std::filesystem::path& path) {
  auto bytes = os::read_file(path);
  if (!bytes) return std::unexpected(std::move(bytes.error().text));
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // For "tasks.json" at 5000 ms the first candidate is "tasks.damaged-5000.json" and the second
  // "tasks.damaged-5000-1.json", so the extension is kept.
  std::filesystem::path base = path.stem();
  base += ".damaged-" + std::to_string(now);
  const std::filesystem::path extension = path.extension();
  const auto candidate = [&](int attempt) {
    std::filesystem::path name = base;
    if (attempt > 0) name += "-" + std::to_string(attempt);
    name += extension;
    return path.parent_path() / name;
  };
  // A name nothing has yet: creating refuses one that is taken, even at the
  // last moment.
  std::filesystem::path aside;
  std::unique_ptr<WritableFile> file;
  // Only a taken name leads to another attempt. Any other error, such as a folder that cannot be
  // written, would repeat for each name and ends the search.
  for (int attempt = 0; !file; ++attempt) {
    aside = candidate(attempt);
    auto created = files.create_file(aside, os::IfExists::Fail);
    if (created) {
      file = std::move(*created);
    } else if (created.error().kind != os::Error::Kind::Exists) {
      return std::unexpected(std::move(created.error().text));
    }
  }
  auto written = file->write(*bytes);
  if (written) written = file->sync();
  // The file is closed even after a failed write or sync, but a close error counts only when
  // nothing failed earlier, so the first cause is reported.
  if (auto closed = file->close(); written && !closed) written = closed;
  if (!written) {
    (void)files.remove_file(aside);
    return std::unexpected(std::move(written.error().text));
  }
  // On failure here the copy is complete and stays in place; only its name may not survive a power
  // cut.
  if (auto synced = files.sync_folder(folder_of(aside)); !synced) {
    return std::unexpected(std::move(synced.error().text));
  }
  return aside;
}

}  // namespace vyn
