// The Unicode character data from the generated tables (Windows).
#include "text/unicode_data.h"
#include "text/unicode_tables.h"

namespace vyn::text::unicode {

bool is_white_space(int32_t c) { return tables::is_white_space(c); }

void for_each_lowercase_change(const std::function<void(int32_t, std::string_view)>& visit) {
  tables::for_each_lowercase_change(visit);
}

std::string full_lower(std::string_view text) { return tables::full_lower(text); }

}  // namespace vyn::text::unicode
