/*
 * Decides which reminders are shown at a given moment and remembers them in a JSON file. A check
 * takes the occurrences of today and tomorrow, drops those handled or swept earlier, adds the
 * snoozes that have run out, and splits the result by lateness into single notices and one
 * summary. handled_ and snoozed_ are what the file holds; swept_until_ lives in memory only, so
 * the first check after opening relies on handled_ alone to avoid repeats. Each change to the two
 * ends in save, which first moves a damaged file out of the way.
 */
#include "services/reminder_service/reminder_service.h"

#include <algorithm>
#include <map>

#include "common/files.h"
#include "common/json_fields.h"
#include "common/strict_json.h"
#include "services/reminder_service/reminder_schedule.h"

namespace vyn {
namespace {

// These names are read by open and written by save; a changed name would make older files look
// empty of that part.
constexpr const char* kHandledKey = "handled";
constexpr const char* kSnoozedKey = "snoozed";
// The summary names this many tasks and counts the rest.
constexpr size_t kSummaryLines = 5;

std::string plural(uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + ' ' + std::string(count == 1 ? one : many);
}

}  // namespace

std::string duration_text(uint64_t seconds) {
  if (seconds < 60) return std::to_string(seconds) + " s";
  // Rounded up to whole minutes: 61 s gives "2 min", and 3541 s already gives 60 minutes and so "1
  // h".
  const uint64_t minutes = (seconds + 59) / 60;
  if (minutes < 60) return std::to_string(minutes) + " min";
  std::string text = std::to_string(minutes / 60) + " h";
  if (minutes % 60 != 0) text += ' ' + std::to_string(minutes % 60) + " min";
  return text;
}

Notice reminder_notice(const Task& task, int time_of_day, uint64_t starts, uint64_t now) {
  Notice notice;
  if (now >= starts) {
    notice.title = "Starting now: " + task.title;
  } else {
    // Rounded up, so the count is at least 1 here: with 4 minutes and 1 ms left the title says 5
    // minutes.
    const uint64_t minutes = (starts - now + 59'999) / 60'000;
    notice.title = "Starting in " + plural(minutes, "minute", "minutes") + ": " + task.title;
  }
  notice.body = reminders::time_of_day_text(time_of_day) + " · " + duration_text(task.duration);
  notice.actions = {{std::string(kStartFocusAction), "Start focus"},
                    {std::string(kSnoozeAction), "Snooze 10 min"}};
  return notice;
}

Notice missed_summary_notice(const std::vector<std::pair<int, std::string>>& times_and_titles) {
  Notice notice;
  const uint64_t count = times_and_titles.size();
  notice.title = plural(count, "task was", "tasks were") + " planned while you were away";
  for (size_t index = 0; index < times_and_titles.size() && index < kSummaryLines; ++index) {
    // The break goes before each line but the first, so the body does not end in an empty line.
    if (index > 0) notice.body += '\n';
    notice.body += reminders::time_of_day_text(times_and_titles[index].first) + ' ' +
                   times_and_titles[index].second;
  }
  if (count > kSummaryLines)
    notice.body += "\nand " + std::to_string(count - kSummaryLines) + " more";
  return notice;
}

ReminderService ReminderService::open(const std::filesystem::path& file, std::ostream& errors,
                                      FileSystem& files) {
  auto text = read_file_if_present(file);
  if (!text) {
    errors << "[vyn Reminder Warning] Could not read " << file.filename().string() << ": "
           << text.error() << '\n'
           << std::flush;
    return ReminderService(file, FileFound::Damaged, errors, files);
  }
  ReminderService service(file, FileFound::Usable, errors, files);
  // The outer result tells whether reading worked, the inner one whether there was a file; no file
  // leaves the service empty and undamaged.
  if (!*text) return service;
  auto json = parse_strict_json(**text);
  // Returns a new service, so entries taken over before the fault was met are dropped too and the
  // memory is never half read.
  const auto damaged = [&] {
    errors << "[vyn Reminder Warning] " << file.filename().string()
           << " cannot be read; reminders already shown today may be shown again\n"
           << std::flush;
    return ReminderService(file, FileFound::Damaged, errors, files);
  };
  if (!json || !json->is_object()) return damaged();
  try {
    if (auto handled = json->find(kHandledKey); handled != json->end()) {
      for (const auto& [day, ids] : handled->items()) {
        // get throws when the id is not a text; the catch below turns that into a damaged file.
        for (const Json& id : ids) service.handled_[day].insert(id.get<std::string>());
      }
    }
    if (auto snoozed = json->find(kSnoozedKey); snoozed != json->end()) {
      for (const Json& entry : *snoozed) {
        const std::string* task_id = string_member(entry, "taskId");
        const std::string* day = string_member(entry, "day");
        const std::optional<uint64_t> until = non_negative_integer_member(entry, "until");
        if (task_id == nullptr || day == nullptr || !until) return damaged();
        service.snoozed_.push_back({*task_id, *day, *until});
      }
    }
  } catch (const Json::exception&) {
    return damaged();
  }
  return service;
}

bool ReminderService::handled(const std::string& task_id, const std::string& day) const {
  auto found = handled_.find(day);
  return found != handled_.end() && found->second.contains(task_id);
}

ReminderService::Check ReminderService::check(uint64_t now, const Plan& plan) {
  Check result;
  // Copied because the member is overwritten at once, while the loop below still compares with the
  // previous check.
  const std::optional<uint64_t> swept = swept_until_;
  swept_until_ = now;
  // Times that pass while reminders are off are not reminded of later.
  if (!plan.enabled) return result;

  std::map<std::string, SharedTask, std::less<>> by_id;
  // try_emplace keeps the first task when an id comes twice.
  for (const SharedTask& task : plan.tasks) by_id.try_emplace(task->id, task);
  const auto passed_over = [&](const Task& task) {
    return task.status == TaskStatus::Completed || task.id == plan.task_in_focus;
  };
  struct Found {
    uint64_t due;
    std::string task_id;
    std::string day;
    int time_of_day;
    uint64_t starts;
  };
  std::vector<Found> due_now;
  bool changed = false;

  const reminders::CalendarDay today = reminders::local_day(now);
  // Tomorrow is needed for two reasons: next_due can name its first reminder, and a lead time can
  // reach back over midnight, as 00:05 less 10 minutes is due at 23:55 today.
  const reminders::CalendarDay days[] = {today, reminders::next_day(today)};
  for (const reminders::Occurrence& occurrence :
       reminders::occurrences(plan.tasks, days, plan.lead_minutes)) {
    if (handled(occurrence.task_id, occurrence.day)) continue;
    if (occurrence.due > now) {
      result.next_due = std::min(result.next_due.value_or(occurrence.due), occurrence.due);
      continue;
    }
    // Passed before the previous check, so the task got this time too late. It is not marked
    // handled: moved to a later time the same day, it is still reminded of.
    if (swept && occurrence.due <= *swept) continue;
    // Marked before the task is looked at, so one that is passed over now does not come up again
    // when it is restored or its session ends.
    handled_[occurrence.day].insert(occurrence.task_id);
    changed = true;
    if (passed_over(*by_id.at(occurrence.task_id))) continue;
    due_now.push_back({occurrence.due, occurrence.task_id, occurrence.day, occurrence.time_of_day,
                       occurrence.starts});
  }

  // Snoozes are not compared with the previous check, so one that ran out while the program was
  // closed is still found.
  for (auto snooze = snoozed_.begin(); snooze != snoozed_.end();) {
    if (snooze->until > now) {
      result.next_due = std::min(result.next_due.value_or(snooze->until), snooze->until);
      ++snooze;
      continue;
    }
    auto task = by_id.find(snooze->task_id);
    // A snooze whose task is gone, completed, in focus or without a time is dropped, not put off.
    // The time is the task's present one, on the day the snooze was made for.
    if (task != by_id.end() && !passed_over(*task->second) && task->second->scheduled_time) {
      const std::optional<int> time = reminders::parse_time_of_day(*task->second->scheduled_time);
      const std::optional<reminders::CalendarDay> day = reminders::parse_day(snooze->day);
      if (time && day) {
        if (auto starts = reminders::local_moment(*day, *time)) {
          due_now.push_back({snooze->until, snooze->task_id, snooze->day, *time, *starts});
        }
      }
    }
    snooze = snoozed_.erase(snooze);
    changed = true;
  }

  // Stable, so reminders due at the same moment stay in list order, scheduled ones ahead of
  // snoozed ones.
  std::ranges::stable_sort(due_now, {}, &Found::due);
  std::vector<std::pair<int, std::string>> missed;
  for (const Found& found : due_now) {
    const Task& task = *by_id.at(found.task_id);
    // Everything here has due <= now, so the difference cannot wrap. Exactly 30 minutes late is
    // still shown on its own.
    if (now - found.due > kMissedAfterMs) {
      missed.emplace_back(found.time_of_day, task.title);
    } else {
      result.reminders.push_back(
          {found.task_id, found.day, reminder_notice(task, found.time_of_day, found.starts, now)});
    }
  }
  if (!missed.empty()) result.summary = missed_summary_notice(missed);

  // Days before yesterday can come round no more.
  const std::string oldest_kept = reminders::day_key(
      reminders::local_day(now > 48ULL * 3'600'000 ? now - 24ULL * 3'600'000 : 0));
  // The keys sort by date, so the loop can stop at the first day to keep. At noon on 5 January the
  // limit is "2027-01-04", and 3 January and earlier go.
  for (auto day = handled_.begin(); day != handled_.end() && day->first < oldest_kept;) {
    day = handled_.erase(day);
    changed = true;
  }
  // A check that found nothing new leaves the file untouched.
  if (changed) save();
  return result;
}

void ReminderService::snooze(const std::string& task_id, const std::string& day, uint64_t now) {
  // The occurrence stays in handled_, so this entry alone brings the reminder back.
  snoozed_.push_back({task_id, day, now + kSnoozeMs});
  save();
}

void ReminderService::save() {
  Json handled = Json::object();
  for (const auto& [day, ids] : handled_) {
    Json list = Json::array();
    for (const std::string& id : ids) list.push_back(id);
    handled[day] = std::move(list);
  }
  Json snoozed = Json::array();
  for (const Snooze& snooze : snoozed_) {
    snoozed.push_back({{"taskId", snooze.task_id}, {"day", snooze.day}, {"until", snooze.until}});
  }
  Json json = Json::object();
  json[kHandledKey] = std::move(handled);
  json[kSnoozedKey] = std::move(snoozed);

  (void)create_folders(*files_, file_.parent_path());
  if (file_damaged_) {
    if (auto aside = preserve_aside(*files_, file_); !aside) {
      auto still_there = read_file_if_present(file_);
      // Goes on only when the file is known to be gone. If it is still there or cannot be read,
      // nothing is written over it, and the flag stays set so that the next save tries again.
      if (!still_there || *still_there) {
        *errors_ << "[vyn Reminder Warning] Could not keep the unreadable "
                 << file_.filename().string() << ": " << aside.error() << '\n'
                 << std::flush;
        return;
      }
    }
    // Cleared once the old file is out of the way; otherwise the next save would set aside the
    // file written below.
    file_damaged_ = false;
  }
  if (auto written = replace_file(*files_, file_, json.dump(2)); !written) {
    *errors_ << "[vyn Reminder Warning] Could not save the reminders shown: " << written.error()
             << '\n'
             << std::flush;
  }
}

}  // namespace vyn
