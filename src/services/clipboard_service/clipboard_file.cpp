#include "services/clipboard_service/clipboard_file.h"

#include "common/json_writer.h"
#include "common/strict_json.h"

namespace vyn::clipboard_file {
namespace {

// An item is an element of the root array.
constexpr int kDepth = 1;
constexpr std::string_view kEmpty = "[]";
constexpr std::string_view kOpen = "[\n  ";
constexpr std::string_view kSeparator = ",\n  ";
constexpr std::string_view kClose = "\n]";

}  // namespace

std::string format_entry(const ClipboardItem& item) {
  // Written as an element of the root array: its lines indented one level,
  // exactly as the whole array's dump would have them.
  std::string text;
  text.reserve(item.content.size() + item.preview.size() + 192);
  JsonWriter out(text, JsonWriter::Layout::Indented, JsonWriter::InvalidUtf8::Throw, kDepth);
  write_item(out, item);
  return text;
}

std::vector<std::string_view> pieces(std::span<const std::string_view> entries) {
  if (entries.empty()) return {kEmpty};
  std::vector<std::string_view> all;
  all.reserve(entries.size() * 2 + 1);
  all.push_back(kOpen);
  for (size_t index = 0; index < entries.size(); ++index) {
    if (index > 0) all.push_back(kSeparator);
    all.push_back(entries[index]);
  }
  all.push_back(kClose);
  return all;
}

std::string assemble(std::span<const std::string_view> entries) {
  std::string text;
  for (std::string_view piece : pieces(entries)) text += piece;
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
