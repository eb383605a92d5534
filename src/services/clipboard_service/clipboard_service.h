// ClipboardService: the history of copied text, newest first, mirrored in
// "clipboard.json". The history in memory is the truth; the file is rewritten
// whole after every change, through a temporary file and a replacing rename so
// a crash during a save never leaves half a history. A history file that
// exists but cannot be read or parsed is copied aside before the first save
// replaces it (and that save is refused when the copy cannot be made).
//
// Lives behind the clipboard service lock in AppState; not thread-safe on its
// own. The watcher and the commands hold the lock for a whole operation,
// file write and event included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "error/app_error.h"
#include "models/clipboard/clipboard_item.h"
#include "platform/clock.h"
#include "platform/event_sink.h"

namespace vyn {

class ClipboardService {
 public:
  // A capture cuts the history to this many items.
  static constexpr size_t kMaxItems = 500;
  // Larger copies are not recorded.
  static constexpr size_t kMaxCaptureBytes = 50'000;

  // Reads the history file; a missing file is an empty history. A file that
  // cannot be read is reported as one line on `errors`, one that cannot be
  // parsed silently; both give an empty history. Never fails. Every save
  // goes through `files`.
  static std::expected<ClipboardService, AppError> open(const std::filesystem::path& file,
                                                        EventSink& events, Clock& clock,
                                                        std::ostream& errors = std::cerr,
                                                        FileSystem& files = FileSystem::real());

  const std::filesystem::path& file() const { return file_; }
  size_t size() const { return history_.size(); }
  // Copies of the items, newest first.
  std::vector<ClipboardItem> items() const;

  // The category filter that lets every item through.
  static constexpr std::string_view kAllCategories = "All";

  // The items, newest first, whose category is `category` (every item when
  // nullopt or kAllCategories) and whose lower-cased content or category contains `query`
  // trimmed and lower-cased (every item when that is empty).
  std::vector<ClipboardItem> find(std::string_view query,
                                  std::optional<std::string_view> category) const;
  // The same items as their compact JSON array, written straight from the
  // items (a history of large texts would cost more as a tree than the
  // search itself).
  std::string find_json_text(std::string_view query,
                             std::optional<std::string_view> category) const;

  // Records `text` as the newest item unless it is blank, larger than
  // kMaxCaptureBytes, or the same trimmed text as the newest item. Older items
  // with the same trimmed text are dropped and the history is cut to
  // kMaxItems. Saves (a failure is ignored: the file catches up at the next
  // save) and emits "clipboard:captured". Returns the new item.
  std::optional<ClipboardItem> capture(std::string_view text);

  // Whether `text`, trimmed, is the newest item's content, trimmed: the
  // watcher has seen it already and capture() would do nothing.
  bool is_newest(std::string_view text) const;

  // Copies refused as secrets since start-up; their text is never kept.
  uint64_t sensitive_skips() const { return sensitive_skips_; }
  // Counts one more refused copy and emits "clipboard:skipped" with
  // {"sensitive": count}, which names nothing of the text.
  void count_sensitive_skip();

  // Removes the first item with `id`; saves only when one was removed.
  // Answers whether one was.
  std::expected<bool, AppError> delete_item(std::string_view id);
  // Empties the history and saves.
  std::expected<void, AppError> clear();
  // Gives the first item with `id` the category `category` (any text) and
  // saves. nullopt, and nothing saved, when no item has that id. After a
  // failed save the change stays in memory.
  std::expected<std::optional<ClipboardItem>, AppError> update_category(std::string_view id,
                                                                        std::string category);

  // Writes the whole history to the file, durably (common/files.h).
  std::expected<void, AppError> save_history();

 private:
  struct Entry {
    ClipboardItem item;
    // The item's text inside the file, made at the first save after the item
    // changed, so a save writes the other items without formatting them again.
    std::string file_text;
  };

  ClipboardService(std::filesystem::path file, std::vector<Entry> history, bool file_damaged,
                   EventSink& events, Clock& clock, FileSystem& files);

  std::vector<Entry>::iterator find_id(std::string_view id);
  // Calls `keep` with each item `find` answers, in order.
  template <typename Keep>
  void for_each_found(std::string_view query, std::optional<std::string_view> category,
                      Keep keep) const;

  std::filesystem::path file_;
  std::vector<Entry> history_;
  // The file on disk could not be read or parsed and has not been copied
  // aside yet.
  bool file_damaged_;
  uint64_t sensitive_skips_ = 0;
  EventSink* events_;
  Clock* clock_;
  FileSystem* files_;
};

}  // namespace vyn
