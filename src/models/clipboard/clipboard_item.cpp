#include "models/clipboard/clipboard_item.h"

#include "common/json_fields.h"
#include "common/json_writer.h"

namespace vyn {

Json to_json(const ClipboardItem& item) {
  Json json = Json::object();
  json["id"] = item.id;
  json["content"] = item.content;
  json["category"] = item.category;
  json["createdAt"] = item.created_at;
  json["charCount"] = item.char_count;
  json["preview"] = item.preview;
  return json;
}

void write_item(JsonWriter& out, const ClipboardItem& item) {
  out.begin_object();
  out.key("id");
  out.string(item.id);
  out.key("content");
  out.string(item.content);
  out.key("category");
  out.string(item.category);
  out.key("createdAt");
  out.number(item.created_at);
  out.key("charCount");
  out.number(item.char_count);
  out.key("preview");
  out.string(item.preview);
  out.end_object();
}

std::string item_json_text(const ClipboardItem& item) {
  std::string text;
  text.reserve(item.content.size() + item.preview.size() + 160);
  JsonWriter out(text, JsonWriter::Layout::Compact, JsonWriter::InvalidUtf8::Replace);
  write_item(out, item);
  return text;
}

std::optional<ClipboardItem> clipboard_item_from_json(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const std::string* id = string_member(json, "id");
  const std::string* content = string_member(json, "content");
  const std::string* category = string_member(json, "category");
  const std::optional<int64_t> created_at = integer_member(json, "createdAt");
  const std::optional<uint64_t> char_count = non_negative_integer_member(json, "charCount");
  const std::string* preview = string_member(json, "preview");
  if (!id || !content || !category || !created_at || !char_count || !preview) return std::nullopt;
  return ClipboardItem{*id, *content, *category, *created_at, *char_count, *preview};
}

}  // namespace vyn
