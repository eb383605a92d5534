/*
 * Checks the parsers and formatters on their own, then the conversion to local time, then
 * occurrences built on both. The tests that need a time zone set one for their own scope, so the
 * expected milliseconds do not depend on the machine they run on.
 */
#include "services/reminder_service/reminder_schedule.h"

#include <gtest/gtest.h>

#include "support/os_test_support.h"

namespace vyn::reminders {
namespace {

// 2027-01-05 00:00 in a zone two hours ahead of UTC.
constexpr uint64_t kDayStart = 1'799'100'000'000;
constexpr uint64_t kMinute = 60'000;

// The title repeats the id; the schedule reads only the id, the time and the date.
SharedTask task(std::string id, std::optional<std::string> time, std::optional<std::string> date) {
  Task value;
  value.id = std::move(id);
  value.title = value.id;
  value.scheduled_time = std::move(time);
  value.scheduled_date = std::move(date);
  return std::make_shared<const Task>(std::move(value));
}

TEST(ReminderScheduleTest, DaysAndTimesAreReadOnlyInTheFormsTheInterfaceWrites) {
  EXPECT_EQ(parse_day("2027-01-05"), (CalendarDay{2027, 1, 5}));
  EXPECT_EQ(parse_day("2028-02-29"), (CalendarDay{2028, 2, 29}));
  // Among these are a 29 February outside a leap year, a month of 13, a day of 0 and a valid day
  // with more text after it.
  for (const char* text : {"2027-02-29", "2027-13-01", "2027-1-5", "2027/01/05", "", "tomorrow",
                           "2027-01-00", "2027-01-05T10:00"}) {
    EXPECT_FALSE(parse_day(text)) << text;
  }
  EXPECT_EQ(parse_time_of_day("14:30"), 14 * 60 + 30);
  EXPECT_EQ(parse_time_of_day("9:05"), 9 * 60 + 5);
  EXPECT_EQ(parse_time_of_day("00:00"), 0);
  for (const char* text : {"24:00", "12:60", "1430", "14:3", "14:30:00", "", "ab:cd", ":30"}) {
    EXPECT_FALSE(parse_time_of_day(text)) << text;
  }
  EXPECT_EQ(day_key({2027, 1, 5}), "2027-01-05");
  EXPECT_EQ(time_of_day_text(9 * 60 + 5), "09:05");
  EXPECT_EQ(next_day({2027, 12, 31}), (CalendarDay{2028, 1, 1}));
  EXPECT_EQ(next_day({2028, 2, 28}), (CalendarDay{2028, 2, 29}));
}

TEST(ReminderScheduleTest, LocalTimeIsTheProcesssTimeZone) {
  // In this POSIX form the sign is reversed: -2 means two hours east of UTC, which is what
  // kDayStart assumes.
  testing::ScopedTimeZone zone("XYZ-2");
  EXPECT_EQ(local_moment({2027, 1, 5}, 0), kDayStart);
  EXPECT_EQ(local_moment({2027, 1, 5}, 14 * 60 + 30), kDayStart + (14 * 60 + 30) * kMinute);
  EXPECT_EQ(local_day(kDayStart), (CalendarDay{2027, 1, 5}));
  // One millisecond before local midnight still belongs to the day before.
  EXPECT_EQ(local_day(kDayStart - 1), (CalendarDay{2027, 1, 4}));
}

TEST(ReminderScheduleTest, ATaskIsRemindedOfOnItsDayOrEveryDayLessTheLeadTime) {
  testing::ScopedTimeZone zone("XYZ-2");
  const SharedTasks tasks = {
      task("planned", "14:30", "2027-01-05"),   task("every-day", "00:05", std::nullopt),
      task("other-day", "14:30", "2027-01-07"), task("no-time", std::nullopt, "2027-01-05"),
      task("odd-time", "2pm", "2027-01-05"),    task("odd-day", "14:30", "05/01/2027"),
  };
  const CalendarDay days[] = {{2027, 1, 5}, {2027, 1, 6}};
  const auto found = occurrences(tasks, days, 10);
  // The planned task matches one of the two days and the task without a date matches both, 1 + 2;
  // the other four give nothing.
  ASSERT_EQ(found.size(), 3u);
  const uint64_t planned = kDayStart + (14 * 60 + 30) * kMinute;
  EXPECT_EQ(found[0],
            (Occurrence{"planned", "2027-01-05", planned - 10 * kMinute, planned, 14 * 60 + 30}));
  // Five past midnight less ten minutes: the evening before.
  EXPECT_EQ(found[1].task_id, "every-day");
  EXPECT_EQ(found[1].due, kDayStart - 5 * kMinute);
  EXPECT_EQ(found[2].day, "2027-01-06");
  // 24 hours less 5 minutes after the start of 5 January is 23:55 that evening, although the
  // occurrence belongs to 6 January.
  EXPECT_EQ(found[2].due, kDayStart + 24 * 60 * kMinute - 5 * kMinute);
}

}  // namespace
}  // namespace vyn::reminders
