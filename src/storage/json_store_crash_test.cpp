// A process killed at any moment while it saves never leaves a store file that
// fails to load: the file is replaced by rename, never written in place. The
// writer is this test program started again, killed the hard way (SIGKILL,
// TerminateProcess).
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "storage/json_store.h"
#include "support/os_test_support.h"
#include "support/test_support.h"
#include "support/wait_until.h"

namespace vyn {
namespace {

constexpr const char* kStoreVariable = "VYN_CRASH_TEST_STORE";

StorageData record_with(size_t task_count, uint64_t stamp) {
  StorageData data;
  for (size_t i = 0; i < task_count; ++i) {
    Task task;
    task.id = "task-" + std::to_string(i);
    task.title = std::string(200, 'a' + static_cast<char>(i % 26));
    task.created_at = stamp;
    data.tasks.push_back(task);
  }
  data.last_saved = stamp;
  return data;
}

// The writer: saves for ever when started as the child of the test below,
// does nothing otherwise.
TEST(JsonStoreCrashChild, SavesUntilKilled) {
  const auto store_path = testing::environment_variable(kStoreVariable);
  if (!store_path) GTEST_SKIP() << "runs only as the crash test's child";
  JsonStore store(os::path_from_utf8(*store_path));
  for (uint64_t stamp = 1;; ++stamp) {
    (void)store.save(record_with(stamp % 2 == 0 ? 3 : 300, stamp));
  }
}

TEST(JsonStoreCrashTest, KilledWritersNeverLeaveAHalfWrittenStore) {
  testing::TempDir folder;
  const auto path = folder / "vyn_store.json";
  ASSERT_TRUE(JsonStore(path).save(record_with(1, 0)));
  std::mt19937 random(12345);
  constexpr int kTrials = 60;
  uint64_t last_seen = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    auto child = testing::ChildProcess::start_self("JsonStoreCrashChild.SavesUntilKilled",
                                                   kStoreVariable, os::utf8_of(path));
    // Starting a program takes a while (under Wine, most of a second): wait
    // until the child's saves have begun, then catch it in any part of one.
    ASSERT_TRUE(testing::wait_until(
        [&] {
          auto seen = JsonStore(path).load();
          if (!seen || seen->last_saved == last_seen) return false;
          last_seen = seen->last_saved;
          return true;
        },
        std::chrono::seconds(60), std::chrono::milliseconds(2)))
        << "the child never saved";
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 5000));
    child->kill_and_wait();
    auto loaded = JsonStore(path).load();
    ASSERT_TRUE(loaded) << "trial " << trial << ": " << loaded.error();
    const size_t tasks = loaded->tasks.size();
    EXPECT_TRUE(tasks == 1 || tasks == 3 || tasks == 300) << "trial " << trial;
  }
}

}  // namespace
}  // namespace vyn
