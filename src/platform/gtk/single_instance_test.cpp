/*
 * Checks that a claim makes the folder and lock file, shuts out a second claim until the first is
 * released, and still succeeds where no lock file can be made.
 */
#include "platform/gtk/single_instance.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vyn::gtk {
namespace {

TEST(SingleInstance, OneCopyPerFolderUntilTheFirstLetsGo) {
  vyn::testing::TempDir home;
  const std::filesystem::path folder = home / "data";  // made by the claim
  auto first = SingleInstance::claim(folder);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "vyn.lock"));
  // flock belongs to the open file, not the process, so one process can play both copies.
  EXPECT_EQ(SingleInstance::claim(folder), nullptr);
  EXPECT_NE(SingleInstance::claim(home / "other"), nullptr);
  first.reset();
  EXPECT_NE(SingleInstance::claim(folder), nullptr);
}

TEST(SingleInstance, AFolderWithoutRoomForALockIsLeftToStartUp) {
  vyn::testing::TempDir home;
  vyn::testing::write_file(home / "data", "a file where the folder should be");
  EXPECT_NE(SingleInstance::claim(home / "data"), nullptr);
}

}  // namespace
}  // namespace vyn::gtk
