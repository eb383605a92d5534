#include "common/os_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include "common/files.h"
#include "support/os_test_support.h"
#include "support/test_support.h"

namespace vyn::os {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// "<wording> (os error N)" with a non-empty wording.
bool looks_like_an_os_error(const std::string& text) {
  return std::regex_match(text, std::regex(R"(.+ \(os error [0-9]+\))"));
}

TEST(OsFilesTest, Utf8NamesRoundTripThroughPaths) {
  TempDir folder;
  for (const std::string name : {"caf\u00e9 \u65e5\u672c.md", "\u03a3\u03bf\u03c6\u03af\u03b1",
                                 "emoji \U0001F4DD.txt", "plain.md"}) {
    const std::filesystem::path path = folder.path() / path_from_utf8(name);
    EXPECT_EQ(utf8_of(path.filename()), name);
    auto file = FileWriter::create(path);
    ASSERT_TRUE(file) << name << ": " << file.error().text;
    ASSERT_TRUE(file->write(name));
    ASSERT_TRUE(file->close());
    EXPECT_EQ(read_file(path), name);
    // The folder lists the same name back.
    bool listed = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      listed = listed || utf8_of(entry.path().filename()) == name;
    }
    EXPECT_TRUE(listed) << name;
  }
}

TEST(OsFilesTest, BytesAreWrittenAndReadUntranslated) {
  TempDir folder;
  const auto path = folder / "bytes";
  // Line ends of every kind, a NUL and a Ctrl+Z (the end of a text file to
  // some systems) come back exactly.
  std::string bytes("a\nb\r\nc\rd\0e\x1A f\n", 14);
  bytes.append(200000, 'x');
  ASSERT_TRUE(replace_file(FileSystem::real(), path, bytes));
  EXPECT_EQ(read_file(path), bytes);
  EXPECT_EQ(std::filesystem::file_size(path), bytes.size());
  EXPECT_EQ(os::read_file(path).value(), bytes);
}

TEST(OsFilesTest, ReplaceSwapsInTheNewFileOverAnExistingOne) {
  TempDir folder;
  const auto target = folder / "target.json";
  ASSERT_TRUE(replace_file(FileSystem::real(), target, "old"));
  const auto before = identify(target);
  ASSERT_TRUE(before);
  ASSERT_TRUE(replace_file(FileSystem::real(), target, "new content"));
  EXPECT_EQ(read_file(target), "new content");
  EXPECT_FALSE(std::filesystem::exists(folder / "target.json.tmp"));
  const auto after = identify(target);
  ASSERT_TRUE(after);
  EXPECT_NE(*before, *after);

  // A missing source fails with the system's text and leaves the target.
  auto failed = replace(folder / "absent", target);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, Error::Kind::NotFound);
  EXPECT_TRUE(looks_like_an_os_error(failed.error().text)) << failed.error().text;
  EXPECT_EQ(read_file(target), "new content");
}

TEST(OsFilesTest, IdentityTellsAnEditInPlaceWithinTheSameSecond) {
  TempDir folder;
  const auto path = folder / "edited";
  write_file(path, "12345678");
  const auto first = identify(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, 8u);
  EXPECT_EQ(identify(path), first);  // nothing changed, nothing seen
  // Another program rewrites it in place, same size, well within a second
  // (but after the file system's clock moved on).
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  write_file(path, "87654321");
  const auto second = identify(path);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->index, first->index);
  EXPECT_EQ(second->size, first->size);
  EXPECT_NE(second, first);
  EXPECT_EQ(identify(folder / "absent"), std::nullopt);
  // The time is counted from the Unix epoch, as the wall clock is: the one
  // the file system reports (compared with that, not with the machine's
  // clock, which a test run may have set to another day).
  const int64_t written_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(
          std::chrono::file_clock::to_sys(std::filesystem::last_write_time(path))
              .time_since_epoch())
          .count();
  EXPECT_LT(std::abs(second->modified_ns - written_ns), int64_t{1'000'000'000})
      << second->modified_ns;
}

TEST(OsFilesTest, ReadRegularFileRefusesWhatIsNotOneSmallFile) {
  TempDir folder;
  write_file(folder / "note.md", "hello");
  EXPECT_EQ(read_regular_file(folder / "note.md", 5).value(), "hello");

  auto larger = read_regular_file(folder / "note.md", 4);
  ASSERT_FALSE(larger);
  EXPECT_EQ(larger.error().kind, Error::Kind::TooLarge);
  EXPECT_EQ(larger.error().text, "larger than 4 bytes");

  std::filesystem::create_directory(folder / "folder.md");
  auto directory = read_regular_file(folder / "folder.md", 100);
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().kind, Error::Kind::NotRegular);
  EXPECT_EQ(directory.error().text, "not a regular file");

  auto missing = read_regular_file(folder / "absent.md", 100);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, Error::Kind::NotFound);
  EXPECT_TRUE(looks_like_an_os_error(missing.error().text)) << missing.error().text;

  // A link to a regular file is still a link. (Making links needs a right
  // that Windows accounts may lack: then there is nothing to check.)
  std::error_code error;
  std::filesystem::create_symlink(folder / "note.md", folder / "link.md", error);
  if (!error) {
    auto link = read_regular_file(folder / "link.md", 100);
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error().kind, Error::Kind::Link);
    EXPECT_EQ(link.error().text, "a link, not a regular file");
  }
}

