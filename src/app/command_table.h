// The command table: every command a window can call, one row each.
#pragma once

#include <span>

#include "app/command.h"

namespace vyn {

std::span<const CommandSpec> command_table();

}  // namespace vyn
