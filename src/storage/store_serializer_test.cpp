/*
 * Checks the hand-written serializer against the JSON library, using to_json plus dump as the
 * reference instead of stored expected texts. Most cases build a StorageData, serialize it both
 * ways and compare the bytes; they cover empty and full records, escaping, random Unicode and
 * invalid UTF-8. The last test does the same for the compact text of a single task. A key added to
 * only one of the two forms makes these tests fail.
 */
#include "storage/store_serializer.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace vyn {
namespace {

// Leaves the schedule and completion time empty, so those keys are compared as null unless a test
// sets them.
Task task_titled(std::string title) {
  Task task;
  task.id = "0b7f9a4e-1d2c-4e5f-8a9b-0c1d2e3f4a5b";
  task.title = std::move(title);
  task.created_at = 1'765'000'000'000;
  return task;
}

// The reference: the JSON library's own indented dump of the record.
void expect_same_as_dump(const StorageData& data, const std::string& what) {
  EXPECT_EQ(serialize_store(data), to_json(data).dump(2)) << what;
}

TEST(StoreSerializerTest, WritesTheSameBytesAsTheIndentedDump) {
  // Takes the path without task pieces, with null for both the timer and the window position.
  StorageData empty;
  expect_same_as_dump(empty, "the default record");

  StorageData full;
  Task scheduled = task_titled("Plan the week");
  scheduled.scheduled_time = "09:30";
  scheduled.scheduled_date = "2026-12-14";
  scheduled.duration = 0;
  // The largest value, 18446744073709551615, would show a writer that passes numbers through a
  // signed or floating-point type.
  scheduled.completed_at = std::numeric_limits<uint64_t>::max();
  scheduled.status = TaskStatus::Completed;
  // Three tasks exercise both separators, the first without a comma and the later ones with it,
  // and together they carry all three task statuses.
  full.tasks = {scheduled, task_titled(""), task_titled("in progress")};
  full.tasks[2].status = TaskStatus::InProgress;
  full.active_task_id = scheduled.id;
  // Values are given by position: start is 1, end is empty, pause is 3 and completion is empty.
  // Reordering the fields of TimerState would silently change what is tested here.
  full.timer_state =
      TimerState{TimerStatus::Paused, scheduled.id, "Plan the week", 1500, 42, 1, std::nullopt, 3,
                 std::nullopt};
  // The minimum, -2147483648, has no positive counterpart in 32 bits, so it catches a writer that
  // negates before printing digits.
  full.floating_window_position =
      WindowPosition{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  full.last_saved = 1'765'000'000'123;
  expect_same_as_dump(full, "every field set");

  StorageData timer_only;
  // A default timer is present and must be written as an object, unlike the null of the first
  // case.
  timer_only.timer_state = TimerState{};
  timer_only.floating_window_position = WindowPosition{0, -1};
  expect_same_as_dump(timer_only, "idle timer, no tasks");
}

TEST(StoreSerializerTest, EscapesTextAsTheDumpDoes) {
  using namespace std::string_literals;
  // The "s" suffix on the text with \0 keeps what follows the NUL; as a plain literal it would be
  // cut off there on conversion to std::string.
  const std::string titles[] = {
      "quote \" and backslash \\",
      "tab\tnew line\ncarriage\rform\fback\b",
      "nul \0 and unit separator \x1f and delete \x7f"s,
      "slash / stays",
      "emoji 🎯, CJK 漢字, accents é, no-break\u00A0space",
      "\u2028line and paragraph\u2029separators",
  };
  for (const std::string& title : titles) {
    StorageData data;
    data.tasks = {task_titled(title)};
    // The title is also put in the timer, so the text passes through both the plain and the
    // optional string path.
    data.timer_state = TimerState{};
    data.timer_state->task_title = title;
    expect_same_as_dump(data, title);
  }
}

TEST(StoreSerializerTest, RandomTextsMatchTheDump) {
  // A fixed seed makes each run test the same texts, so a failing round can be repeated.
  std::mt19937 random(7);
  // Includes both sides of the UTF-8 length limits, such as 0x7F and 0x80 or 0xFFFF and 0x10000.
  // There are no surrogates, so the texts are valid and neither side should throw.
  const char32_t samples[] = {0x00,  0x01,   0x08,   0x09,    0x0A,    0x1F, 0x20,
                              0x22,  0x2F,   0x5C,   0x7F,    0x80,    0xFF, 0x7FF,
                              0x800, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF};
  // Encodes one code point in one to four bytes: 0x7FF becomes DF BF, and 0x800 becomes E0 A0 80.
  auto append_utf8 = [](std::string& out, char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  for (int round = 0; round < 200; ++round) {
    std::string title;
    for (int i = 0; i < 12; ++i) append_utf8(title, samples[random() % std::size(samples)]);
    StorageData data;
    data.tasks = {task_titled(title)};
    expect_same_as_dump(data, "round " + std::to_string(round));
  }
}

TEST(StoreSerializerTest, InvalidUtf8FailsAsTheDumpDoes) {
  const std::string texts[] = {
      "\xC3",              // cut short
      "\xC0\xAF",          // overlong
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "ok \xFF",           // never valid
  };
  for (const std::string& text : texts) {
    StorageData data;
    data.tasks = {task_titled(text)};
    std::string expected;
    try {
      (void)to_json(data).dump(2);
    } catch (const std::exception& error) {
      expected = error.what();
    }
    // An empty message would mean the reference accepted the text, leaving nothing to compare
    // with.
    ASSERT_FALSE(expected.empty());
    try {
      (void)serialize_store(data);
      ADD_FAILURE() << "no failure for " << ::testing::PrintToString(text);
    } catch (const std::exception& error) {
      // Comparing the messages, not just the fact of a throw, also ties down which error is
      // reported.
      EXPECT_EQ(error.what(), expected);
    }
  }
}


TEST(StoreSerializerTest, TaskTextsAreTheCompactDumpWithBadTextReplaced) {
  using namespace std::string_literals;
  const std::string titles[] = {
      "plain", "quote \" and \\", "nul \0 and \x1f"s, "emoji 🎯 \u2028", "",
      "cut short \xC3",  "overlong \xC0\xAF", "surrogate \xED\xA0\x80 and \xFF twice \xFF",
  };
  for (const std::string& title : titles) {
    Task task = task_titled(title);
    // Sends the same text through the optional string path as well.
    task.scheduled_date = title;
    task.completed_at = 7;
    // An indent of -1 selects the compact form, and `false` leaves non-ASCII characters unescaped.
    // The replace handler is what keeps the reference from throwing on the last three titles.
    EXPECT_EQ(task_json_text(task),
              to_json(task).dump(-1, ' ', false, Json::error_handler_t::replace))
        << ::testing::PrintToString(title);
  }
}

}  // namespace
}  // namespace vyn
