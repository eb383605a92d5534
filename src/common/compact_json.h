// CompactJson: a JSON value on its way to the windows (a command's answer or
// an event's payload), held as a tree or as its compact text.
//
// Its text is what the JSON library's compact dump of the tree writes, with
// text that is not valid UTF-8 replaced: the form every window receives.
// Small values are built as trees. Long lists (every task, every clipboard
// item) are written as text straight from cached pieces instead: building,
// dumping and freeing a tree of a thousand records would cost more than the
// change that caused them. An event's text can also be left to a writer that
// runs only when someone first asks for the text, so nothing is written for
// an event nobody listens to, and what is written is written once however
// many listeners (and copies of the value) there are.
//
// Copies share one value and its text. Thread-safe: the text is made once,
// by whichever thread asks first.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "common/json.h"

namespace vyn {

class CompactJson {
 public:
  CompactJson();  // null
  // Anything a tree is made from: a tree, a text, a number, true, null...
  template <typename Value>
    requires(!std::same_as<std::remove_cvref_t<Value>, CompactJson> &&
             std::constructible_from<Json, Value>)
  CompactJson(Value&& value)  // NOLINT: implicit, as a Json is
      : value_(std::make_shared<Shared>()) {
    value_->tree.emplace(std::forward<Value>(value));
  }

  // A value already written: `compact` must be the compact form of valid
  // JSON, as the writers in this program produce it.
  static CompactJson from_text(std::string compact);
  // A value written by `write` when its text is first asked for, from any
  // thread and at any later time: `write` must own or share everything it
  // reads (an immutable snapshot), never refer to state that changes.
  static CompactJson written_by(std::function<std::string()> write);

  // The compact text, made on the first call and kept.
  const std::string& text() const;
  // The value as a tree: the tree it was made from, or its text parsed.
  Json tree() const;

 private:
  struct Shared {
    std::optional<const Json> tree;
    std::function<std::string()> write;  // released once it has run
    std::once_flag made;
    std::string text;
  };
  explicit CompactJson(std::shared_ptr<Shared> value) : value_(std::move(value)) {}

  std::shared_ptr<Shared> value_;
};

}  // namespace vyn
