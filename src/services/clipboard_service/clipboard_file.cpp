#include "services/clipboard_service/clipboard_file.h"

#include "common/strict_json.h"

namespace vyn::clipboard_file {
namespace {

constexpr int kIndent = 2;
constexpr std::string_view kOpen = "[\n";
constexpr std::string_view kSeparator = ",\n";
constexpr std::string_view kClose = "\n]";

}  // namespace

std::string format_entry(const ClipboardItem& item) {
  // Formatting the item as the only member of an array gives exactly the
  // lines it has inside the whole file; only the brackets are cut off.
  std::string text = Json::array({to_json(item)}).dump(kIndent);
  text.erase(text.size() - kClose.size());
  text.erase(0, kOpen.size());
  return text;
}

std::string assemble(std::span<const std::string_view> entries) {
  if (entries.empty()) return "[]";
  size_t size = kOpen.size() + kClose.size() + kSeparator.size() * (entries.size() - 1);
  for (std::string_view entry : entries) size += entry.size();
  std::string text;
  text.reserve(size);
  text += kOpen;
  for (size_t index = 0; index < entries.size(); ++index) {
    if (index > 0) text += kSeparator;
    text += entries[index];
  }
  text += kClose;
  return text;
}

std::optional<std::vector<ClipboardItem>> parse(std::string_view text) {
  auto json = parse_strict_json(text);
  if (!json || !json->is_array()) return std::nullopt;
  std::vector<ClipboardItem> items;
  items.reserve(json->size());
  for (const Json& member : *json) {
    std::optional<ClipboardItem> item = clipboard_item_from_json(member);
    if (!item) return std::nullopt;
    items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace vyn::clipboard_file
