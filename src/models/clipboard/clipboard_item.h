// ClipboardItem: one entry of the clipboard history, with the JSON form used
// in command answers, in the "clipboard:captured" event and in
// "clipboard.json". Plain value type; thread-compatible.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace vyn {

// The image of an image item: a PNG file in the history's images folder,
// named after the SHA-256 of its bytes, beside its thumbnail.
struct ClipboardImage {
  std::string file;  // "<64 hex digits>.png"
  uint32_t width = 0;
  uint32_t height = 0;
  uint64_t bytes = 0;            // the file's size
  uint64_t thumbnail_bytes = 0;  // the thumbnail's size
  // The text recognised in it; nullopt until recognition has run.
  std::optional<std::string> recognized_text;

  // "<64 hex digits>.thumbnail.png".
  std::string thumbnail_file() const;
  // The SHA-256 of the PNG, as the file's name carries it.
  std::string_view hash() const { return std::string_view(file).substr(0, 64); }

  bool operator==(const ClipboardImage&) const = default;
};

// Whether `name` has the form of an image file of the history
// ("<64 lower-case hex digits>.png"), so a name read from the file can never
// lead outside the images folder.
bool is_image_file_name(std::string_view name);
// The same for a thumbnail ("<64 lower-case hex digits>.thumbnail.png").
bool is_thumbnail_file_name(std::string_view name);

struct ClipboardItem {
  std::string id;           // version 4 UUID, made at capture
  std::string content;      // the text exactly as read from the clipboard (an image's caption)
  std::string category;     // one of the six categories at capture; any text after a change
  int64_t created_at = 0;   // capture time, milliseconds since the Unix epoch
  uint64_t char_count = 0;  // code points in `content`
  std::string preview;      // one-line excerpt for lists
  std::optional<ClipboardImage> image;  // only on image items

  bool operator==(const ClipboardItem&) const = default;
};

// {"id", "content", "category", "createdAt", "charCount", "preview"} in that
// order, and for an image item "image": {"file", "width", "height", "bytes",
// "thumbnailBytes", "recognizedText"} after them. A text item has no "image"
// key, so its form is the one older versions wrote and read.
Json to_json(const ClipboardItem& item);

// The compact JSON of to_json(item), written without a tree (answers and
// events); text that is not valid UTF-8 is replaced as the windows get it.
std::string item_json_text(const ClipboardItem& item);

class JsonWriter;
// Writes to_json(item) through `out`, in its layout.
void write_item(JsonWriter& out, const ClipboardItem& item);

// Reads an item written by to_json. All six keys are required with their
// types; other keys are ignored; an "image" record, when present, must be
// whole and name its file by the form above. nullopt when the value is not
// such an item.
std::optional<ClipboardItem> clipboard_item_from_json(const Json& json);

}  // namespace vyn
