/*
 * Appends JSON to the caller's string, remembering only the nesting depth and whether the
 * innermost container is still empty. Callers open a container, call key() or element() before
 * each value in it, and close it; this order is not checked. Commas and line breaks between values
 * come from element(), so the value methods add nothing but their own text.
 */
#include "common/json_writer.h"

#include "common/json.h"
#include "text/unicode_text.h"

namespace vyn {

void JsonWriter::new_line() {
  out_ += '\n';
  out_.append(static_cast<size_t>(depth_) * 2, ' ');
}

void JsonWriter::open(char bracket) {
  out_ += bracket;
  ++depth_;
  first_ = true;
}

void JsonWriter::close(char bracket) {
  --depth_;
  // An empty container stays on one line ("[]", "{}") in both layouts.
  if (!first_ && layout_ == Layout::Indented) new_line();
  out_ += bracket;
  // The closed container is itself an element of its parent, so the parent is not empty. That is
  // why one flag serves all levels.
  first_ = false;
}

void JsonWriter::element() {
  if (!first_) out_ += ',';
  first_ = false;
  if (layout_ == Layout::Indented) new_line();
}

void JsonWriter::key(std::string_view name) {
  element();
  out_ += '"';
  out_ += name;
  out_ += layout_ == Layout::Indented ? "\": " : "\":";
}

void JsonWriter::string(std::string_view text) {
  // Well-formed UTF-8 is exactly what the dump accepts.
  if (!text::is_valid_utf8(text)) {
    // Rare: the dump itself words the failure, or replaces the bad bytes,
    // exactly as it would inside a whole tree.
    const Json value = std::string(text);
    // The dump adds its own quotes, hence the return right after it.
    out_ += value.dump(-1, ' ', false,
                       invalid_ == InvalidUtf8::Throw ? Json::error_handler_t::strict
                                                      : Json::error_handler_t::replace);
    return;
  }
  out_ += '"';
  size_t plain_from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Bytes that need no escape, including 0x7f and those of multi-byte characters, are passed
    // over and copied later as one run.
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out_.append(text.data() + plain_from, i - plain_from);
    plain_from = i + 1;
    switch (byte) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\b':
        out_ += "\\b";
        break;
      case '\t':
        out_ += "\\t";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\f':
        out_ += "\\f";
        break;
      case '\r':
        out_ += "\\r";
        break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        // For byte 0x1f the high half gives '1' and the low half 'f', so the escape ends in 001f.
        out_ += "\\u00";
        out_ += kHex[byte >> 4];
        out_ += kHex[byte & 0x0F];
      }
    }
  }
  // Copies what follows the last escape, or the whole text if there was none.
  out_.append(text.data() + plain_from, text.size() - plain_from);
  out_ += '"';
}

}  // namespace vyn
