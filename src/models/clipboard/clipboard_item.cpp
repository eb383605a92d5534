/*
 * Turns clipboard items into JSON and reads them back. Two writers give the same keys in the same
 * order, one building a tree and one streaming through a JsonWriter, so a new key has to go into
 * both, and into the reader if it is to survive a round trip. Reading is all or nothing: a
 * missing, mistyped or out-of-range field yields nullopt in a helper, and that rejects the whole
 * item.
 */
#include "models/clipboard/clipboard_item.h"

#include <limits>

#include "common/json_fields.h"
#include "common/json_writer.h"

namespace vyn {
namespace {

// Accepts 1 to 4294967295. The range is tested before the cast, which would otherwise turn
// 4294967296 into 0.
std::optional<uint32_t> dimension_member(const Json& json, std::string_view key) {
  const std::optional<uint64_t> value = non_negative_integer_member(json, key);
  if (!value || *value == 0 || *value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

constexpr std::string_view kImageSuffix = ".png";
constexpr std::string_view kThumbnailSuffix = ".thumbnail.png";
constexpr size_t kHashDigits = 64;

// The exact length is tested first, 68 characters for an image and 78 for a thumbnail, so the
// digits and the suffix together cover the whole name. No separator or dot can hide among the
// first 64 characters, and a thumbnail's name cannot pass for an image's.
bool is_hash_then(std::string_view name, std::string_view suffix) {
  if (name.size() != kHashDigits + suffix.size() || !name.ends_with(suffix)) return false;
  for (char c : name.substr(0, kHashDigits)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<ClipboardImage> image_from_json(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const std::string* file = string_member(json, "file");
  const std::optional<uint32_t> width = dimension_member(json, "width");
  const std::optional<uint32_t> height = dimension_member(json, "height");
  const std::optional<uint64_t> bytes = non_negative_integer_member(json, "bytes");
  const std::optional<uint64_t> thumbnail_bytes =
      non_negative_integer_member(json, "thumbnailBytes");
  // The key must be present even when its value is null: null says that recognition has not run,
  // while a missing key makes the record incomplete.
  const auto text = json.find("recognizedText");
  // The order counts: `file` and `text` are tested for presence before they are dereferenced.
  if (!file || !is_image_file_name(*file) || !width || !height || !bytes || !thumbnail_bytes ||
      text == json.end() || !(text->is_null() || text->is_string())) {
    return std::nullopt;
  }
  return ClipboardImage{
      .file = *file,
      .width = *width,
      .height = *height,
      .bytes = *bytes,
      .thumbnail_bytes = *thumbnail_bytes,
      .recognized_text =
          text->is_null() ? std::nullopt : std::optional<std::string>(text->get<std::string>()),
  };
}

}  // namespace

// The name is derived from the image's own, so the record stores no second name that could
// disagree with it.
std::string ClipboardImage::thumbnail_file() const {
  return std::string(hash()) + std::string(kThumbnailSuffix);
}

bool is_image_file_name(std::string_view name) { return is_hash_then(name, kImageSuffix); }

bool is_thumbnail_file_name(std::string_view name) { return is_hash_then(name, kThumbnailSuffix); }

Json to_json(const ClipboardItem& item) {
  Json json = Json::object();
  json["id"] = item.id;
  json["content"] = item.content;
  json["category"] = item.category;
  json["createdAt"] = item.created_at;
  json["charCount"] = item.char_count;
  json["preview"] = item.preview;
  if (item.image) {
    const ClipboardImage& image = *item.image;
    Json record = Json::object();
    record["file"] = image.file;
    record["width"] = image.width;
    record["height"] = image.height;
    record["bytes"] = image.bytes;
    record["thumbnailBytes"] = image.thumbnail_bytes;
    // Null is written out rather than left out, because image_from_json refuses a record without
    // this key.
    record["recognizedText"] = image.recognized_text ? Json(*image.recognized_text) : Json(nullptr);
    json["image"] = std::move(record);
  }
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
  if (item.image) {
    const ClipboardImage& image = *item.image;
    out.key("image");
    out.begin_object();
    out.key("file");
    out.string(image.file);
    out.key("width");
    out.number(image.width);
    out.key("height");
    out.number(image.height);
    out.key("bytes");
    out.number(image.bytes);
    out.key("thumbnailBytes");
    out.number(image.thumbnail_bytes);
    out.key("recognizedText");
    out.optional_string(image.recognized_text);
    out.end_object();
  }
  out.end_object();
}

std::string item_json_text(const ClipboardItem& item) {
  std::string text;
  // The 160 bytes are an allowance for the keys and the short fields. An image record or many
  // escapes can need more, and then the string simply grows.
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
  // The values are matched to the members by position, and four of them are strings, so a swapped
  // pair would still compile.
  ClipboardItem item{*id, *content, *category, *created_at, *char_count, *preview, std::nullopt};
  // A null image counts as none and leaves a text item. Anything else that is not a whole record
  // rejects the item instead of dropping the image.
  if (const auto image = json.find("image"); image != json.end() && !image->is_null()) {
    item.image = image_from_json(*image);
    if (!item.image) return std::nullopt;
  }
  return item;
}

}  // namespace vyn
