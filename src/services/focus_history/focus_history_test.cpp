/*
 * Runs the history against a real file in a temporary folder with a clock set by hand. The tests
 * record or take in sessions, then compare what the open history answers with what a second open()
 * reads from disk, so memory and file are checked apart. Faults are made for real where possible:
 * a damaged text written beforehand, or a folder standing where the temporary file belongs.
 */
#include "services/focus_history/focus_history.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/files.h"
#include "support/test_support.h"

namespace vyn::testing {
namespace {

constexpr uint64_t kStart = 1'765'000'000'000;
constexpr uint64_t kDay = 24ull * 60 * 60 * 1000;

// Ends `secs` after it starts, without pauses: 60 gives an end 60,000 ms after `start`. Sessions
// with the same start and task count as one to the history, so a test that wants two must vary
// either.
FocusSession session_at(uint64_t start, uint64_t secs = 60, std::string task = "task-1") {
  return FocusSession{task, "Title of " + task,     start, start + secs * 1000,
                      secs, FocusOutcome::Completed};
}

// Every open() builds a new history from the file, sharing nothing with earlier ones but the clock
// and `errors`. `folder` is declared before `file`, whose path is made from it.
class FocusHistoryTest : public ::testing::Test {
 protected:
  std::shared_ptr<FocusHistory> open() { return FocusHistory::open(file, clock, errors); }
  // Dereferences the answer unchecked, so it is only for a history whose lock is usable.
  std::vector<FocusSession> all(FocusHistory& history) { return *history.between(0, UINT64_MAX); }

  TempDir folder;
  std::filesystem::path file = folder / "focus_sessions.json";
  ManualClock clock;
  std::ostringstream errors;
};

TEST_F(FocusHistoryTest, WritesTheFileByRenameAndReadsItBack) {
  auto history = open();
  EXPECT_TRUE(all(*history).empty());
  EXPECT_FALSE(std::filesystem::exists(file));  // opening writes nothing

  ASSERT_TRUE(history->record(session_at(kStart)));
  // Compared as exact text, which pins the key order and the indentation as well as the values;
  // the end time is the start plus 60 * 1000.
  EXPECT_EQ(read_file(file), R"({
  "sessions": [
    {
      "taskId": "task-1",
      "taskTitle": "Title of task-1",
      "startTime": 1765000000000,
      "endTime": 1765000060000,
      "focusedSecs": 60,
      "outcome": "completed"
    }
  ]
})");
  EXPECT_FALSE(std::filesystem::exists(folder / "focus_sessions.json.tmp"));
  EXPECT_EQ(all(*open()), std::vector{session_at(kStart)});
  EXPECT_EQ(errors.str(), "");
}

TEST_F(FocusHistoryTest, KeepsStartOrderAndOneRecordPerSession) {
  auto history = open();
  // The later session goes in first, so the next one has to be inserted before it.
  ASSERT_TRUE(history->record(session_at(kStart + 5'000'000)));
  ASSERT_TRUE(history->record(session_at(kStart)));
  ASSERT_TRUE(history->record(session_at(kStart, 60, "task-2")));
  FocusSession again = session_at(kStart);
  again.focused_secs = 30;
  ASSERT_TRUE(history->record(again));  // the same session, recorded again
  // `again` took the place of the first record, ahead of "task-2", which shares its start time but
  // is a session of its own.
  EXPECT_EQ(all(*history),
            (std::vector{again, session_at(kStart, 60, "task-2"), session_at(kStart + 5'000'000)}));
}

// Sessions other computers recorded join the history as record() would add
// them, without telling the listener (they came from elsewhere), and the
// file is written only when that changed something.
TEST_F(FocusHistoryTest, TakesInSessionsFromElsewhere) {
  auto history = open();
  std::vector<FocusSession> told;
  history->set_recorded_listener([&](const FocusSession& session) { told.push_back(session); });
  ASSERT_TRUE(history->record(session_at(kStart + 1'000'000)));
  EXPECT_EQ(told, std::vector{session_at(kStart + 1'000'000)});

  // Same start and task as the recorded session, so it replaces that one instead of joining it.
  FocusSession longer = session_at(kStart + 1'000'000);
  longer.focused_secs = 90;
  // Starts 401 days before kStart and ends a minute later, so it is past the limit as long as the
  // clock stands less than a day before kStart.
  const FocusSession too_old = session_at(kStart - (FocusHistory::kKeptDays + 1) * kDay);
  auto taken = history->take_in({session_at(kStart, 60, "task-2"), longer, too_old});
  ASSERT_TRUE(taken.has_value());
  EXPECT_TRUE(*taken);
  EXPECT_EQ(all(*history), (std::vector{session_at(kStart, 60, "task-2"), longer}));
  EXPECT_EQ(all(*open()), all(*history));
  EXPECT_EQ(told.size(), 1u);

  const auto stamp = file_stamp(file);
  // `longer` is already held unchanged, and `too_old` is added and dropped again, so the list ends
  // up equal to the one before.
  taken = history->take_in({longer, too_old});
  ASSERT_TRUE(taken.has_value());
  EXPECT_FALSE(*taken);
  EXPECT_EQ(file_stamp(file), stamp) << "nothing new: not written";
}

TEST_F(FocusHistoryTest, AnswersSessionsThatStartedInTheRange) {
  auto history = open();
  for (uint64_t at : {kStart, kStart + 1000, kStart + 2000})
    ASSERT_TRUE(history->record(session_at(at)));
  const auto starts = [&](uint64_t from, uint64_t to) {
    std::vector<uint64_t> found;
    // Kept in a variable: a range-for over a member of a temporary would
    // outlive it.
    const auto sessions = history->between(from, to);
    for (const FocusSession& session : *sessions) found.push_back(session.start_time);
    return found;
  };
  EXPECT_EQ(starts(kStart, kStart + 2000), (std::vector<uint64_t>{kStart, kStart + 1000}));
  // Both bounds moved by 1 ms: the session at kStart falls out and the one at kStart + 2000 comes
  // in.
  EXPECT_EQ(starts(kStart + 1, kStart + 2001),
            (std::vector<uint64_t>{kStart + 1000, kStart + 2000}));
  EXPECT_EQ(starts(kStart + 2000, kStart + 1000), std::vector<uint64_t>{});
  EXPECT_EQ(starts(0, kStart), std::vector<uint64_t>{});
}

TEST_F(FocusHistoryTest, DropsSessionsOlderThanTheKeptDays) {
  auto history = open();
  clock.set(kStart);
  ASSERT_TRUE(history->record(session_at(kStart)));
  ASSERT_TRUE(history->record(session_at(kStart + kDay)));
  // 400 days after the first session ended it is still kept; a moment later not.
  clock.set(kStart + 60'000 + FocusHistory::kKeptDays * kDay);
  // The first session ended at kStart + 60,000, exactly the oldest end still allowed now, and only
  // earlier ends are dropped.
  ASSERT_TRUE(history->record(session_at(clock.now_ms())));
  EXPECT_EQ(all(*history).size(), 3u);
  clock.advance(1);
  ASSERT_TRUE(history->record(session_at(clock.now_ms())));
  EXPECT_EQ(all(*history).front(), session_at(kStart + kDay));
  // Four were recorded and one dropped. Opening applies no limits, so a count of three shows the
  // dropped session is gone from the file too.
  EXPECT_EQ(all(*open()).size(), 3u);
}

TEST_F(FocusHistoryTest, KeepsAtMostTheNewestMaxSessions) {
  std::vector<FocusSession> many;
  for (size_t i = 0; i < FocusHistory::kMaxSessions; ++i)
    many.push_back(session_at(kStart + i * 1000));
  // Written in one go, since record() would save the whole growing file 10,000 times.
  write_file(file, FocusHistory::serialize(many));
  auto history = open();
  ASSERT_EQ(all(*history).size(), FocusHistory::kMaxSessions);
  ASSERT_TRUE(history->record(session_at(kStart + FocusHistory::kMaxSessions * 1000)));
  const auto kept = all(*open());
  EXPECT_EQ(kept.size(), FocusHistory::kMaxSessions);
  // The session recorded was number 10,001, so the one at kStart went and the next, a second
  // later, is now the oldest.
  EXPECT_EQ(kept.front().start_time, kStart + 1000);
  EXPECT_EQ(kept.back().start_time, kStart + FocusHistory::kMaxSessions * 1000);
}

TEST_F(FocusHistoryTest, ADamagedFileIsKeptAsideBeforeTheFirstSave) {
  // Valid JSON with a list, but its only member is no session, which is enough to reject the whole
  // file.
  const std::string damaged = R"({"sessions": [{"startTime": "yesterday"}]})";
  write_file(file, damaged);
  auto history = open();
  EXPECT_TRUE(all(*history).empty());
  EXPECT_NE(errors.str().find("[FocusHistory]"), std::string::npos);
  EXPECT_EQ(read_file(file), damaged);  // opening changes nothing

  ASSERT_TRUE(history->record(session_at(kStart)));
  ASSERT_TRUE(history->record(session_at(kStart + 1000)));
  std::vector<std::string> asides;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("focus_sessions.damaged-")) asides.push_back(read_file(entry.path()));
  }
  EXPECT_EQ(asides, std::vector{damaged});  // once, not at every save
  EXPECT_EQ(all(*open()).size(), 2u);
}

