// The Windows desktop's folder watcher against the system's change
// notifications: names changed in the folder are answered when asked for,
// and a burst is reported once it has settled. (Under Wine the system's
// notifications arrive a moment after the change, so answers are awaited.)
#include "platform/win32/directory_changes_watcher.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "common/os_files.h"
#include "support/wait_until.h"

namespace vyn::win32 {
namespace {

class TempFolder {
 public:
  TempFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("vyn-folder-watch-test-" + std::to_string(::GetCurrentProcessId()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Takes changes until every name in `wanted` was seen or the time is up;
// answers every name seen. No answer may name a file twice.
std::set<std::string> take_until(FolderWatch& watch, const std::set<std::string>& wanted) {
  std::set<std::string> seen;
  vyn::testing::wait_until(
      [&] {
        const FolderChanges changes = watch.take_changes();
        const std::set<std::string> names(changes.names.begin(), changes.names.end());
        EXPECT_EQ(names.size(), changes.names.size());
        seen.insert(names.begin(), names.end());
        return std::includes(seen.begin(), seen.end(), wanted.begin(), wanted.end());
      },
      std::chrono::seconds(5), std::chrono::milliseconds(10));
  return seen;
}

TEST(DirectoryChangesWatcherTest, NamesChangedInTheFolderAreAnswered) {
  TempFolder folder;
  DirectoryChangesWatcher watcher;
  auto watch = watcher.watch(folder.path(), [] {});
  ASSERT_TRUE(watch.has_value()) << watch.error();
  EXPECT_TRUE((*watch)->take_changes().empty());
  // Names are UTF-8 text, whatever the system's code page.
  const std::filesystem::path accented = os::path_from_utf8("caf\u00e9.md");
  write(folder.path() / accented, "text");
  EXPECT_TRUE(take_until(**watch, {"caf\u00e9.md"}).contains("caf\u00e9.md"));
  // A replace through a rename names both files; a removal its file.
  write(folder.path() / "b.md.tmp", "text");
  std::filesystem::rename(folder.path() / "b.md.tmp", folder.path() / "b.md");
  std::filesystem::remove(folder.path() / accented);
  const std::set<std::string> wanted = {"b.md.tmp", "b.md", "caf\u00e9.md"};
  const std::set<std::string> seen = take_until(**watch, wanted);
  EXPECT_TRUE(std::includes(seen.begin(), seen.end(), wanted.begin(), wanted.end()));
  // Names in folders below are not watched.
  std::filesystem::create_directory(folder.path() / "below");
  (void)take_until(**watch, {"below"});
  write(folder.path() / "below" / "c.md", "text");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(take_until(**watch, {}).contains("c.md"));
}

TEST(DirectoryChangesWatcherTest, ABurstIsReportedOnceItSettles) {
  TempFolder folder;
  DirectoryChangesWatcher watcher;
  std::atomic<int> reports = 0;
  auto watch = watcher.watch(folder.path(), [&] { ++reports; });
  ASSERT_TRUE(watch.has_value()) << watch.error();
  for (int k = 0; k < 30; ++k) write(folder.path() / ("n" + std::to_string(k % 3) + ".md"), "x");
  vyn::testing::wait_until([&] { return reports > 0; }, std::chrono::seconds(5),
                           std::chrono::milliseconds(10));
  ASSERT_GT(reports, 0);
  // Nothing more comes for the same burst.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(reports, 1);
  const FolderChanges changes = (*watch)->take_changes();
  EXPECT_EQ(std::set<std::string>(changes.names.begin(), changes.names.end()),
            (std::set<std::string>{"n0.md", "n1.md", "n2.md"}));
}

TEST(DirectoryChangesWatcherTest, AMissingFolderIsRefusedWithItsName) {
  TempFolder folder;
  DirectoryChangesWatcher watcher;
  auto watch = watcher.watch(folder.path() / "missing", [] {});
  ASSERT_FALSE(watch.has_value());
  EXPECT_NE(watch.error().find("missing"), std::string::npos) << watch.error();
}

}  // namespace
}  // namespace vyn::win32
