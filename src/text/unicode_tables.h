// The Unicode character data from compact tables generated at build time
// from ICU (tools/unicode_tables.cpp): what the Windows build uses in place of
// ICU. Same contracts as text/unicode_data.h. Thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vyn::text::tables {

bool is_white_space(int32_t c);
bool is_cased(int32_t c);
bool is_case_ignorable(int32_t c);
void for_each_lowercase_change(const std::function<void(int32_t, std::string_view)>& visit);
std::string full_lower(std::string_view text);

}  // namespace vyn::text::tables
