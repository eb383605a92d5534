// ClipboardService: the history of copied text and images, newest first,
// mirrored in "clipboard.json". The history in memory is the truth; the file
// is rewritten whole after every change, through a temporary file and a
// replacing rename so a crash during a save never leaves half a history. A
// history file that exists but cannot be read or parsed is copied aside
// before the first save replaces it (and that save is refused when the copy
// cannot be made).
//
// Each image item's picture is a PNG file in "clipboard-images" beside the
// history file, named after the SHA-256 of its bytes, with a thumbnail
// beside it; both are written before the history that names them, and go
// as soon as their item does (deleted, cleared, or dropped by a limit). At
// opening, files no item names are removed and an item whose file is gone
// is dropped.
//
// Lives behind the clipboard service lock in AppState; not thread-safe on its
// own. The watcher and the commands hold the lock for a whole operation,
// file writes and event included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/file_system.h"
#include "error/app_error.h"
#include "models/clipboard/clipboard_item.h"
#include "platform/clock.h"
#include "platform/event_sink.h"
#include "platform/image_codec.h"

namespace vyn {

// What a capture cuts the history to: this many items, and image files
// (pictures and thumbnails) of at most this many bytes, the oldest images
// dropped first. (Smaller in tests.)
struct ClipboardLimits {
  size_t max_items = 500;
  uint64_t max_image_bytes = 256ull * 1024 * 1024;
};

class ClipboardService {
 public:
  static constexpr size_t kMaxItems = ClipboardLimits{}.max_items;
  // Larger copies are not recorded.
  static constexpr size_t kMaxCaptureBytes = 50'000;
  static constexpr uint64_t kMaxImageBytes = ClipboardLimits{}.max_image_bytes;
  // Images of more pixels are refused before they are decoded.
  static constexpr uint64_t kMaxImagePixels = 100'000'000;
  // The longest side of a thumbnail.
  static constexpr uint32_t kThumbnailSide = 256;
  // The folder of the image files, beside the history file.
  static constexpr std::string_view kImagesFolderName = "clipboard-images";

  using Limits = ClipboardLimits;

  // Reads the history file; a missing file is an empty history. A file that
  // cannot be read is reported as one line on `errors`, one that cannot be
  // parsed silently; both give an empty history. Image items whose file is
  // missing are dropped (one line on `errors`, and the history is saved
  // without them); image files no item names are removed, unless the history
  // file could not be read (its items may name them). Never fails. Every
  // change to the files goes through `files`; later warnings go to `errors`.
  static std::expected<ClipboardService, AppError> open(const std::filesystem::path& file,
                                                        EventSink& events, Clock& clock,
                                                        std::ostream& errors = std::cerr,
                                                        FileSystem& files = FileSystem::real(),
                                                        ClipboardLimits limits = {});

  const std::filesystem::path& file() const { return file_; }
  const std::filesystem::path& images_folder() const { return images_folder_; }
  size_t size() const { return history_.size(); }
  // Copies of the items, newest first.
  std::vector<ClipboardItem> items() const;

  // The category filter that lets every item through.
  static constexpr std::string_view kAllCategories = "All";

  // The items, newest first, whose category is `category` (every item when
  // nullopt or kAllCategories) and whose lower-cased content, category or
  // recognised text contains `query` trimmed and lower-cased (every item
  // when that is empty).
  std::vector<ClipboardItem> find(std::string_view query,
                                  std::optional<std::string_view> category) const;
  // The same items as their compact JSON array, written straight from the
  // items (a history of large texts would cost more as a tree than the
  // search itself).
  std::string find_json_text(std::string_view query,
                             std::optional<std::string_view> category) const;

  // Records `text` as the newest item unless it is blank, larger than
  // kMaxCaptureBytes, or the same trimmed text as the newest item. Older text
  // items with the same trimmed text are dropped and the history is cut to
  // its limits (enforce_limits). Saves (a failure is ignored: the file catches up at the next
  // save) and emits "clipboard:captured". Returns the new item.
  std::optional<ClipboardItem> capture(std::string_view text);

  // Whether `text`, trimmed, is the newest item's content, trimmed, and that
  // item is a text: the watcher has seen it already and capture() would do
  // nothing.
  bool is_newest(std::string_view text) const;

