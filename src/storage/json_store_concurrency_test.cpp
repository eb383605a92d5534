// Writers of different keys share the store file. Their read-replace-write
// cycles must never interleave, or one would write back the other's keys as
// they were before the other's change.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "storage/json_store.h"
#include "support/test_support.h"

namespace vyn {
namespace {

TEST(JsonStoreConcurrencyTest, CyclesOfDifferentWritersNeverLoseEachOthersKeys) {
  testing::TempDir folder;
  JsonStore store(folder / "vyn_store.json");
  ASSERT_TRUE(store.save(StorageData{}));
  constexpr int kRounds = 150;

  // Each writer appends to its own key, so a lost update shows as a missing entry.
  std::thread task_writer([&] {
    for (int i = 0; i < kRounds; ++i) {
      ASSERT_TRUE(store.update([&](StorageData& data) {
        Task task;
        task.id = "t" + std::to_string(i);
        task.title = "task";
        data.tasks.push_back(task);
        data.last_saved = static_cast<uint64_t>(i);
      }));
    }
  });
  std::thread position_writer([&] {
    for (int i = 0; i < kRounds; ++i) {
      ASSERT_TRUE(store.update([&](StorageData& data) {
        const int32_t previous =
            data.floating_window_position ? data.floating_window_position->x : 0;
        data.floating_window_position = WindowPosition{previous + 1, i};
      }));
    }
  });
  std::thread timer_writer([&] {
    for (int i = 0; i < kRounds; ++i) {
      ASSERT_TRUE(store.update([&](StorageData& data) {
        TimerState state = data.timer_state.value_or(TimerState{});
        state.duration += 1;
        data.timer_state = state;
        data.active_task_id = "t";
      }));
    }
  });
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r) {
    readers.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) ASSERT_TRUE(store.load());
    });
  }
  task_writer.join();
  position_writer.join();
  timer_writer.join();
  for (auto& reader : readers) reader.join();

  const StorageData data = JsonStore(folder / "vyn_store.json").load().value();
  EXPECT_EQ(data.tasks.size(), static_cast<size_t>(kRounds));
  EXPECT_EQ(data.floating_window_position->x, kRounds);
  EXPECT_EQ(data.timer_state->duration, static_cast<uint64_t>(kRounds));
}

}  // namespace
}  // namespace vyn
