/*
 * Writes six lines and an unfinished one through a WarningLog with a tiny limit, then reads back
 * the console file, the log and the rotated log.
 */
#include "platform/win32/warning_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace vyn::win32 {
namespace {

TEST(WarningLog, LinesGoToTheConsoleAndTheLogWhichStaysUnderItsLimit) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vyn-log-test";
  // A "vyn.log.old" left by an earlier run would let the rotation check pass by itself.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "vyn.log";
  const std::filesystem::path console_file = folder / "console.txt";
  std::FILE* console = ::_wfopen(console_file.c_str(), L"wb");
  ASSERT_NE(console, nullptr);
  {
    WarningLog log(file, console, 100);
    std::ostream out(&log);
    // Each line is 49 bytes with its newline, so two fit in 100 and the six, 294 bytes, force a
    // rotation.
    for (int line = 0; line < 6; ++line) {
      out << "[vyn Tray Warning] line " << line << " of the log, padded out\n";
    }
    // No newline here: destroying the log at the end of the block has to complete the line, and
    // `console` must stay open until then.
    out << "unfinished";
  }
  std::fclose(console);
  auto read = [](const std::filesystem::path& path) {
    std::ifstream input(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  };
  const std::string everything = read(console_file);
  EXPECT_EQ(everything.substr(0, 44), "[vyn Tray Warning] line 0 of the log, padded");
  EXPECT_TRUE(everything.ends_with("unfinished\n"));
  EXPECT_LE(std::filesystem::file_size(file), 100u);
  std::filesystem::path old = file;
  old += ".old";
  ASSERT_TRUE(std::filesystem::exists(old));
  EXPECT_LE(std::filesystem::file_size(old), 100u);
  // The newest lines are in the log.
  EXPECT_TRUE(read(file).ends_with("unfinished\n"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vyn::win32
