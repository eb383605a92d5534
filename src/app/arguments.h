// Reads a command's arguments from the JSON object a window sent, by the
// command's ArgSpecs. This is the command bridge's argument check: it runs
// before any handler, so a rejected call touches no service.
#pragma once

#include <expected>
#include <span>
#include <string>

#include "app/command.h"

namespace vyn {

// Returns an object holding exactly the declared keys, absent optional values
// as null and members no argument names dropped; or the bridge's error text.
std::expected<Json, std::string> read_arguments(std::string_view command,
                                                std::span<const ArgSpec> specs, const Json& args);

}  // namespace vyn
