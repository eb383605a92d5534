/*
 * Checks a command's JSON arguments against its list of ArgSpec entries and builds a fresh object
 * from the declared keys, or an error text naming the command and the argument. read_arguments
 * settles what counts as an argument object; read_object then walks the specs in order, tests each
 * value with fits and calls itself for nested records. The first mismatch ends the walk, and
 * expected_text and describe_found word its message.
 */
#include "app/arguments.h"

#include <algorithm>

#include "common/json_fields.h"

namespace vyn {
namespace {

const char* expected_text(const ArgSpec& argument) {
  switch (argument.type) {
    case ArgType::String:
      return argument.choices.empty() ? "a string" : "one of the allowed strings";
    case ArgType::Boolean:
      return "a boolean";
    case ArgType::Int32:
      return "a signed 32-bit integer";
    case ArgType::UInt64:
      return "a non-negative integer";
    case ArgType::Record:
      return "an object";
  }
  return "a value";
}

// What was sent instead, for the message. A container is named, never
// written out: it can be megabytes wide, and the message is for reading.
std::string describe_found(const Json& value) {
  constexpr size_t kLongestShown = 64;
  switch (value.type()) {
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      // Counts bytes, not characters: 64 bytes are still quoted, 65 give "a string of 65 bytes".
      if (text.size() > kLongestShown)
        return "a string of " + std::to_string(text.size()) + " bytes";
      // With the default handler, dump throws on invalid UTF-8; replacing the bad bytes keeps the
      // refusal an ordinary error.
      return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    default:
      return value.dump();
  }
}

bool fits(const ArgSpec& argument, const Json& value) {
  switch (argument.type) {
    case ArgType::String:
      return value.is_string() &&
             (argument.choices.empty() ||
              std::ranges::find(argument.choices, value.get_ref<const std::string&>()) !=
                  argument.choices.end());
    case ArgType::Boolean:
      return value.is_boolean();
    case ArgType::Int32:
      return as_int32(value).has_value();
    case ArgType::UInt64:
      return as_non_negative_integer(value).has_value();
    case ArgType::Record:
      return value.is_object();
  }
  return false;
}

// `where` is the path of the enclosing record, empty at the top level: key "title" inside "input"
// is reported as `input.title`. Keys that no spec declares are left out of the result without an
// error.
std::expected<Json, std::string> read_object(std::string_view command, const std::string& where,
                                             std::span<const ArgSpec> specs, const Json& object) {
  Json read = Json::object();
  for (const ArgSpec& argument : specs) {
    const std::string key(argument.key);
    const std::string name = where.empty() ? key : where + "." + key;
    auto found = object.find(key);
    // An explicit null counts as absent only for an Optional argument. For a Required string it
    // goes on to fits and is refused with "found null".
    if (found == object.end() || (found->is_null() && argument.presence == Presence::Optional)) {
      if (argument.presence == Presence::Required) {
        return std::unexpected("invalid args `" + name + "` for command `" + std::string(command) +
                               "`: missing required key " + key);
      }
      // Written as null rather than left out, so a successful result holds every declared key.
      read[key] = nullptr;
      continue;
    }
    if (!fits(argument, *found)) {
      return std::unexpected("invalid args `" + name + "` for command `" + std::string(command) +
                             "`: expected " + expected_text(argument) + ", found " +
                             describe_found(*found));
    }
    if (argument.type == ArgType::Record) {
      auto record = read_object(command, name, argument.fields, *found);
      if (!record) return record;
      read[key] = std::move(*record);
    } else if (argument.type == ArgType::UInt64) {
      read[key] = *as_non_negative_integer(*found);
    } else {
      read[key] = *found;
    }
  }
  return read;
}

}  // namespace

std::expected<Json, std::string> read_arguments(std::string_view command,
                                                std::span<const ArgSpec> specs, const Json& args) {
  static const Json kEmpty = Json::object();
  // Null arguments read as an empty object, so required keys are still reported by name.
  if (args.is_null()) return read_object(command, "", specs, kEmpty);
  if (!args.is_object()) {
    return std::unexpected("invalid args for command `" + std::string(command) +
                           "`: the arguments must be a JSON object");
  }
  return read_object(command, "", specs, args);
}

}  // namespace vyn
