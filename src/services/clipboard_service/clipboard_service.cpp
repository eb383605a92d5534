#include "services/clipboard_service/clipboard_service.h"

#include <algorithm>
#include <system_error>

#include "common/files.h"
#include "common/json_writer.h"
#include "common/uuid.h"
#include "models/clipboard/category.h"
#include "models/clipboard/preview.h"
#include "services/clipboard_service/clipboard_file.h"
#include "text/lower_case_search.h"
#include "text/unicode_text.h"

namespace vyn {

std::expected<ClipboardService, AppError> ClipboardService::open(const std::filesystem::path& file,
                                                                 EventSink& events, Clock& clock,
                                                                 std::ostream& errors,
                                                                 FileSystem& files) {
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
  return ClipboardService(file, std::move(history), damaged, events, clock, files);
}

ClipboardService::ClipboardService(std::filesystem::path file, std::vector<Entry> history,
                                   bool file_damaged, EventSink& events, Clock& clock,
                                   FileSystem& files)
    : file_(std::move(file)),
      history_(std::move(history)),
      file_damaged_(file_damaged),
      events_(&events),
      clock_(&clock),
      files_(&files) {}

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
        !text::find_in_lower_case(item.category, lower_query)) {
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
  if (!history_.empty() && text::trim(history_.front().item.content) == trimmed) {
    return std::nullopt;
  }
  std::erase_if(history_, [trimmed](const Entry& entry) {
    return text::trim(entry.item.content) == trimmed;
  });

  ClipboardItem item{
      .id = new_uuid(),
      .content = std::string(text),
      .category = std::string(categorize_text(trimmed)),
      .created_at = static_cast<int64_t>(clock_->now_ms()),
      .char_count = text::code_point_count(text),
      .preview = make_preview(text),
  };
  if (history_.size() >= kMaxItems) history_.resize(kMaxItems - 1);
  history_.insert(history_.begin(), Entry{item, {}});

  (void)save_history();
  events_->emit("clipboard:captured", CompactJson::from_text(item_json_text(item)));
  return item;
}

bool ClipboardService::is_newest(std::string_view text) const {
  return !history_.empty() && text::trim(history_.front().item.content) == text::trim(text);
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
  history_.erase(found);
  if (auto saved = save_history(); !saved) return std::unexpected(saved.error());
  return true;
}

std::expected<void, AppError> ClipboardService::clear() {
  history_.clear();
  return save_history();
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
