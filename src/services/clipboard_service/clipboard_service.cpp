#include "services/clipboard_service/clipboard_service.h"

#include <algorithm>
#include <system_error>
#include <unordered_map>

#include "common/files.h"
#include "common/json_writer.h"
#include "common/uuid.h"
#include "models/clipboard/category.h"
#include "models/clipboard/preview.h"
#include "models/clipboard/sensitive_content.h"
#include "services/clipboard_service/clipboard_file.h"
#include "text/lower_case_search.h"
#include "text/unicode_text.h"

namespace vyn {
namespace {

bool is_text_item(const ClipboardItem& item) { return !item.image; }

uint64_t files_size(const ClipboardImage& image) { return image.bytes + image.thumbnail_bytes; }

// A temporary file the durable replace leaves only when a crash cut it short.
bool is_leftover_temporary(std::string_view name) {
  if (!name.ends_with(".tmp")) return false;
  const std::string_view target = name.substr(0, name.size() - 4);
  return is_image_file_name(target) || is_thumbnail_file_name(target);
}

}  // namespace

std::expected<ClipboardService, AppError> ClipboardService::open(const std::filesystem::path& file,
                                                                 EventSink& events, Clock& clock,
                                                                 std::ostream& errors,
                                                                 FileSystem& files, Limits limits) {
  std::vector<Entry> history;
  bool damaged = false;
  std::error_code error;
  if (std::filesystem::status(file, error).type() != std::filesystem::file_type::not_found) {
    std::expected<std::string, std::string> text = read_whole_file(file);
    if (text && !text::is_valid_utf8(*text)) {
      text = std::unexpected(std::string("stream did not contain valid UTF-8"));
    }
    if (!text) {
      errors << "[ClipboardService] Failed to read clipboard store: " << text.error() << '\n'
             << std::flush;
      damaged = true;
    } else if (auto items = clipboard_file::parse(*text)) {
      history.reserve(items->size());
      for (ClipboardItem& item : *items) history.push_back(Entry{std::move(item), {}});
    } else {
      // An empty file holds nothing worth keeping.
      damaged = !text::is_blank(*text);
    }
  }
  ClipboardService service(file, std::move(history), damaged, events, clock, errors, files, limits);
  service.tidy_images_at_open(!damaged);
  return service;
}

ClipboardService::ClipboardService(std::filesystem::path file, std::vector<Entry> history,
                                   bool file_damaged, EventSink& events, Clock& clock,
                                   std::ostream& errors, FileSystem& files, Limits limits)
    : file_(std::move(file)),
      images_folder_(file_.parent_path() / kImagesFolderName),
      history_(std::move(history)),
      file_damaged_(file_damaged),
      events_(&events),
      clock_(&clock),
      errors_(&errors),
      files_(&files),
      limits_(limits) {}

void ClipboardService::tidy_images_at_open(bool history_readable) {
  std::vector<std::string> missing;
  std::erase_if(history_, [&](const Entry& entry) {
    if (!entry.item.image) return false;
    std::error_code error;
    const auto type =
        std::filesystem::symlink_status(images_folder_ / entry.item.image->file, error).type();
    if (type == std::filesystem::file_type::regular) return false;
    missing.push_back(entry.item.image->file);
    return true;
  });
  if (!missing.empty()) {
    warn("Dropped " + std::to_string(missing.size()) + " image item" +
         (missing.size() == 1 ? "" : "s") + " whose file is missing (" + missing.front() +
         (missing.size() > 1 ? ", ..." : "") + ")");
    if (auto saved = save_history(); !saved) warn(saved.error().describe());
  }
  // With a history that could not be read, any file may be one of its
  // items': they stay for the copy set aside.
  if (!history_readable) return;
  std::unordered_set<std::string> named;
  for (const Entry& entry : history_) {
    if (!entry.item.image) continue;
    named.insert(entry.item.image->file);
    named.insert(entry.item.image->thumbnail_file());
  }
  std::error_code error;
  std::filesystem::directory_iterator folder(images_folder_, error);
  if (error) return;
  bool removed = false;
  for (const auto& found : folder) {
    const std::string name = found.path().filename().string();
    // Only names of the history's own making: anything else was put there
    // by someone else.
    const bool ours = is_image_file_name(name) || is_thumbnail_file_name(name);
    if ((ours && !named.contains(name)) || is_leftover_temporary(name)) {
      removed = files_->remove_file(found.path()).has_value() || removed;
    }
  }
  if (removed) (void)files_->sync_folder(images_folder_);
}

void ClipboardService::warn(std::string_view text) {
  *errors_ << "[ClipboardService] " << text << '\n' << std::flush;
}

std::vector<ClipboardItem> ClipboardService::items() const {
  std::vector<ClipboardItem> items;
  items.reserve(history_.size());
  for (const Entry& entry : history_) items.push_back(entry.item);
  return items;
}

template <typename Keep>
void ClipboardService::for_each_found(std::string_view query,
                                      std::optional<std::string_view> category, Keep keep) const {
  const std::string lower_query = text::to_lower(text::trim(query));
  for (const Entry& entry : history_) {
    const ClipboardItem& item = entry.item;
    if (category && *category != kAllCategories && item.category != *category) continue;
    if (!text::find_in_lower_case(item.content, lower_query) &&
        !text::find_in_lower_case(item.category, lower_query) &&
        !(item.image && item.image->recognized_text &&
          text::find_in_lower_case(*item.image->recognized_text, lower_query))) {
      continue;
    }
    keep(item);
  }
}

std::vector<ClipboardItem> ClipboardService::find(std::string_view query,
                                                  std::optional<std::string_view> category) const {
  std::vector<ClipboardItem> found;
  for_each_found(query, category, [&](const ClipboardItem& item) { found.push_back(item); });
  return found;
}

std::string ClipboardService::find_json_text(std::string_view query,
                                             std::optional<std::string_view> category) const {
  std::string text;
  JsonWriter out(text, JsonWriter::Layout::Compact, JsonWriter::InvalidUtf8::Replace);
  out.begin_array();
  for_each_found(query, category, [&](const ClipboardItem& item) {
    out.element();
    write_item(out, item);
  });
  out.end_array();
  return text;
}

std::optional<ClipboardItem> ClipboardService::capture(std::string_view text) {
  const std::string_view trimmed = text::trim(text);
  if (trimmed.empty() || text.size() > kMaxCaptureBytes) return std::nullopt;
  // The newest item is the watcher's memory of what it saw last.
  if (is_newest(text)) return std::nullopt;
  // An image's caption is no copy of its own text.
  std::erase_if(history_, [trimmed](const Entry& entry) {
    return is_text_item(entry.item) && text::trim(entry.item.content) == trimmed;
  });

  ClipboardItem item{
      .id = new_uuid(),
      .content = std::string(text),
      .category = std::string(categorize_text(trimmed)),
      .created_at = static_cast<int64_t>(clock_->now_ms()),
      .char_count = text::code_point_count(text),
      .preview = make_preview(text),
  };
  history_.insert(history_.begin(), Entry{item, {}});
  std::vector<ClipboardImage> gone;
  const std::vector<std::string> dropped = enforce_limits(gone);

  (void)save_history();
  remove_image_files(gone);
  events_->emit("clipboard:captured", CompactJson::from_text(item_json_text(item)));
  announce_removed(dropped);
  return item;
}

bool ClipboardService::is_newest(std::string_view text) const {
  return !history_.empty() && is_text_item(history_.front().item) &&
         text::trim(history_.front().item.content) == text::trim(text);
}

bool ClipboardService::is_newest_image(std::string_view hash) const {
  return !history_.empty() && history_.front().item.image &&
         history_.front().item.image->hash() == hash;
}

bool ClipboardService::is_secret_image(std::string_view hash) const {
  return secret_images_.contains(std::string(hash));
}

std::vector<ClipboardService::Entry>::iterator ClipboardService::find_image(std::string_view hash) {
  return std::ranges::find_if(history_, [hash](const Entry& entry) {
    return entry.item.image && entry.item.image->hash() == hash;
  });
}

std::optional<ClipboardItem> ClipboardService::capture_image(const ConvertedImage& image,
                                                             std::string_view hash,
                                                             std::string_view caption) {
  if (is_secret_image(hash)) {
    count_sensitive_skip();
    return std::nullopt;
  }
  if (image.png.size() + image.thumbnail_png.size() > limits_.max_image_bytes) {
    warn("Skipped a copied image: " + std::to_string(image.png.size()) +
         " bytes is more than the history keeps");
    return std::nullopt;
  }
  const std::string caption_text = text::to_valid_utf8(
      std::string(caption.substr(0, std::min(caption.size(), kMaxCaptureBytes))));
  auto existing = find_image(hash);
  if (existing != history_.end() && existing == history_.begin() &&
      existing->item.content == caption_text) {
    return std::nullopt;
  }

  Entry entry;
  if (existing != history_.end()) {
    // The same picture again: its item (and its recognised text) comes up.
    entry = std::move(*existing);
    history_.erase(existing);
  } else {
    ClipboardImage record{
        .file = std::string(hash) + ".png",
        .width = image.width,
        .height = image.height,
        .bytes = image.png.size(),
        .thumbnail_bytes = image.thumbnail_png.size(),
        .recognized_text = std::nullopt,
    };
    (void)create_folders(*files_, images_folder_);
    // The files are on the disk before any history names them.
    for (const auto& [name, bytes] :
         {std::pair{record.file, std::string_view(image.png)},
          std::pair{record.thumbnail_file(), std::string_view(image.thumbnail_png)}}) {
      if (auto written = replace_file(*files_, images_folder_ / name, bytes); !written) {
        warn("Failed to write clipboard image: " + written.error());
        (void)files_->remove_file(images_folder_ / record.file);
        return std::nullopt;
      }
    }
    entry.item.id = new_uuid();
    entry.item.image = std::move(record);
  }
  ClipboardItem& item = entry.item;
  item.content = caption_text;
  item.category = std::string(category::kImages);
  item.created_at = static_cast<int64_t>(clock_->now_ms());
  item.char_count = text::code_point_count(caption_text);
  item.preview = make_image_preview(item.image->width, item.image->height, caption_text);
  entry.file_text.clear();
  history_.insert(history_.begin(), std::move(entry));

  std::vector<ClipboardImage> gone;
  const std::vector<std::string> dropped = enforce_limits(gone);
  (void)save_history();
  remove_image_files(gone);
  const ClipboardItem captured = history_.front().item;
  events_->emit("clipboard:captured", CompactJson::from_text(item_json_text(captured)));
  announce_removed(dropped);
  return captured;
}

std::vector<std::string> ClipboardService::enforce_limits(std::vector<ClipboardImage>& gone) {
  std::vector<std::string> dropped;
  auto drop = [&](std::vector<Entry>::iterator at) {
    dropped.push_back(at->item.id);
    if (at->item.image) gone.push_back(*at->item.image);
    return history_.erase(at);
  };
  while (history_.size() > limits_.max_items) drop(history_.end() - 1);
  uint64_t image_bytes = 0;
  for (const Entry& entry : history_) {
    if (entry.item.image) image_bytes += files_size(*entry.item.image);
  }
  // The oldest images go first; the newest item stays whatever it is.
  for (size_t at = history_.size(); image_bytes > limits_.max_image_bytes && at > 1;) {
    --at;
    if (!history_[at].item.image) continue;
    image_bytes -= files_size(*history_[at].item.image);
    drop(history_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return dropped;
}

void ClipboardService::remove_image_files(const std::vector<ClipboardImage>& images) {
  if (images.empty()) return;
  for (const ClipboardImage& image : images) {
    (void)files_->remove_file(images_folder_ / image.file);
    (void)files_->remove_file(images_folder_ / image.thumbnail_file());
  }
  (void)files_->sync_folder(images_folder_);
}

void ClipboardService::announce_removed(const std::vector<std::string>& ids) {
  if (ids.empty()) return;
  events_->emit("clipboard:removed", Json{{"ids", ids}});
}

void ClipboardService::count_sensitive_skip() {
  ++sensitive_skips_;
  events_->emit("clipboard:skipped", Json{{"sensitive", sensitive_skips_}});
}

std::vector<ClipboardService::Entry>::iterator ClipboardService::find_id(std::string_view id) {
  return std::ranges::find_if(history_, [id](const Entry& entry) { return entry.item.id == id; });
}

std::expected<bool, AppError> ClipboardService::delete_item(std::string_view id) {
  const auto found = find_id(id);
  if (found == history_.end()) return false;
  std::vector<ClipboardImage> gone;
  if (found->item.image) gone.push_back(*found->item.image);
  history_.erase(found);
  auto saved = save_history();
  // Asked to go, the picture goes whether or not the history could be saved.
  remove_image_files(gone);
  if (!saved) return std::unexpected(saved.error());
  return true;
}

std::expected<void, AppError> ClipboardService::clear() {
  std::vector<ClipboardImage> gone;
  for (const Entry& entry : history_) {
    if (entry.item.image) gone.push_back(*entry.item.image);
  }
  history_.clear();
  auto saved = save_history();
  remove_image_files(gone);
  return saved;
}

std::optional<ClipboardService::ImageFile> ClipboardService::image_file(std::string_view id) const {
  const auto found =
      std::ranges::find_if(history_, [id](const Entry& entry) { return entry.item.id == id; });
  if (found == history_.end() || !found->item.image) return std::nullopt;
  const ClipboardImage& image = *found->item.image;
  return ImageFile{images_folder_ / image.file, image.width, image.height};
}

std::optional<ClipboardService::RecognitionJob> ClipboardService::next_recognition() const {
  for (const Entry& entry : history_) {
    const auto& image = entry.item.image;
    if (image && !image->recognized_text) {
      return RecognitionJob{std::string(image->hash()), images_folder_ / image->file};
    }
  }
  return std::nullopt;
}

void ClipboardService::finish_recognition(std::string_view hash, std::string text,
                                          Secrets secrets) {
  const auto found = find_image(hash);
  if (found == history_.end()) return;
  if (secrets == Secrets::Refuse && find_sensitive_content(text)) {
    secret_images_.insert(std::string(hash));
    const std::vector<std::string> dropped{found->item.id};
    const std::vector<ClipboardImage> gone{*found->item.image};
    history_.erase(found);
    (void)save_history();
    remove_image_files(gone);
    announce_removed(dropped);
    count_sensitive_skip();
    return;
  }
  // The engine ends pages with a form feed and paragraphs with blank lines.
  std::erase(text, '\f');
  std::string kept(text::trim(text));
  if (kept.size() > kMaxCaptureBytes) kept.resize(kMaxCaptureBytes);
  found->item.image->recognized_text = text::to_valid_utf8(std::move(kept));
  found->file_text.clear();
  (void)save_history();
  events_->emit("clipboard:recognized", CompactJson::from_text(item_json_text(found->item)));
}

ClipboardService::Usage ClipboardService::usage() const {
  Usage usage{.items = history_.size()};
  for (const Entry& entry : history_) {
    if (!entry.item.image) continue;
    ++usage.images;
    usage.image_bytes += files_size(*entry.item.image);
  }
  return usage;
}

std::expected<std::optional<ClipboardItem>, AppError> ClipboardService::update_category(
    std::string_view id, std::string category) {
  const auto found = find_id(id);
  if (found == history_.end()) return std::nullopt;
  found->item.category = std::move(category);
  found->file_text.clear();
  if (auto saved = save_history(); !saved) return std::unexpected(saved.error());
  return found->item;
}

std::expected<void, AppError> ClipboardService::save_history() {
  // A folder that went away meanwhile comes back; if it cannot, the write
  // below says why.
  (void)create_folders(*files_, file_.parent_path());

  std::vector<std::string_view> entries;
  entries.reserve(history_.size());
  try {
    for (Entry& entry : history_) {
      if (entry.file_text.empty()) entry.file_text = clipboard_file::format_entry(entry.item);
      entries.push_back(entry.file_text);
    }
  } catch (const std::exception& error) {
    return std::unexpected(
        AppError::storage(std::string("Failed to serialize clipboard data: ") + error.what()));
  }

  // The damaged file is user data: it goes aside before anything replaces it.
  if (file_damaged_) {
    std::error_code error;
    if (std::filesystem::status(file_, error).type() != std::filesystem::file_type::not_found) {
      if (auto aside = preserve_aside(*files_, file_); !aside) {
        return std::unexpected(
            AppError::storage("Failed to preserve damaged clipboard data: " + aside.error()));
      }
    }
    file_damaged_ = false;
  }
  // Written straight from the entries' texts: the whole file is never one
  // string.
  if (auto written = replace_file_with_pieces(*files_, file_, clipboard_file::pieces(entries));
      !written) {
    return std::unexpected(AppError::storage("Failed to write clipboard data: " + written.error()));
  }
  return {};
}

}  // namespace vyn