  // Records `image` (its PNG and thumbnail) as the newest item, with
  // `caption` (the text copied with it, perhaps empty) as its content. The
  // same image already in the history moves to the top instead, keeping its
  // id and recognised text; nothing happens when it is the newest already
  // with the same caption. Writes the image's files first (a failure is one
  // line on the error stream and records nothing), then cuts the history to
  // its limits (enforce_limits), removing the files of what it dropped. Saves, emits
  // "clipboard:captured" and, when items were dropped, "clipboard:removed". An image recognised as
  // a secret before is refused and counted as a skipped secret. `hash` is sha256_hex(image.png),
  // which names its files.
  std::optional<ClipboardItem> capture_image(const ConvertedImage& image, std::string_view hash,
                                             std::string_view caption);

  // Whether the image whose PNG has SHA-256 `hash` is the newest item.
  bool is_newest_image(std::string_view hash) const;
  // Whether it was refused as a secret since start-up.
  bool is_secret_image(std::string_view hash) const;

  // Writes "[ClipboardService] <text>" as one line on the error stream.
  void warn(std::string_view text);

  // Copies refused as secrets since start-up; their text is never kept.
  uint64_t sensitive_skips() const { return sensitive_skips_; }
  // Counts one more refused copy and emits "clipboard:skipped" with
  // {"sensitive": count}, which names nothing of the text.
  void count_sensitive_skip();

  // Removes the first item with `id` (and its files); saves only when one
  // was removed. Answers whether one was.
  std::expected<bool, AppError> delete_item(std::string_view id);
  // Empties the history, saves and removes every image file.
  std::expected<void, AppError> clear();
  // Gives the first item with `id` the category `category` (any text) and
  // saves. nullopt, and nothing saved, when no item has that id. After a
  // failed save the change stays in memory.
  std::expected<std::optional<ClipboardItem>, AppError> update_category(std::string_view id,
                                                                        std::string category);

  // The image file of the item with `id`, with its size; nullopt when there
  // is no such item or it is no image.
  struct ImageFile {
    std::filesystem::path path;
    uint32_t width = 0;
    uint32_t height = 0;
  };
  std::optional<ImageFile> image_file(std::string_view id) const;

  // The next image whose text is still to be recognised, newest first.
  struct RecognitionJob {
    std::string hash;
    std::filesystem::path path;
  };
  std::optional<RecognitionJob> next_recognition() const;
  // What to do with a recognised text that looks like a secret.
  enum class Secrets { Refuse, Keep };
  // Stores `text` as the recognised text of the image with `hash` (nothing
  // happens when no item has it any more), saves and emits
  // "clipboard:recognized" with the item. With Secrets::Refuse a text that
  // looks like a secret removes the item and its files instead, emits
  // "clipboard:removed", counts a skipped secret and refuses the image from
  // then on.
  void finish_recognition(std::string_view hash, std::string text, Secrets secrets);

  // What the history holds now, for the settings.
  struct Usage {
    size_t items = 0;
    size_t images = 0;
    uint64_t image_bytes = 0;  // pictures and thumbnails
  };
  Usage usage() const;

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
                   EventSink& events, Clock& clock, std::ostream& errors, FileSystem& files,
                   Limits limits);

  std::vector<Entry>::iterator find_id(std::string_view id);
  std::vector<Entry>::iterator find_image(std::string_view hash);
  // Calls `keep` with each item `find` answers, in order.
  template <typename Keep>
  void for_each_found(std::string_view query, std::optional<std::string_view> category,
                      Keep keep) const;
  // Cuts the history to max_items and its image files to max_image_bytes,
  // oldest first, never the newest item; answers the ids of the items dropped and
  // adds their images to `gone`.
  std::vector<std::string> enforce_limits(std::vector<ClipboardImage>& gone);
  // Removes the files of `images` (one folder sync for all of them).
  void remove_image_files(const std::vector<ClipboardImage>& images);
  void announce_removed(const std::vector<std::string>& ids);
  // Drops image items whose file is missing; removes files no item names.
  void tidy_images_at_open(bool history_readable);

  std::filesystem::path file_;
  std::filesystem::path images_folder_;
  std::vector<Entry> history_;
  // The file on disk could not be read or parsed and has not been copied
  // aside yet.
  bool file_damaged_;
  uint64_t sensitive_skips_ = 0;
  // The hashes of images whose text was recognised as a secret.
  std::unordered_set<std::string> secret_images_;
  EventSink* events_;
  Clock* clock_;
  std::ostream* errors_;
  FileSystem* files_;
  Limits limits_;
};

}  // namespace vyn
