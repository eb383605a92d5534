/*
 * Checks that a data folder admits one holder at a time and that a knock reaches the holder's
 * window. Both rest on instance_name: it names the mutex and is also the window title that the
 * knock looks for.
 */
#include "platform/win32/single_instance.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/win32_test_support.h"

namespace vyn::win32 {
namespace {

TEST(SingleInstance, OneCopyPerFolderAndASecondCopyKnocksOnTheFirst) {
  const auto temporary = std::filesystem::temp_directory_path();
  const std::filesystem::path folder = temporary / "vyn-single-A";
  const std::filesystem::path other = temporary / "vyn-single-B";
  EXPECT_EQ(instance_name(folder), instance_name(temporary / "VYN-single-a"));
  // The empty last part adds a trailing separator, which instance_name strips.
  EXPECT_EQ(instance_name(folder), instance_name(temporary / "vyn-single-A" / ""));
  EXPECT_NE(instance_name(folder), instance_name(other));

  auto first = SingleInstance::claim(folder);
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_NE(*first, nullptr);
  // Refused even within one process, because claim asks whether the named mutex exists, not who
  // owns it.
  auto second = SingleInstance::claim(folder);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, nullptr);
  auto elsewhere = SingleInstance::claim(other);
  ASSERT_TRUE(elsewhere.has_value());
  EXPECT_NE(*elsewhere, nullptr);

  // No window of a first copy yet: nobody to knock on.
  EXPECT_FALSE(knock_on_first_copy(folder));
  auto window = MessageWindow::create((*first)->name());
  ASSERT_TRUE(window.has_value());
  int knocks = 0;
  (*window)->on(knock_message(), [&](WPARAM, LPARAM) -> LRESULT {
    ++knocks;
    return 0;
  });
  EXPECT_TRUE(knock_on_first_copy(folder));
  // The knock is posted, so it is counted only once the loop runs.
  EXPECT_TRUE(pump_until([&] { return knocks == 1; }));

  // Once the first copy ends, the folder is free again.
  first->reset();
  auto after = SingleInstance::claim(folder);
  ASSERT_TRUE(after.has_value());
  EXPECT_NE(*after, nullptr);
}

}  // namespace
}  // namespace vyn::win32
