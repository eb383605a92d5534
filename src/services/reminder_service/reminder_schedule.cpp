/*
 * Turns the date and time texts of tasks into moments in milliseconds since the epoch, and those
 * into reminder occurrences. Texts are first parsed strictly, to a CalendarDay and to minutes
 * after midnight; local_moment joins the two through mktime, and occurrences pairs the tasks with
 * the days asked for. A task whose texts do not parse is skipped without an error, so one odd
 * entry does not hold up the rest of the list.
 */
#include "services/reminder_service/reminder_schedule.h"

#include <ctime>

#include "common/os_files.h"

namespace vyn::reminders {
namespace {

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, since it indexes the table.
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// The digits of `text` as a number; nullopt when it holds anything else.
std::optional<int> digits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Callers pass at most four characters, so the sum stays far inside an int.
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Holds for 0 to 99 only: 7 gives "07", while 100 would give a character past '9'.
std::string two_digits(int value) {
  return std::string{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

std::optional<CalendarDay> parse_day(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = digits(text.substr(0, 4));
  const auto month = digits(text.substr(5, 2));
  const auto day = digits(text.substr(8, 2));
  // The month is tested before the last condition because days_in_month indexes its table with it.
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 ||
      *day > days_in_month(*year, *month)) {
    return std::nullopt;
  }
  return CalendarDay{*year, *month, *day};
}

std::string day_key(const CalendarDay& day) {
  // Padded to four digits so that the keys sort as texts in date order, which pruning the handled
  // days relies on.
  std::string year = std::to_string(day.year);
  while (year.size() < 4) year.insert(year.begin(), '0');
  return year + '-' + two_digits(day.month) + '-' + two_digits(day.day);
}

std::optional<int> parse_time_of_day(std::string_view text) {
  const size_t colon = text.find(':');
  // The colon sits at index 1 or 2 with two characters after it: "9:05" has colon 1 and size 4,
  // but "14:3" has colon 2 and needs size 5.
  if (colon == std::string_view::npos || colon < 1 || colon > 2 || text.size() != colon + 3) {
    return std::nullopt;
  }
  const auto hours = digits(text.substr(0, colon));
  const auto minutes = digits(text.substr(colon + 1));
  if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
  return *hours * 60 + *minutes;
}

std::string time_of_day_text(int minutes) {
  return two_digits(minutes / 60) + ':' + two_digits(minutes % 60);
}

CalendarDay local_day(uint64_t ms) {
  const std::tm local = os::local_time(static_cast<std::time_t>(ms / 1000));
  return CalendarDay{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

CalendarDay next_day(const CalendarDay& day) {
  CalendarDay next = day;
  if (++next.day > days_in_month(next.year, next.month)) {
    next.day = 1;
    if (++next.month > 12) {
      next.month = 1;
      ++next.year;
    }
  }
  return next;
}

std::optional<uint64_t> local_moment(const CalendarDay& day, int minutes) {
  std::tm local{};
  local.tm_year = day.year - 1900;
  local.tm_mon = day.month - 1;
  local.tm_mday = day.day;
  local.tm_hour = minutes / 60;
  local.tm_min = minutes % 60;
  local.tm_isdst = -1;  // whichever applies that day
  const std::time_t seconds = std::mktime(&local);
  // mktime reports failure as -1; other negative results lie before the epoch and would wrap in
  // the unsigned result.
  if (seconds == static_cast<std::time_t>(-1) || seconds < 0) return std::nullopt;
  return static_cast<uint64_t>(seconds) * 1000;
}

std::vector<Occurrence> occurrences(const SharedTasks& tasks, std::span<const CalendarDay> days,
                                    uint64_t lead_minutes) {
  std::vector<Occurrence> found;
  const uint64_t lead_ms = lead_minutes * 60'000;
  for (const SharedTask& task : tasks) {
    if (!task->scheduled_time) continue;
    const std::optional<int> time = parse_time_of_day(*task->scheduled_time);
    if (!time) continue;
    std::optional<CalendarDay> planned;
    if (task->scheduled_date) {
      planned = parse_day(*task->scheduled_date);
      if (!planned) continue;
    }
    for (const CalendarDay& day : days) {
      if (planned && *planned != day) continue;
      const std::optional<uint64_t> starts = local_moment(day, *time);
      if (!starts) continue;
      // Unsigned, so a lead longer than the time since the epoch is held at 0 instead of wrapping.
      found.push_back(Occurrence{task->id, day_key(day), *starts > lead_ms ? *starts - lead_ms : 0,
                                 *starts, *time});
    }
  }
  return found;
}

}  // namespace vyn::reminders
