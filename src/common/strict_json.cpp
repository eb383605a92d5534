#include "common/strict_json.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace vyn {
namespace {

// An input iterator for the JSON reader that remembers the last character it
// handed out, so a fault found by our callback can be placed in the text.
class TrackingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackingIterator(const char* current, const char** last_read)
      : current_(current), last_read_(last_read) {}

  reference operator*() const {
    *last_read_ = current_;
    return *current_;
  }
  TrackingIterator& operator++() {
    ++current_;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator previous = *this;
    ++current_;
    return previous;
  }
  bool operator==(const TrackingIterator& other) const { return current_ == other.current_; }

 private:
  const char* current_;
  const char** last_read_;
};

TextPosition position_of(std::string_view text, const char* last_read) {
  TextPosition position;
  if (last_read == nullptr) return position;
  const size_t end = static_cast<size_t>(last_read - text.data()) + 1;
  const std::string_view before = text.substr(0, std::min(end, text.size()));
  position.line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
  const size_t line_start = before.rfind('\n');
  position.column =
      line_start == std::string_view::npos ? before.size() : before.size() - line_start - 1;
  return position;
}

struct DuplicateKey {
  std::string key;
};

struct Frame {
  bool is_array = false;
  size_t index = 0;               // arrays: the element being read
  std::string key;                // objects: the member being read
  std::vector<std::string> keys;  // objects: keys seen so far
};

std::string escape_pointer_token(const std::string& key) {
  std::string escaped;
  for (char c : key) {
    if (c == '~')
      escaped += "~0";
    else if (c == '/')
      escaped += "~1";
    else
      escaped += c;
  }
  return escaped;
}

std::string pointer_of(const std::vector<Frame>& frames) {
  std::string pointer;
  for (const Frame& frame : frames) {
    pointer += '/';
    pointer += frame.is_array ? std::to_string(frame.index) : escape_pointer_token(frame.key);
  }
  return pointer;
}

// Walks the text with the reader's callback. `on_value_end` is called with the
// pointer of each completed value; return true from it to stop early.
template <typename OnValueEnd>
std::expected<Json, std::string> walk(std::string_view text, OnValueEnd on_value_end) {
  const char* last_read = nullptr;
  std::vector<Frame> frames;
  auto finish_element = [&] {
    if (!frames.empty() && frames.back().is_array) ++frames.back().index;
  };
  auto callback = [&](int, Json::parse_event_t event, Json& parsed) -> bool {
    switch (event) {
      case Json::parse_event_t::object_start:
        frames.push_back(Frame{});
        break;
      case Json::parse_event_t::array_start:
        frames.push_back(Frame{.is_array = true});
        break;
      case Json::parse_event_t::key: {
        Frame& frame = frames.back();
        const auto& key = parsed.get_ref<const std::string&>();
        if (std::find(frame.keys.begin(), frame.keys.end(), key) != frame.keys.end()) {
          throw DuplicateKey{key};
        }
        frame.keys.push_back(key);
        frame.key = key;
        break;
      }
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        frames.pop_back();
        on_value_end(pointer_of(frames), last_read);
        finish_element();
        break;
      case Json::parse_event_t::value:
        on_value_end(pointer_of(frames), last_read);
        finish_element();
        break;
    }
    return true;
  };
  try {
    return Json::parse(TrackingIterator(text.data(), &last_read),
                       TrackingIterator(text.data() + text.size(), &last_read), callback);
  } catch (const DuplicateKey& duplicate) {
    return std::unexpected("duplicate key `" + duplicate.key + "`" +
                           describe_position(position_of(text, last_read)));
  } catch (const Json::parse_error& error) {
    // The reader's text starts with its own "[json.exception...] parse error at
    // line L, column C: "; keep the fault and put the place at the end.
    std::string what = error.what();
    std::string place;
    if (auto at = what.find(" at line "); at != std::string::npos) {
      auto colon = what.find(": ", at);
      if (colon != std::string::npos) {
        place = what.substr(at, colon - at);
        what = what.substr(colon + 2);
      }
    } else if (auto colon = what.find(": "); colon != std::string::npos) {
      what = what.substr(colon + 2);
    }
    return std::unexpected(what + place);
  } catch (const Json::exception& error) {
    return std::unexpected(std::string(error.what()) +
                           describe_position(position_of(text, last_read)));
  }
}

}  // namespace

std::string describe_position(const std::optional<TextPosition>& position) {
  if (!position) return {};
  return " at line " + std::to_string(position->line) + ", column " +
         std::to_string(position->column);
}

std::expected<Json, std::string> parse_strict_json(std::string_view text) {
  return walk(text, [](const std::string&, const char*) {});
}

std::optional<TextPosition> locate_json_value(std::string_view text, std::string_view pointer) {
  std::optional<TextPosition> found;
  auto result = walk(text, [&](const std::string& completed, const char* last_read) {
    if (!found && completed == pointer) found = position_of(text, last_read);
  });
  if (!result) return std::nullopt;
  return found;
}

}  // namespace vyn
