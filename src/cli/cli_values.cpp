/*
 * Turns option text into what the commands take: a length into seconds, a time or a day into
 * normalized text. Each parser answers nullopt for text it cannot read and leaves the error's
 * wording to the caller. Only the length grammar is worked out here; times and days go through the
 * reminder schedule's functions.
 */
#include "cli/cli_values.h"

#include <limits>

#include "services/reminder_service/reminder_schedule.h"

namespace vyn::cli {

std::optional<uint64_t> parse_length(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Bounds a single number so that it still fits after being multiplied by 3600.
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max() / 3600;
  // Plain digits: minutes, as the planner's length picker counts.
  if (text.find_first_not_of("0123456789") == std::string_view::npos) {
    // Twelve digits times 60 stay well inside 64 bits, and stoull cannot throw.
    if (text.size() > 12) return std::nullopt;
    return std::stoull(std::string(text)) * 60;
  }
  uint64_t seconds = 0;
  uint64_t number = 0;
  bool have_number = false;
  int last_unit = 4;  // h, m, s in that order, each once
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (number > kMax / 10) return std::nullopt;
      number = number * 10 + static_cast<uint64_t>(c - '0');
      have_number = true;
      continue;
    }
    const int unit = c == 'h' ? 3 : c == 'm' ? 2 : c == 's' ? 1 : 0;
    // A unit needs a number before it and must be smaller than the last unit: "1h30m" gives 3600 +
    // 1800 = 5400, "30m1h" is refused because 3 >= 2.
    if (unit == 0 || !have_number || unit >= last_unit || number > kMax) return std::nullopt;
    seconds += number * (unit == 3 ? 3600 : unit == 2 ? 60 : 1);
    last_unit = unit;
    number = 0;
    have_number = false;
  }
  if (have_number) return std::nullopt;  // "1h30": which unit?
  return seconds;
}

std::optional<std::string> parse_time(std::string_view text) {
  const std::optional<int> minutes = reminders::parse_time_of_day(text);
  if (!minutes) return std::nullopt;
  return reminders::time_of_day_text(*minutes);
}

std::optional<std::string> parse_date(std::string_view text, uint64_t now_ms) {
  if (text == "today") return reminders::day_key(reminders::local_day(now_ms));
  if (text == "tomorrow") {
    return reminders::day_key(reminders::next_day(reminders::local_day(now_ms)));
  }
  const auto day = reminders::parse_day(text);
  if (!day) return std::nullopt;
  return reminders::day_key(*day);
}

}  // namespace vyn::cli
