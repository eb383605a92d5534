/*
 * Keeps a list of focus sessions in memory, sorted by start time, and mirrors it to one JSON file.
 * open() fills the list from the file through parse(); record() and take_in() change it under the
 * lock, apply the age and count limits, and hand it to save_locked(), which writes the whole list
 * anew. The sort order is shared ground: the binary searches in between() and add_locked() and the
 * trimming from the front all depend on it. The file_damaged flag set while opening travels with
 * the list and makes the next save put the old file aside first.
 */
#include "services/focus_history/focus_history.h"

#include <algorithm>
#include <map>

#include "common/files.h"
#include "common/strict_json.h"
#include "text/unicode_text.h"

namespace vyn {
namespace {

constexpr uint64_t kDayMs = 24ull * 60 * 60 * 1000;

AppError unusable_lock() { return AppError::internal("Focus history mutex poisoned"); }

}  // namespace

std::string FocusHistory::serialize(const std::vector<FocusSession>& sessions) {
  Json list = Json::array();
  for (const FocusSession& session : sessions) list.push_back(to_json(session));
  Json root = Json::object();
  root["sessions"] = std::move(list);
  return root.dump(2);
}

// All or nothing: one member that is no session rejects the whole text, so open() treats the file
// as damaged instead of silently losing that entry at the next save. An object without "sessions"
// counts as an empty history.
std::optional<std::vector<FocusSession>> FocusHistory::parse(std::string_view text) {
  auto json = parse_strict_json(text);
  if (!json || !json->is_object()) return std::nullopt;
  const auto list = json->find("sessions");
  if (list == json->end()) return std::vector<FocusSession>{};
  if (!list->is_array()) return std::nullopt;
  std::vector<FocusSession> sessions;
  sessions.reserve(list->size());
  for (const Json& member : *list) {
    auto session = focus_session_from_json(member);
    if (!session) return std::nullopt;
    sessions.push_back(std::move(*session));
  }
  // Kept in start order whatever order a hand-edited file has.
  std::ranges::stable_sort(sessions, {}, &FocusSession::start_time);
  return sessions;
}

std::shared_ptr<FocusHistory> FocusHistory::open(std::filesystem::path file, Clock& clock,
                                                 std::ostream& errors, FileSystem& files) {
  Locked state;
  auto text = read_file_if_present(file);
  if (!text) {
    errors << "[FocusHistory] Failed to read focus history: " << text.error() << '\n' << std::flush;
    // The list starts empty, so without this flag the next save would overwrite a file whose
    // content was never seen.
    state.file_damaged = true;
  } else if (*text && !text::is_blank(**text)) {
    if (auto sessions = parse(**text)) {
      state.sessions = std::move(*sessions);
    } else {
      errors << "[FocusHistory] Focus history is damaged; it will be kept aside as "
                "focus_sessions.damaged-<time>.json\n"
             << std::flush;
      state.file_damaged = true;
    }
  }
  return std::make_shared<FocusHistory>(std::move(file), std::move(state), clock, files);
}

// Needs `sessions` sorted by start time. Replacing in place keeps that order, because the match
// has the same start time.
bool FocusHistory::add_locked(std::vector<FocusSession>& sessions, const FocusSession& session) {
  const auto same = std::ranges::find_if(sessions, [&](const FocusSession& kept) {
    return kept.start_time == session.start_time && kept.task_id == session.task_id;
  });
  if (same != sessions.end()) {
    if (*same == session) return false;
    *same = session;
    return true;
  }
  // Sessions end in the order they started, so this is nearly always the end.
  const auto at =
      std::ranges::upper_bound(sessions, session.start_time, {}, &FocusSession::start_time);
  // Behind those with an equal start time: with starts 5, 5, 9 a new 5 goes in at index 2.
  sessions.insert(at, session);
  return true;
}

bool FocusHistory::apply_limits_locked(std::vector<FocusSession>& sessions) {
  const size_t before = sessions.size();
  const uint64_t now = clock_.now_ms();
  // The subtraction is unsigned: with a clock below 400 days it would wrap to a huge number and
  // every ordinary session would be erased.
  if (now > kKeptDays * kDayMs) {
    const uint64_t oldest_end = now - kKeptDays * kDayMs;
    std::erase_if(sessions, [&](const FocusSession& kept) { return kept.end_time < oldest_end; });
  }
  if (sessions.size() > kMaxSessions) {
    // The oldest are at the front: with 10,001 sessions exactly the first one goes.
    sessions.erase(sessions.begin(),
                   sessions.begin() + static_cast<std::ptrdiff_t>(sessions.size() - kMaxSessions));
  }
  return sessions.size() != before;
}

std::expected<void, AppError> FocusHistory::record(const FocusSession& session) {
  std::expected<void, AppError> saved;
  {
    auto locked = lock_.lock();
    if (!locked) return std::unexpected(unusable_lock());
    std::vector<FocusSession>& sessions = (*locked)->sessions;
    // Both answers are ignored: the file is written even when nothing changed, which also brings
    // sessions from an earlier failed write to disk.
    add_locked(sessions, session);
    apply_limits_locked(sessions);
    saved = save_locked(**locked);
  }
  // Kept in memory even when the file could not be written, so passed on.
  if (recorded_listener_) recorded_listener_(session);
  return saved;
}

std::expected<bool, AppError> FocusHistory::take_in(const std::vector<FocusSession>& sessions) {
  auto locked = lock_.lock();
  if (!locked) return std::unexpected(unusable_lock());
  // Works on a copy, so the list as it was remains for the comparison below.
  std::vector<FocusSession> next = (*locked)->sessions;
  // Matched through an index: both lists may hold thousands of sessions.
  std::map<std::pair<uint64_t, std::optional<std::string>>, size_t> by_key;
  for (size_t k = 0; k < next.size(); ++k)
    by_key.emplace(std::pair(next[k].start_time, next[k].task_id), k);
  bool changed = false;
  for (const FocusSession& session : sessions) {
    // The index offered is the one push_back would fill, so a key that occurs twice in the
    // incoming list finds its first entry and the later one replaces it.
    auto [found, added] =
        by_key.emplace(std::pair(session.start_time, session.task_id), next.size());
    if (added) {
      next.push_back(session);
      changed = true;
    } else if (!(next[found->second] == session)) {
      next[found->second] = session;
      changed = true;
    }
  }
  if (!changed) return false;
  std::ranges::stable_sort(next, {}, &FocusSession::start_time);
  apply_limits_locked(next);
  // A session too old to keep is added and dropped again, which sets `changed` but leaves the list
  // equal: no write is needed.
  if (next == (*locked)->sessions) return false;
  (*locked)->sessions = std::move(next);
  if (auto saved = save_locked(**locked); !saved) return std::unexpected(saved.error());
  return true;
}

std::expected<std::vector<FocusSession>, AppError> FocusHistory::between(uint64_t from,
                                                                         uint64_t to) {
  auto locked = lock_.lock();
  if (!locked) return std::unexpected(unusable_lock());
  const std::vector<FocusSession>& sessions = (*locked)->sessions;
  // A reversed range would put `first` behind `last`, which is no valid pair of iterators.
  if (from >= to) return std::vector<FocusSession>{};
  const auto first = std::ranges::lower_bound(sessions, from, {}, &FocusSession::start_time);
  const auto last = std::ranges::lower_bound(sessions, to, {}, &FocusSession::start_time);
  return std::vector<FocusSession>(first, last);
}

// Call with the lock held. The text is made before the disk is touched, so a failure there leaves
// the old file and the flag as they were.
std::expected<void, AppError> FocusHistory::save_locked(Locked& locked) {
  std::string text;
  try {
    text = serialize(locked.sessions);
  } catch (const std::exception& error) {
    return std::unexpected(
        AppError::storage(std::string("Failed to serialize focus history: ") + error.what()));
  }
  if (locked.file_damaged) {
    // A file that could not be read at all may be gone by now; only what is
    // still there needs keeping.
    auto present = read_file_if_present(file_);
    // Either the file still cannot be read or it has content; only a file found missing skips the
    // copy.
    if (!present || *present) {
      if (auto aside = preserve_aside(files_, file_); !aside) {
        return std::unexpected(
            AppError::storage("Failed to preserve damaged focus history: " + aside.error()));
      }
    }
    // Cleared before the write: if that fails, the next save does not put the same file aside a
    // second time.
    locked.file_damaged = false;
  }
  if (auto written = replace_file(files_, file_, text); !written) {
    return std::unexpected(AppError::storage("Failed to write focus history: " + written.error()));
  }
  return {};
}

}  // namespace vyn