TEST_F(FocusHistoryTest, FilesThatHoldNothingAreNotDamaged) {
  // The first two are blank and never parsed, "{}" has no list, and the last has an empty one.
  for (const std::string text : {"", " \n\t", "{}", R"({"sessions": []})"}) {
    write_file(file, text);
    auto history = open();
    EXPECT_TRUE(all(*history).empty()) << text;
    ASSERT_TRUE(history->record(session_at(kStart)));
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
      ++files;
    // A file taken for damaged would have left its copy beside the new one, making two.
    EXPECT_EQ(files, 1u) << "'" << text << "' was kept aside";
  }
  // The stream is shared by all four rounds, so this covers each opening.
  EXPECT_EQ(errors.str(), "");
}

TEST_F(FocusHistoryTest, AFailedWriteKeepsTheSessionForTheNextOne) {
  auto history = open();
  // A folder where the temporary file goes cannot be opened for writing.
  std::filesystem::create_directory(folder / "focus_sessions.json.tmp");
  const auto failed = history->record(session_at(kStart));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), AppError::Kind::StorageError);
  EXPECT_EQ(all(*history).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(file));

  std::filesystem::remove(folder / "focus_sessions.json.tmp");
  // Each save writes the whole list, so this one also brings the session that failed before to
  // disk.
  ASSERT_TRUE(history->record(session_at(kStart + 1000)));
  EXPECT_EQ(all(*open()).size(), 2u);
}

TEST_F(FocusHistoryTest, AnUnusableLockFailsEveryCall) {
  auto history = open();
  history->poison_for_testing();
  const AppError expected = AppError::internal("Focus history mutex poisoned");
  EXPECT_EQ(history->record(session_at(kStart)).error(), expected);
  // The lock is checked before the range.
  EXPECT_EQ(history->between(0, 1).error(), expected);
}

}  // namespace
}  // namespace vyn::testing