TEST(OsFilesTest, RemoveFileRemovesFilesButNeverFolders) {
  TempDir folder;
  write_file(folder / "a", "x");
  ASSERT_TRUE(remove_file(folder / "a"));
  EXPECT_FALSE(std::filesystem::exists(folder / "a"));
  auto missing = remove_file(folder / "a");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, Error::Kind::NotFound);
  std::filesystem::create_directory(folder / "d");
  write_file(folder / "d" / "inside", "kept");
  EXPECT_FALSE(remove_file(folder / "d"));
  EXPECT_EQ(read_file(folder / "d" / "inside"), "kept");
}

TEST(OsFilesTest, WriterReportsWhereItCannotCreate) {
  TempDir folder;
  auto file = FileWriter::create(folder / "no such folder" / "file");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().kind, Error::Kind::NotFound);
  EXPECT_TRUE(looks_like_an_os_error(file.error().text)) << file.error().text;
  // A large write goes through whole, around the buffer.
  auto writer = FileWriter::create(folder / "large");
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->write("head "));
  ASSERT_TRUE(writer->write(std::string(300000, 'y')));
  ASSERT_TRUE(writer->write(" tail"));
  ASSERT_TRUE(writer->close());
  EXPECT_EQ(read_file(folder / "large"), "head " + std::string(300000, 'y') + " tail");
}

TEST(OsFilesTest, SyncDeliversTheBufferedBytesAndFailsOnceClosed) {
  TempDir folder;
  auto file = FileWriter::create(folder / "synced");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->write("kept in the buffer"));
  ASSERT_TRUE(file->sync()) << file->sync().error().text;
  // The buffer went to the system with the sync, before any close.
  EXPECT_EQ(read_file(folder / "synced"), "kept in the buffer");
  ASSERT_TRUE(file->close());
  EXPECT_FALSE(file->sync());
}

TEST(OsFilesTest, CreatingAFileThatMustBeNewRefusesAnyOther) {
  TempDir folder;
  write_file(folder / "taken", "old");
  auto refused = FileWriter::create(folder / "taken", IfExists::Fail);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, Error::Kind::Exists) << refused.error().text;
  EXPECT_EQ(read_file(folder / "taken"), "old");
  auto fresh = FileWriter::create(folder / "fresh", IfExists::Fail);
  ASSERT_TRUE(fresh);
  ASSERT_TRUE(fresh->write("new"));
  ASSERT_TRUE(fresh->close());
  EXPECT_EQ(read_file(folder / "fresh"), "new");
  // The usual creation truncates.
  auto truncated = FileWriter::create(folder / "taken", IfExists::Truncate);
  ASSERT_TRUE(truncated);
  ASSERT_TRUE(truncated->close());
  EXPECT_EQ(read_file(folder / "taken"), "");
}

TEST(OsFilesTest, FoldersAreCreatedOneAtATimeAndSynced) {
  TempDir folder;
  ASSERT_TRUE(create_folder(folder / "new"));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "new"));
  auto again = create_folder(folder / "new");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, Error::Kind::Exists) << again.error().text;
  auto deep = create_folder(folder / "missing" / "below");
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().kind, Error::Kind::NotFound) << deep.error().text;
  EXPECT_TRUE(looks_like_an_os_error(deep.error().text)) << deep.error().text;

  EXPECT_TRUE(sync_folder(folder / "new"));
  EXPECT_TRUE(sync_folder(folder.path()));
  auto missing = sync_folder(folder / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, Error::Kind::NotFound) << missing.error().text;
}

TEST(OsFilesTest, RandomBytesAreFilledAndDiffer) {
  std::array<unsigned char, 32> first{}, second{};
  ASSERT_TRUE(random_bytes(first));
  ASSERT_TRUE(random_bytes(second));
  EXPECT_NE(first, second);
}

TEST(OsFilesTest, LocalTimeFollowsTheTimeZone) {
  const std::time_t moment = 1'765'000'000;  // 2025-12-06 05:46:40 UTC
  {
    testing::ScopedTimeZone zone("UTC0");
    const std::tm local = local_time(moment);
    EXPECT_EQ(local.tm_mday, 6);
    EXPECT_EQ(local.tm_hour, 5);
  }
  {
    testing::ScopedTimeZone zone("XYZ+10");  // ten hours behind UTC: still the 5th
    const std::tm local = local_time(moment);
    EXPECT_EQ(local.tm_mday, 5);
    EXPECT_EQ(local.tm_hour, 19);
  }
}

TEST(OsFilesTest, ErrorTextsHaveOneForm) {
  EXPECT_TRUE(looks_like_an_os_error(error_text(2))) << error_text(2);
  EXPECT_TRUE(error_text(2).ends_with(" (os error 2)"));
}

}  // namespace
}  // namespace vyn::os
