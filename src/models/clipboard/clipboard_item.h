// ClipboardItem: one entry of the clipboard history, with the JSON form used
// in command answers, in the "clipboard:captured" event and in
// "clipboard.json". Plain value type; thread-compatible.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"

namespace vyn {

struct ClipboardItem {
  std::string id;           // version 4 UUID, made at capture
  std::string content;      // the text exactly as read from the clipboard
  std::string category;     // one of the five categories at capture; any text after a change
  int64_t created_at = 0;   // capture time, milliseconds since the Unix epoch
  uint64_t char_count = 0;  // code points in `content`
  std::string preview;      // one-line excerpt for lists

  bool operator==(const ClipboardItem&) const = default;
};

// {"id", "content", "category", "createdAt", "charCount", "preview"} in that
// order.
Json to_json(const ClipboardItem& item);

// The compact JSON of to_json(item), written without a tree (answers and
// events); text that is not valid UTF-8 is replaced as the windows get it.
std::string item_json_text(const ClipboardItem& item);

class JsonWriter;
// Writes to_json(item) through `out`, in its layout.
void write_item(JsonWriter& out, const ClipboardItem& item);

// Reads an item written by to_json. All six keys are required with their
// types; other keys are ignored. nullopt when the value is not such an item.
std::optional<ClipboardItem> clipboard_item_from_json(const Json& json);

}  // namespace vyn
