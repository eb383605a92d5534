// One segment of a URL path (between two slashes), percent-decoded, for the
// document servers and the browser host, which look names up from it. Pure;
// thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vyn::text {

// The segment decoded; nullopt for a broken escape, an empty result, or a
// decoded control character or slash (never part of a name, and a slash
// would make two segments of one).
std::optional<std::string> decode_path_segment(std::string_view segment);

}  // namespace vyn::text
