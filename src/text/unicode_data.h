// The Unicode character data the text rules rest on: UTF-8 decoding, the
// White_Space property and the full lower-case mapping (root locale, with the
// final sigma). On Linux this is ICU; on Windows, compact tables generated
// from the same ICU at build time (text/unicode_tables.h), which a test
// compares with ICU over every code point. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vyn::text::unicode {

// The code point starting at `index` of UTF-8 `text`, moving `index` past it.
// An ill-formed sequence gives -1 and moves past its longest prefix that could
// have begun a well-formed character (at least one byte), as ICU's U8_NEXT.
// Requires index < text.size().
int32_t next_code_point(std::string_view text, size_t& index);

// The code point ending at `index` (exclusive) and starting at or after
// `start`, moving `index` to its first byte; -1 when the bytes before `index`
// do not end a well-formed character. Requires start < index.
int32_t previous_code_point(std::string_view text, size_t start, size_t& index);

// The UTF-8 form of code point `c` (0 to U+10FFFF, surrogates included, as
// they are written by systems that allow them).
std::string encode(int32_t c);

bool is_white_space(int32_t c);

// Calls `visit` with every code point whose full lower-case mapping, taken
// alone, differs from itself, and that mapping in UTF-8 (at most 7 bytes).
void for_each_lowercase_change(const std::function<void(int32_t, std::string_view)>& visit);

// The full lower-case mapping of UTF-8 `text` (root locale; a capital sigma
// becomes a final sigma at the end of a word). Ill-formed bytes are kept.
std::string full_lower(std::string_view text);

}  // namespace vyn::text::unicode
