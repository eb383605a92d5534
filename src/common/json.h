// The JSON value type used across the core. Ordered objects keep keys in the
// order they were inserted, which is the order every record is written in.
#pragma once

#include <nlohmann/json.hpp>

namespace vyn {
using Json = nlohmann::ordered_json;
}  // namespace vyn
