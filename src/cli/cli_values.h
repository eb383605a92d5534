// The values the command line's options take, read from their text: a
// session length ("45m", "1h30m", "90s", or plain minutes), a time of day
// ("14:30"), a day ("2027-01-05", "today", "tomorrow"). Pure functions;
// thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vyn::cli {

// Seconds; nullopt for a text that is not a length.
std::optional<uint64_t> parse_length(std::string_view text);
// "14:30" as the core stores it (two-digit hours: "9:05" becomes "09:05").
std::optional<std::string> parse_time(std::string_view text);
// The YYYY-MM-DD text of the day, "today" and "tomorrow" read in the local
// time zone at `now_ms`.
std::optional<std::string> parse_date(std::string_view text, uint64_t now_ms);

}  // namespace vyn::cli
