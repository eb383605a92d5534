#include "text/lower_case_search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "text/ascii_case.h"
#include "text/unicode_data.h"
#include "text/unicode_text.h"

namespace vyn::text {
namespace {

// The lower form of one character in UTF-8. The longest in Unicode is the
// three bytes of "i" + combining dot above.
struct LowerForm {
  uint8_t length = 0;
  std::array<char, 7> bytes{};
};

// Only the characters that change when lower-cased are in the table; the
// rest are copied. Characters below U+0800 (Latin, Greek, Cyrillic...) are
// looked up directly, the others after a one-bit test.
class LowerTable {
 public:
  LowerTable() : changes_((0x110000 + 63) / 64, 0) {
    unicode::for_each_lowercase_change(
        [this](int32_t c, std::string_view lower) { add(c, lower); });
  }

  // nullptr when `c` is its own lower form.
  const LowerForm* find(int32_t c) const {
    if (c < 0 || c >= 0x110000) return nullptr;
    if ((changes_[static_cast<size_t>(c) / 64] >> (c % 64) & 1) == 0) return nullptr;
    if (c < 0x800) return &small_[static_cast<size_t>(c)];
    auto found = large_.find(c);
    return found == large_.end() ? nullptr : &found->second;
  }

 private:
  void add(int32_t c, std::string_view lower) {
    LowerForm form;
    if (lower.size() > form.bytes.size()) return;
    std::copy(lower.begin(), lower.end(), form.bytes.begin());
    form.length = static_cast<uint8_t>(lower.size());
    changes_[static_cast<size_t>(c) / 64] |= uint64_t{1} << (c % 64);
    if (c < 0x800) {
      small_[static_cast<size_t>(c)] = form;
    } else {
      large_.emplace(c, form);
    }
  }

