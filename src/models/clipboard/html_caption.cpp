/*
 * Makes a one-line caption from copied HTML: the text outside the tags if there is any, else an
 * image's alternative text, else an image's web address. One pass splits the input into text,
 * comments and tags, gathering text still encoded and reading attributes from image tags.
 * Character references are decoded only after that pass, so "&lt;b&gt;" ends up as text and is not
 * taken for a tag. White space is collapsed last, and the result is made valid UTF-8.
 */
#include "models/clipboard/html_caption.h"

#include <cstdint>
#include <optional>

#include "text/unicode_text.h"

namespace vyn {
namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `text` is folded, so `prefix` has to be lower-case already; an upper-case letter in it
// would never match.
bool starts_with_folded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (lower_ascii(text[i]) != prefix[i]) return false;
  }
  return true;
}

// Where `needle` (lower-case) next occurs in `text` from `from`, letters
// compared without case.
size_t find_folded(std::string_view text, std::string_view needle, size_t from) {
  // Adding on the left avoids a subtraction that would wrap around when the needle is longer than
  // the text.
  for (size_t at = from; at + needle.size() <= text.size(); ++at) {
    if (starts_with_folded(text.substr(at), needle)) return at;
  }
  return std::string_view::npos;
}

void append_code_point(std::string& out, uint32_t code_point) {
  // Zero, surrogates and values past the last code point have no usable UTF-8 form here, so they
  // become U+FFFD.
  if (code_point == 0 || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point < 0xE000)) {
    code_point = 0xFFFD;
  }
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    // For example, 233 (0xE9) gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// The character reference at the start of `text` ("&amp;", "&#233;"):
// appends what it stands for and answers its length; 0 when it is none of
// the few every copied fragment uses, so the "&" stays as it is.
size_t decode_reference(std::string_view text, std::string& out) {
  const size_t end = text.find(';');
  // `text` starts with the "&", so at most nine characters may stand before the ";". That is room
  // for "#1114111", the highest code point, and keeps a stray "&" from pairing with a distant
  // semicolon.
  if (end == std::string_view::npos || end > 10) return 0;
  const std::string_view name = text.substr(1, end - 1);
  if (name.starts_with('#')) {
    const bool hex = name.size() > 1 && lower_ascii(name[1]) == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    uint32_t value = 0;
    for (char c : digits) {
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (hex && lower_ascii(c) >= 'a' && lower_ascii(c) <= 'f') digit = lower_ascii(c) - 'a' + 10;
      // A letter in a decimal reference, as in "&#12a;", makes it no reference. Nothing has been
      // appended yet, so the caller can keep the "&".
      if (digit < 0) return 0;
      value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
      // Holding the value just past the limit keeps further digits from overflowing 32 bits, and
      // append_code_point then turns it into U+FFFD.
      if (value > 0x10FFFF) value = 0x110000;
    }
    append_code_point(out, value);
    return end + 1;
  }
  // Names are matched with case. "nbsp" becomes a plain space, so that it collapses with the white
  // space around it.
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
  for (const auto& [entity, replacement] : kNamed) {
    if (name == entity) {
      out += replacement;
      return end + 1;
    }
  }
  return 0;
}

std::string decode_text(std::string_view text) {
  std::string out;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '&') {
      if (const size_t used = decode_reference(text.substr(at), out); used > 0) {
        // The loop adds one more. What was decoded is not scanned again, so "&amp;lt;" gives
        // "&lt;" and not "<".
        at += used - 1;
        continue;
      }
    }
    out += text[at];
  }
  return out;
}

std::string collapse_white_space(std::string_view text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      space = true;
      continue;
    }
    // A run of white space is written only when another character follows, and not at the start,
    // so "  a \n b " becomes "a b" with no trimming step.
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// The value of attribute `name` in the tag text `tag` ("<img src=...>").
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
  size_t at = 0;
  while ((at = find_folded(tag, name, at)) != std::string_view::npos) {
    // White space has to stand before the name, so "src" is not found inside "data-src".
    const bool starts_word = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' ||
                                        tag[at - 1] == '\n' || tag[at - 1] == '\r');
    size_t cursor = at + name.size();
    while (cursor < tag.size() && tag[cursor] == ' ') ++cursor;
    if (!starts_word || cursor >= tag.size() || tag[cursor] != '=') {
      // The match was part of another word or has no value; the search goes on behind it.
      at += name.size();
      continue;
    }
    ++cursor;
    while (cursor < tag.size() && tag[cursor] == ' ') ++cursor;
    if (cursor >= tag.size()) return std::nullopt;
    const char quote = tag[cursor];
    if (quote == '"' || quote == '\'') {
      // Only the same kind of quote closes the value, so an apostrophe may stand inside double
      // quotes.
      const size_t close = tag.find(quote, cursor + 1);
      if (close == std::string_view::npos) return std::nullopt;
      return decode_text(tag.substr(cursor + 1, close - cursor - 1));
    }
    const size_t close = tag.find_first_of(" \t\r\n>", cursor);
    return decode_text(tag.substr(
        cursor, close == std::string_view::npos ? std::string_view::npos : close - cursor));
  }
  return std::nullopt;
}

}  // namespace

std::string caption_from_html(std::string_view html) {
  std::string text;
  std::optional<std::string> alternative;
  std::optional<std::string> address;
  size_t at = 0;
  while (at < html.size()) {
    if (html[at] != '<') {
      const size_t next = html.find('<', at);
      text += html.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
      at = next == std::string_view::npos ? html.size() : next;
      continue;
    }
    if (html.substr(at).starts_with("<!--")) {
      // A comment may hold ">", so it needs its own end mark. One that is never closed takes the
      // rest of the input.
      const size_t close = html.find("-->", at + 4);
      at = close == std::string_view::npos ? html.size() : close + 3;
      continue;
    }
    const size_t close = html.find('>', at);
    const std::string_view tag =
        html.substr(at, close == std::string_view::npos ? std::string_view::npos : close - at + 1);
    at = close == std::string_view::npos ? html.size() : close + 1;
    // What a script or a style holds is no text of the page.
    for (std::string_view hidden : {"script", "style", "title"}) {
      if (starts_with_folded(tag.substr(1), hidden)) {
        const size_t end = find_folded(html, std::string("</") + std::string(hidden), at);
        // Stops at the closing tag, not behind it, so the next round consumes it like any other
        // tag. Without a closing tag the rest is skipped.
        at = end == std::string_view::npos ? html.size() : end;
      }
    }
    // Once an image with an "alt" attribute is found, even an empty one, later images are passed
    // over. Until then, each image with a web address replaces the address kept before.
    if (starts_with_folded(tag, "<img") && !alternative) {
      alternative = attribute(tag, "alt");
      // Only absolute web addresses qualify, so embedded image data or a relative path does not
      // become a caption.
      if (auto source = attribute(tag, "src"); source && (starts_with_folded(*source, "https://") ||
                                                          starts_with_folded(*source, "http://"))) {
        address = std::move(source);
      }
    }
    // A tag parts words, as a browser's text of the page would.
    text += ' ';
  }
  // Decoding comes before collapsing, because references such as "&nbsp;" and "&#10;" turn into
  // white space themselves.
  std::string caption = collapse_white_space(decode_text(text));
  // An empty "alt" leaves the caption empty here, and the address gets its turn.
  if (caption.empty() && alternative) caption = collapse_white_space(*alternative);
  if (caption.empty() && address) caption = collapse_white_space(*address);
  return text::to_valid_utf8(std::move(caption));
}

}  // namespace vyn
