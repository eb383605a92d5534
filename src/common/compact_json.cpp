/*
 * Creates values from a tree, finished text or a writer, and derives the other form on request,
 * with one once_flag guarding the text in each case.
 */
#include "common/compact_json.h"

namespace vyn {

CompactJson::CompactJson() : value_(std::make_shared<Shared>()) { value_->tree.emplace(nullptr); }

CompactJson CompactJson::from_text(std::string compact) {
  auto value = std::make_shared<Shared>();
  // Uses up the flag, so text() never reaches the writer, which is empty here.
  std::call_once(value->made, [&] { value->text = std::move(compact); });
  return CompactJson(std::move(value));
}

CompactJson CompactJson::written_by(std::function<std::string()> write) {
  auto value = std::make_shared<Shared>();
  value->write = std::move(write);
  return CompactJson(std::move(value));
}

const std::string& CompactJson::text() const {
  Shared& value = *value_;
  // If the writer throws, the flag stays unset and the next call tries again.
  std::call_once(value.made, [&value] {
    if (value.tree) {
      value.text = value.tree->dump(-1, ' ', false, Json::error_handler_t::replace);
    } else {
      value.text = value.write();
      // What the writer held (a snapshot of a long list) goes with it.
      value.write = nullptr;
    }
  });
  return value.text;
}

Json CompactJson::tree() const {
  if (value_->tree) return *value_->tree;
  return Json::parse(text());
}

}  // namespace vyn