  std::vector<uint64_t> changes_;
  std::array<LowerForm, 0x800> small_{};
  std::unordered_map<int32_t, LowerForm> large_;
};

const LowerTable& lower_table() {
  static const LowerTable table;
  return table;
}

// Lower-cases eight ASCII bytes at once, or answers false when one of them
// is not ASCII.
bool lower_ascii_block(const char* from, char* to) {
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  uint64_t block;
  std::memcpy(&block, from, sizeof block);
  if ((block & kHighBits) != 0) return false;
  // A byte's high bit is set by the first sum when it is >= 'A', by the
  // second when it is > 'Z'; no sum carries into the next byte.
  const uint64_t at_least_a = block + 0x3F3F3F3F3F3F3F3FULL;
  const uint64_t above_z = block + 0x2525252525252525ULL;
  const uint64_t capitals = at_least_a & ~above_z & kHighBits;
  block |= capitals >> 2;  // 0x80 >> 2 is the 0x20 between 'A' and 'a'
  std::memcpy(to, &block, sizeof block);
  return true;
}

// The non-ASCII character at `index`: moves `index` past it and answers its
// lower form, or nullptr when it is its own. Ill-formed bytes stand for
// themselves.
const LowerForm* next_character(const LowerTable& table, std::string_view text, size_t& index) {
  return table.find(unicode::next_code_point(text, index));
}

// Byte length of the lower form of the character at `index`; moves past it.
size_t lower_length_of_next(const LowerTable& table, std::string_view text, size_t& index) {
  if (static_cast<unsigned char>(text[index]) < 0x80) {
    ++index;
    return 1;
  }
  const size_t start = index;
  const LowerForm* form = next_character(table, text, index);
  return form != nullptr ? form->length : index - start;
}

// A character boundary of a text and where it falls in the lower-cased text.
struct Landmark {
  size_t stored = 0;
  size_t lowered = 0;
};

// The smallest run of whole characters of `text` whose lower form covers the
// lower-case byte range [lowered_begin, lowered_end), counted from `from`,
// which lies at or before the range.
TextSpan stored_span(std::string_view text, Landmark from, size_t lowered_begin,
                     size_t lowered_end) {
  const LowerTable& table = lower_table();
  TextSpan span{text.size(), text.size()};
  bool found_begin = false;
  size_t lowered = from.lowered;
  size_t index = from.stored;
  while (index < text.size()) {
    const size_t character_start = index;
    lowered += lower_length_of_next(table, text, index);
    if (!found_begin && lowered > lowered_begin) {
      span.begin = character_start;
      found_begin = true;
    }
    if (lowered >= lowered_end) {
      span.end = index;
      break;
    }
  }
  return span;
}

// Lower-casing a slice at a time keeps the work proportional to how far the
// first match lies, and the buffer small. Slices start small and grow, so a
// match near the start of a long text costs little.
constexpr size_t kFirstSliceBytes = 256;
constexpr size_t kSliceBytes = 2048;

constexpr std::string_view kCapitalSigma = "\u03A3";
constexpr std::string_view kFinalSigma = "\u03C2";

// Lower-cases `slice`, which starts at `offset` in its text, writing the
// final form for the capital sigmas at `final_sigmas` (offsets in the text).
void append_lower_slice(std::string& out, std::string_view slice, size_t offset,
                        std::span<const size_t> final_sigmas) {
  auto next = std::lower_bound(final_sigmas.begin(), final_sigmas.end(), offset);
  size_t done = 0;
  for (; next != final_sigmas.end() && *next + kCapitalSigma.size() <= offset + slice.size();
       ++next) {
    const size_t at = *next - offset;
    append_lower_by_character(out, slice.substr(done, at - done));
    out += kFinalSigma;
    done = at + kCapitalSigma.size();
  }
  append_lower_by_character(out, slice.substr(done));
}

}  // namespace

void append_lower_by_character(std::string& out, std::string_view text) {
  const LowerTable& table = lower_table();
  const size_t length = text.size();
  const size_t old_size = out.size();
  // Lower forms are at most 1.5 times as long as their characters (two bytes
  // that become three); twice is a safe bound.
  out.resize(old_size + 2 * length + 8);
  char* write = out.data() + old_size;
  size_t index = 0;
  while (index < length) {
    if (index + 8 <= length && lower_ascii_block(text.data() + index, write)) {
      write += 8;
      index += 8;
      continue;
    }
    if (static_cast<unsigned char>(text[index]) < 0x80) {
      *write++ = to_ascii_lower(text[index++]);
      continue;
    }
    const size_t start = index;
    if (const LowerForm* form = next_character(table, text, index)) {
      std::memcpy(write, form->bytes.data(), form->length);
      write += form->length;
    } else {
      std::memcpy(write, text.data() + start, index - start);
      write += index - start;
    }
  }
  out.resize(static_cast<size_t>(write - out.data()));
}

bool lowers_by_character(std::string_view text) {
  // A capital sigma lower-cases to a final or a medial form depending on the
  // letters around it, which one character at a time cannot see.
  return text.find("\u03A3") == std::string_view::npos;
}

std::optional<TextSpan> find_in_lowered(std::string_view text, std::string_view lowered_text,
                                        std::string_view lowered_query) {
  if (lowered_query.empty()) return TextSpan{0, 0};
  const size_t position = lowered_text.find(lowered_query);
  if (position == std::string::npos) return std::nullopt;
  return stored_span(text, Landmark{}, position, position + lowered_query.size());
}

std::optional<TextSpan> find_in_lower_case(std::string_view text, std::string_view lowered_query) {
  if (lowered_query.empty()) return TextSpan{0, 0};
  // Texts that need their neighbours' help are lower-cased whole.
  if (!lowers_by_character(text)) return find_in_lowered(text, to_lower(text), lowered_query);
  return find_in_lower_case_by_character(text, lowered_query);
}

std::vector<size_t> final_sigma_offsets(std::string_view text) {
  std::vector<size_t> offsets;
  if (lowers_by_character(text)) return offsets;
  const std::string lowered = to_lower(text);
  const LowerTable& table = lower_table();
  // Walk the text and its lower form side by side: every character's lower
  // form has the length the table gives it, a capital sigma's both forms
  // included.
  size_t lowered_at = 0;
  for (size_t index = 0; index < text.size();) {
    const size_t start = index;
    const size_t length = lower_length_of_next(table, text, index);
    if (text.substr(start, index - start) == kCapitalSigma &&
        std::string_view(lowered).substr(lowered_at, length) == kFinalSigma) {
      offsets.push_back(start);
    }
    lowered_at += length;
  }
  return offsets;
}

void append_lower_with_sigmas(std::string& out, std::string_view text,
                              std::span<const size_t> final_sigmas) {
  append_lower_slice(out, text, 0, final_sigmas);
}

std::optional<TextSpan> find_in_lower_case_by_character(std::string_view text,
                                                        std::string_view lowered_query,
                                                        std::span<const size_t> final_sigmas) {
  if (lowered_query.empty()) return TextSpan{0, 0};
  std::string buffer;
  buffer.reserve(kSliceBytes * 2 + lowered_query.size());
  size_t slice_bytes = kFirstSliceBytes;
  size_t buffer_offset = 0;  // where buffer[0] lies in the whole lower-cased text
  size_t index = 0;
  // The starts of this slice and the one before: a match that begins in the
  // kept tail is mapped back from there instead of from the text's start.
  Landmark slice, previous_slice;
  while (index < text.size()) {
    const size_t stop = ceil_char_boundary(text, std::min(text.size(), index + slice_bytes));
    slice_bytes = std::min(slice_bytes * 2, kSliceBytes);
    previous_slice = slice;
    slice = Landmark{index, buffer_offset + buffer.size()};
    append_lower_slice(buffer, text.substr(index, stop - index), index, final_sigmas);
    const size_t found = std::string_view(buffer).find(lowered_query);
    if (found != std::string_view::npos) {
      const size_t position = buffer_offset + found;
      const Landmark from = position >= slice.lowered            ? slice
                            : position >= previous_slice.lowered ? previous_slice
                                                                 : Landmark{};
      return stored_span(text, from, position, position + lowered_query.size());
    }
    // Keep just enough of the tail for a match that straddles two slices.
    const size_t keep = std::min(buffer.size(), lowered_query.size() - 1);
    buffer_offset += buffer.size() - keep;
    buffer.erase(0, buffer.size() - keep);
    index = stop;
  }
  return std::nullopt;
}

}  // namespace vyn::text
