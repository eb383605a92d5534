// The Unicode character data from ICU (Linux).
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <memory>

#include "text/unicode_data.h"

namespace vyn::text::unicode {

// The decoders give -1 for ill-formed bytes; it counts as no white space, so trimming stops there.
bool is_white_space(int32_t c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

void for_each_lowercase_change(const std::function<void(int32_t, std::string_view)>& visit) {
  UErrorCode status = U_ZERO_ERROR;
  USet* set = uset_openPattern(u"[:Changes_When_Lowercased:]", -1, &status);
  if (U_FAILURE(status)) return;
  const int32_t items = uset_getItemCount(set);
  for (int32_t item = 0; item < items; ++item) {
    UChar32 first = 0, last = 0;
    status = U_ZERO_ERROR;
    // A set item is a range or a string: 0 means a range, inclusive at both ends, while a string
    // has no single code point to visit.
    if (uset_getItem(set, item, &first, &last, nullptr, 0, &status) != 0) continue;
    for (UChar32 c = first; c <= last; ++c) {
      UChar source[2];
      int32_t source_length = 0;
      U16_APPEND_UNSAFE(source, source_length, c);
      UChar lowered[8];
      // ICU functions return at once on a status that already holds a failure, so one failed
      // character would otherwise skip the rest.
      status = U_ZERO_ERROR;
      const int32_t lowered_length = u_strToLower(lowered, 8, source, source_length, "", &status);
      if (U_FAILURE(status)) continue;
      char utf8[8];
      int32_t utf8_length = 0;
      u_strToUTF8(utf8, 7, &utf8_length, lowered, lowered_length, &status);
      if (U_FAILURE(status) || utf8_length > 7) continue;
      visit(c, std::string_view(utf8, static_cast<size_t>(utf8_length)));
    }
  }
  uset_close(set);
}

std::string full_lower(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status),
                                                           &ucasemap_close);
  if (U_FAILURE(status)) return std::string(text);
  std::string lower(text.size() + 16, '\0');
  for (;;) {
    status = U_ZERO_ERROR;
    const int32_t needed =
        ucasemap_utf8ToLower(map.get(), lower.data(), static_cast<int32_t>(lower.size()),
                             text.data(), static_cast<int32_t>(text.size()), &status);
    // On overflow ICU still returns the full length needed, so the second pass fits. Seventeen
    // U+0130 take 34 bytes and lower to three bytes each: the first buffer of 34 + 16 = 50 is one
    // short of 51.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      lower.resize(static_cast<size_t>(needed));
      continue;
    }
    if (U_FAILURE(status)) return std::string(text);
    // Cuts off the spare room, which would otherwise stay as trailing NULs.
    lower.resize(static_cast<size_t>(needed));
    return lower;
  }
}

}  // namespace vyn::text::unicode
