// What only POSIX systems have: pipes and device files in the notes folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <thread>

#include "common/os_files.h"
#include "support/test_support.h"

namespace vyn::os {
namespace {

TEST(OsFilesPosixTest, PipesAndDevicesAreRefusedWithoutWaiting) {
  testing::TempDir folder;
  // A pipe without a writer: opening it for reading would wait for ever.
  ASSERT_EQ(::mkfifo((folder / "pipe.md").c_str(), 0600), 0);
  auto pipe = read_regular_file(folder / "pipe.md", 1 << 20);
  ASSERT_FALSE(pipe);
  EXPECT_EQ(pipe.error().kind, Error::Kind::NotRegular);
  // A link to an endless device is refused as a link, before any read.
  std::filesystem::create_symlink("/dev/zero", folder / "zero.md");
  auto zero = read_regular_file(folder / "zero.md", 1 << 20);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().kind, Error::Kind::Link);
  // And the device itself, as a path, is not a regular file.
  auto device = read_regular_file("/dev/zero", 1 << 20);
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error().kind, Error::Kind::NotRegular);
}

// A device with no room: the gathered write reports the system's error.
TEST(OsFilesPosixTest, AGatheredWriteThatFailsSaysWhy) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  auto file = FileWriter::create("/dev/full");
  ASSERT_TRUE(file);
  const std::string large(100'000, 'x');
  const std::string_view pieces[] = {"small", large, "small"};
  auto written = file->write(pieces);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, ENOSPC);
}

}  // namespace
}  // namespace vyn::os
