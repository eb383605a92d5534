// The shape of one command: its name, how its arguments are read, its handler.
// Handlers return values, never throw across the command boundary: an
// AppError, or a plain text for the clipboard commands.
#pragma once

#include <expected>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/compact_json.h"
#include "common/json.h"
#include "error/app_error.h"

namespace vyn {

class AppContext;

using CommandError = std::variant<AppError, std::string>;
// The answer as a tree, or for long lists as text written straight from the
// records (see CompactJson). Never a value written lazily.
using CommandResult = std::expected<CompactJson, CommandError>;

// How an argument, or a member of an argument record, is read.
enum class ArgType {
  String,
  Boolean,
  Int32,   // signed 32-bit integer
  UInt64,  // non-negative integer up to 2^64 - 1
  Record,  // a JSON object read with `fields`
};

enum class Presence { Required, Optional };  // Optional: absent or null

struct ArgSpec {
  std::string_view key;
  ArgType type;
  Presence presence = Presence::Required;
  std::vector<ArgSpec> fields = {};            // for Record
  std::vector<std::string_view> choices = {};  // for String: the allowed values, if limited
};

// Receives the arguments already read: a JSON object holding exactly the
// declared keys (absent optional ones as null; records read the same way).
using Handler = CommandResult (*)(AppContext& context, const Json& args);

struct CommandSpec {
  std::string_view name;
  std::vector<ArgSpec> args;
  Handler handler;
};

}  // namespace vyn
