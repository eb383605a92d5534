// A process killed at any moment while it saves never leaves a store file that
// fails to load: the file is replaced by rename, never written in place.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "storage/json_store.h"
#include "support/test_support.h"

namespace vyn {
namespace {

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

TEST(JsonStoreCrashTest, KilledWritersNeverLeaveAHalfWrittenStore) {
  testing::TempDir folder;
  const auto path = folder / "vyn_store.json";
  ASSERT_TRUE(JsonStore(path).save(record_with(1, 0)));
  std::mt19937 random(12345);
  constexpr int kTrials = 300;
  for (int trial = 0; trial < kTrials; ++trial) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      JsonStore store(path);
      for (uint64_t stamp = 1;; ++stamp) {
        (void)store.save(record_with(stamp % 2 == 0 ? 3 : 300, stamp));
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    auto loaded = JsonStore(path).load();
    ASSERT_TRUE(loaded) << "trial " << trial << ": " << loaded.error();
    const size_t tasks = loaded->tasks.size();
    EXPECT_TRUE(tasks == 1 || tasks == 3 || tasks == 300) << "trial " << trial;
  }
}

}  // namespace
}  // namespace vyn
