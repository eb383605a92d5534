// When the tasks of the day plan are due for a reminder: the local calendar
// behind a task's "scheduledDate" and "scheduledTime" texts, and each
// reminder a task has on a given day. Pure functions of their arguments and
// the process's local time zone; thread-safe.
//
// A task is reminded of on the day it is planned for, or every day when it
// has no day, at its time less the lead time. Texts that are not a YYYY-MM-DD
// day or an HH:MM time (the forms the interface writes) give no reminder.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/task_list_text.h"

namespace vyn::reminders {

struct CalendarDay {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  auto operator<=>(const CalendarDay&) const = default;
};

// "2027-01-05" as a day; nullopt for any other text or a day no calendar has.
std::optional<CalendarDay> parse_day(std::string_view text);
// The YYYY-MM-DD text of `day`.
std::string day_key(const CalendarDay& day);
// "14:30" as minutes after midnight; nullopt unless HH:MM with HH below 24
// and MM below 60 (one hour digit is accepted: "9:05").
std::optional<int> parse_time_of_day(std::string_view text);
// "14:30".
std::string time_of_day_text(int minutes);

// The local day `ms` (since the epoch) falls on.
CalendarDay local_day(uint64_t ms);
// The day after `day`.
CalendarDay next_day(const CalendarDay& day);
// The moment `day` at `minutes` after midnight is reached, local time. A time
// that does not exist that day (skipped when clocks go forward) is read as
// the system reads it, an hour on; nullopt only for a day the system cannot
// place.
std::optional<uint64_t> local_moment(const CalendarDay& day, int minutes);

// One reminder of one task on one day.
struct Occurrence {
  std::string task_id;
  std::string day;      // the day it is planned for, as a YYYY-MM-DD text
  uint64_t due = 0;     // when the reminder is shown (ms since the epoch)
  uint64_t starts = 0;  // the task's time that day (ms since the epoch)
  int time_of_day = 0;  // minutes after midnight
  bool operator==(const Occurrence&) const = default;
};

// The reminders the tasks have on `days`, `lead_minutes` before their time, in
// list order and then by day. Tasks of any status are included; the caller
// decides which are left out.
std::vector<Occurrence> occurrences(const SharedTasks& tasks, std::span<const CalendarDay> days,
                                    uint64_t lead_minutes);

}  // namespace vyn::reminders
