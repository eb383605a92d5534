// What only Windows does: files held open by other programs, and names that
// the ANSI code page cannot spell.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "common/files.h"
#include "common/os_files.h"
#include "support/test_support.h"

namespace vyn::os {
namespace {

using testing::read_file;

TEST(OsFilesWin32Test, ReplaceWaitsForAFileBrieflyHeldOpenByAnotherProgram) {
  testing::TempDir folder;
  const auto target = folder / "clipboard.json";
  ASSERT_TRUE(replace_file(FileSystem::real(), target, "old"));
  // Another program (a virus scanner, say) opens the file without letting
  // anyone delete or replace it, and lets go after a moment.
  HANDLE held = ::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread releaser([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::CloseHandle(held);
  });
  auto replaced = replace_file(FileSystem::real(), target, "new");
  releaser.join();
  ASSERT_TRUE(replaced) << replaced.error();
  EXPECT_EQ(read_file(target), "new");
}

TEST(OsFilesWin32Test, ReplaceGivesUpOnAFileHeldOpenForGood) {
  testing::TempDir folder;
  const auto target = folder / "held.json";
  ASSERT_TRUE(replace_file(FileSystem::real(), target, "old"));
  HANDLE held = ::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto replaced = replace_file(FileSystem::real(), target, "new");
  ::CloseHandle(held);
  ASSERT_FALSE(replaced);
  EXPECT_TRUE(replaced.error().ends_with(")")) << replaced.error();
  EXPECT_EQ(read_file(target), "old");
}

TEST(OsFilesWin32Test, PathsAreNotReadInTheAnsiCodePage) {
  testing::TempDir folder;
  const std::string name = "caf\u00e9 \u65e5\u672c";
  ASSERT_TRUE(replace_file(FileSystem::real(), folder.path() / path_from_utf8(name), "x"));
  // The name on disk is the UTF-16 of the text, not its bytes read as ANSI.
  EXPECT_TRUE(std::filesystem::exists(folder.path() / std::wstring(L"caf\u00e9 \u65e5\u672c")));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / std::wstring(L"caf\u00c3\u00a9 ")));
}

}  // namespace
}  // namespace vyn::os
