#include "common/strict_json.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <vector>

namespace vyn {
namespace {

// An input iterator for the JSON reader that remembers the last character it
// handed out, so a fault found by our own rules can be placed in the text.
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

// The reader's own message starts with "[json.exception...] parse error at
// line L, column C: "; keep the fault and put the place at the end, as our
// own faults read.
std::string reader_fault(std::string what, std::string_view text, const char* last_read) {
  if (auto at = what.find(" at line "); at != std::string::npos) {
    if (auto colon = what.find(": ", at); colon != std::string::npos) {
      return what.substr(colon + 2) + what.substr(at, colon - at);
    }
  }
  if (auto colon = what.find("] "); colon != std::string::npos) what = what.substr(colon + 2);
  return what + describe_position(position_of(text, last_read));
}

// What every walk over the text shares: the depth limit and the reader's
// faults. A handler stops the reader by returning false with `fault` set.
class SaxBase {
 public:
  SaxBase(std::string_view text, const char* const* last_read)
      : text_(text), last_read_(last_read) {}

  const std::string& fault() const { return fault_; }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    fault_ = reader_fault(error.what(), text_, *last_read_);
    return false;
  }

 protected:
  bool fail(std::string message) {
    fault_ = std::move(message) + describe_position(position_of(text_, *last_read_));
    return false;
  }
  // Called when a container opens at `depth` (1 for the outermost).
  bool check_depth(size_t depth) {
    if (depth <= kMaxJsonDepth) return true;
    return fail("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  }

  std::string_view text_;
  const char* const* last_read_;

 private:
  std::string fault_;
};

// Builds the document. Members are appended to an object without the
// ordered map's own look-up (a linear search per key); duplicates are found
// through one hash set per open object instead, so a wide object costs time
// in proportion to its size.
class DocumentBuilder : public SaxBase {
 public:
  using SaxBase::SaxBase;

  Json take() { return std::move(root_); }

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool value) { return put(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return put(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return put(Json(value)); }
  bool number_float(Json::number_float_t value, const std::string&) { return put(Json(value)); }
  bool string(std::string& value) { return put(Json(std::move(value))); }
  bool binary(Json::binary_t&) { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) {
    if (!check_depth(open_.size() + 1)) return false;
    Json* object = put_container(Json::object());
    open_.push_back({object, {}});
    return true;
  }
  bool key(std::string& key) {
    Open& open = open_.back();
    if (!open.keys.insert(key).second) return fail("duplicate key `" + key + "`");
    auto& members = static_cast<Json::object_t::Container&>(open.value->get_ref<Json::object_t&>());
    members.emplace_back(std::move(key), nullptr);
    member_ = &members.back().second;
    return true;
  }
  bool end_object() {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    if (!check_depth(open_.size() + 1)) return false;
    Json* array = put_container(Json::array());
    open_.push_back({array, {}});
    return true;
  }
  bool end_array() {
    open_.pop_back();
    return true;
  }

 private:
  struct Open {
    Json* value;
    std::unordered_set<std::string> keys;  // objects: the keys seen so far
  };

  // Places a value where the reader stands: the root, the member whose key
  // was just read, or the end of the open array.
  Json* place(Json&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *open_.back().value;
    if (parent.is_array()) {
      auto& elements = parent.get_ref<Json::array_t&>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    *member_ = std::move(value);
    return member_;
  }
  bool put(Json&& value) {
    place(std::move(value));
    return true;
  }
  Json* put_container(Json&& value) { return place(std::move(value)); }

  Json root_;
  // The containers being read, outermost first. Each is the last element of
  // its parent, which does not grow until it closes, so the pointers stay.
  std::vector<Open> open_;
  Json* member_ = nullptr;
};

// Finds where the value at a JSON pointer ends, without building anything.
// Each open container remembers whether the path down to it so far is the
// start of the pointer, so every step costs the same whatever the depth.
class ValueLocator : public SaxBase {
 public:
  ValueLocator(std::string_view text, const char* const* last_read, std::vector<std::string> tokens)
      : SaxBase(text, last_read), tokens_(std::move(tokens)) {}

  const std::optional<TextPosition>& found() const { return found_; }

  bool null() { return value_end(); }
  bool boolean(bool) { return value_end(); }
  bool number_integer(Json::number_integer_t) { return value_end(); }
  bool number_unsigned(Json::number_unsigned_t) { return value_end(); }
  bool number_float(Json::number_float_t, const std::string&) { return value_end(); }
  bool string(std::string&) { return value_end(); }
  bool binary(Json::binary_t&) { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) { return open(false); }
  bool key(std::string& key) {
    Open& open = open_.back();
    if (!open.keys.insert(key).second) return fail("duplicate key `" + key + "`");
    open.on_path =
        parent_on_path() && open_.size() <= tokens_.size() && tokens_[open_.size() - 1] == key;
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(true); }
  bool end_array() { return close(); }

 private:
  struct Open {
    bool is_array = false;
    size_t index = 0;      // arrays: the element being read
    bool on_path = false;  // the member or element being read lies on the pointer's path
    std::unordered_set<std::string> keys;
  };

  bool parent_on_path() const { return open_.size() < 2 || open_[open_.size() - 2].on_path; }
  void aim_at_element(Open& open) {
    open.on_path = parent_on_path() && open_.size() <= tokens_.size() &&
                   tokens_[open_.size() - 1] == std::to_string(open.index);
  }
  bool open(bool is_array) {
    if (!check_depth(open_.size() + 1)) return false;
    open_.push_back(Open{.is_array = is_array});
    if (is_array) aim_at_element(open_.back());
    return true;
  }
  bool close() {
    open_.pop_back();
    return value_end();
  }
  // A value just ended at the current depth.
  bool value_end() {
    const bool here =
        open_.empty() ? tokens_.empty() : open_.back().on_path && open_.size() == tokens_.size();
    if (here && !found_) found_ = position_of(text_, *last_read_);
    if (!open_.empty() && open_.back().is_array) {
      ++open_.back().index;
      aim_at_element(open_.back());
    }
    return true;
  }

  std::vector<std::string> tokens_;
  std::vector<Open> open_;
  std::optional<TextPosition> found_;
};

// "/tasks/2/a~1b" -> {"tasks", "2", "a/b"}; "" -> {}.
std::vector<std::string> pointer_tokens(std::string_view pointer) {
  std::vector<std::string> tokens;
  if (pointer.empty()) return tokens;
  size_t start = pointer.front() == '/' ? 1 : 0;
  while (true) {
    const size_t slash = pointer.find('/', start);
    std::string_view raw = pointer.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    std::string token;
    for (size_t index = 0; index < raw.size(); ++index) {
      if (raw[index] == '~' && index + 1 < raw.size() &&
          (raw[index + 1] == '0' || raw[index + 1] == '1')) {
        token += raw[index + 1] == '0' ? '~' : '/';
        ++index;
      } else {
        token += raw[index];
      }
    }
    tokens.push_back(std::move(token));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return tokens;
}

template <typename Handler>
bool walk(std::string_view text, Handler& handler, const char*& last_read) {
  try {
    return Json::sax_parse(TrackingIterator(text.data(), &last_read),
                           TrackingIterator(text.data() + text.size(), &last_read), &handler);
  } catch (const Json::exception& error) {
    // The reader reports its faults to the handler; this is only a guard.
    handler.parse_error(0, {}, error);
    return false;
  }
}

}  // namespace

std::string describe_position(const std::optional<TextPosition>& position) {
  if (!position) return {};
  return " at line " + std::to_string(position->line) + ", column " +
         std::to_string(position->column);
}

std::expected<Json, std::string> parse_strict_json(std::string_view text) {
  const char* last_read = nullptr;
  DocumentBuilder builder(text, &last_read);
  if (!walk(text, builder, last_read)) {
    return std::unexpected(builder.fault().empty() ? "unreadable JSON" : builder.fault());
  }
  return builder.take();
}

std::optional<TextPosition> locate_json_value(std::string_view text, std::string_view pointer) {
  const char* last_read = nullptr;
  ValueLocator locator(text, &last_read, pointer_tokens(pointer));
  if (!walk(text, locator, last_read)) return std::nullopt;
  return locator.found();
}

}  // namespace vyn
