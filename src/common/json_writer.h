// JsonWriter: JSON text written straight from records, without building a
// tree first. It produces exactly the bytes of the JSON library's dump of the
// same tree, compact (dump()) or indented by two spaces (dump(2)), so text
// written here and text dumped from a tree can be mixed and compared. Long
// lists are saved and sent on every change; writing them from the records
// costs a fraction of building, dumping and freeing a tree.
//
// Thread-compatible: one writer per thread.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vyn {

class JsonWriter {
 public:
  enum class Layout {
    Compact,   // as dump(): no white space
    Indented,  // as dump(2): each member and element on its own line
  };
  // What a string that is not valid UTF-8 does, as the dump's error handler:
  // Throw (as dump() does; files must never hold replaced text) or Replace
  // each bad sequence with U+FFFD (as the windows are sent text).
  enum class InvalidUtf8 { Throw, Replace };

  // Appends to `out`. `depth` is the nesting level of the first value
  // written, for a piece that stands inside a larger indented text.
  JsonWriter(std::string& out, Layout layout, InvalidUtf8 invalid, int depth = 0)
      : out_(out), layout_(layout), invalid_(invalid), depth_(depth) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // Starts a member. Keys are fixed ASCII names that need no escaping.
  void key(std::string_view name);
  // Starts an element of an array.
  void element();

  void null() { out_ += "null"; }
  void boolean(bool value) { out_ += value ? "true" : "false"; }
  template <typename Integer>
  void number(Integer value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
  }
  // Throws the dump's own exception for invalid UTF-8 under Throw.
  void string(std::string_view text);
  void optional_string(const std::optional<std::string>& text) {
    if (text) {
      string(*text);
    } else {
      null();
    }
  }
  template <typename Integer>
  void optional_number(const std::optional<Integer>& value) {
    if (value) {
      number(*value);
    } else {
      null();
    }
  }

 private:
  void open(char bracket);
  void close(char bracket);
  void new_line();

  std::string& out_;
  const Layout layout_;
  const InvalidUtf8 invalid_;
  int depth_;
  bool first_ = true;  // nothing written yet in the innermost open container
};

}  // namespace vyn
