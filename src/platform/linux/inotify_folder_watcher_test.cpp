// The desktop's folder watcher against the real kernel queue: changes are
// answered at once when asked for, and reported once a burst has settled.
#include "platform/linux/inotify_folder_watcher.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>

#include "support/test_support.h"
#include "support/wait_until.h"

namespace vyn {
namespace {

using vyn::testing::TempDir;
using vyn::testing::wait_until;
using vyn::testing::write_file;

bool has(const FolderChanges& changes, const std::string& name) {
  return std::find(changes.names.begin(), changes.names.end(), name) != changes.names.end();
}

// Runs the default main context until `done` or the time is up.
bool run_until(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  return wait_until(done, limit, [] {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  });
}

TEST(InotifyFolderWatcherTest, ChangesMadeBeforeAskingAreInTheAnswer) {
  TempDir folder;
  InotifyFolderWatcher watcher;
  auto watch = watcher.watch(folder.path(), [] {});
  ASSERT_TRUE(watch.has_value()) << watch.error();
  EXPECT_TRUE((*watch)->take_changes().empty());
  write_file(folder / "a.md", "text");
  // No event loop ran: the queue is read by the call itself.
  const FolderChanges first = (*watch)->take_changes();
  EXPECT_TRUE(has(first, "a.md"));
  EXPECT_FALSE(first.overflowed);
  EXPECT_TRUE((*watch)->take_changes().empty());  // taken once
  // A replace through a rename names both files; a removal its file.
  write_file(folder / "b.md.tmp", "text");
  std::filesystem::rename(folder / "b.md.tmp", folder / "b.md");
  std::filesystem::remove(folder / "a.md");
  const FolderChanges second = (*watch)->take_changes();
  EXPECT_TRUE(has(second, "b.md.tmp"));
  EXPECT_TRUE(has(second, "b.md"));
  EXPECT_TRUE(has(second, "a.md"));
  // Names in folders below are not watched.
  std::filesystem::create_directory(folder / "below");
  (void)(*watch)->take_changes();
  write_file(folder / "below" / "c.md", "text");
  EXPECT_TRUE((*watch)->take_changes().empty());
}

TEST(InotifyFolderWatcherTest, ABurstIsReportedOnceItSettles) {
  TempDir folder;
  InotifyFolderWatcher watcher;
  int reports = 0;
  auto watch = watcher.watch(folder.path(), [&] { ++reports; });
  ASSERT_TRUE(watch.has_value()) << watch.error();
  for (int k = 0; k < 30; ++k) write_file(folder / ("n" + std::to_string(k % 3) + ".md"), "x");
  ASSERT_TRUE(run_until([&] { return reports > 0; }));
  // Nothing more comes for the same burst.
  run_until([] { return false; }, std::chrono::milliseconds(400));
  EXPECT_EQ(reports, 1);
  const FolderChanges changes = (*watch)->take_changes();
  EXPECT_EQ(changes.names.size(), 3u);
}

TEST(InotifyFolderWatcherTest, AFolderThatGoesAwayIsReportedAsLostChanges) {
  TempDir parent;
  const auto folder = parent / "notes";
  std::filesystem::create_directory(folder);
  InotifyFolderWatcher watcher;
  auto watch = watcher.watch(folder, [] {});
  ASSERT_TRUE(watch.has_value());
  std::filesystem::rename(folder, parent / "moved");
  EXPECT_TRUE((*watch)->take_changes().overflowed);
  EXPECT_FALSE(watcher.watch(parent / "missing", [] {}).has_value());
}

}  // namespace
}  // namespace vyn
