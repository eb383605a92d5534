// Identifiers for tasks, notes and clipboard items. Thread-safe.
#pragma once

#include <string>

namespace vyn {

// A version 4 UUID from the system's random source, lower-case hyphenated.
std::string new_uuid();

}  // namespace vyn
