// The layout of "clipboard.json": one JSON array of items, newest first,
// indented two spaces per level, "[]" when empty, no line feed at the end.
// Items are formatted one at a time so the service can keep each item's text
// and rewrite the whole file after a capture without formatting every item
// again. Pure functions; thread-safe.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "models/clipboard/clipboard_item.h"

namespace vyn::clipboard_file {

// One item as it stands inside the file's array: its lines indented as array
// members, without the comma or line feed that separate it from the next.
// Throws nlohmann::json::exception when the item cannot be written as JSON.
std::string format_entry(const ClipboardItem& item);

// The whole file as pieces to be written one after another, from entries
// made by format_entry, in history order. The views refer to `entries`' text
// and to constants.
std::vector<std::string_view> pieces(std::span<const std::string_view> entries);

// The same joined into one text.
std::string assemble(std::span<const std::string_view> entries);

// The items of a file's text, in file order; nullopt when the text is not a
// JSON array of items.
std::optional<std::vector<ClipboardItem>> parse(std::string_view text);

}  // namespace vyn::clipboard_file
