#include "common/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/failing_file_system.h"
#include "support/power_cut_file_system.h"
#include "support/test_support.h"

namespace vyn {
namespace {

std::expected<void, std::string> replace_with_pieces(const std::filesystem::path& path,
                                                     const std::vector<std::string>& pieces) {
  return replace_file_with(FileSystem::real(), path,
                           [&](const PieceWriter& write) -> std::expected<void, os::Error> {
                             for (const std::string& piece : pieces) {
                               if (auto written = write(piece); !written) return written;
                             }
                             return {};
                           });
}

// A file produced in pieces, or written from pieces in memory, is the
// pieces joined, whatever their sizes and count: small runs, pieces larger
// than the writer's buffer, more pieces than one system call takes.
TEST(ReplaceFileWithTest, TheFileIsThePiecesJoined) {
  const std::string large(70'000, 'L');
  const std::string medium(5'000, 'm');
  struct Case {
    std::string name;
    std::vector<std::string> pieces;
  };
  std::vector<Case> cases = {
      {"nothing", {}},
      {"empty pieces only", {"", "", ""}},
      {"one small", {"{}"}},
      {"small, large, small", {"[", large, ",", medium, "]"}},
      {"large first and last", {large, "", large}},
  };
  Case many{"many small, then large ones", {}};
  for (int index = 0; index < 5'000; ++index) many.pieces.push_back(std::to_string(index) + ",\n");
  for (int index = 0; index < 30; ++index) many.pieces.push_back(std::string(100'000 / 30, 'x'));
  cases.push_back(many);
  Case alternating{"small and large alternating", {}};
  for (int index = 0; index < 1'500; ++index) {
    alternating.pieces.push_back(",");
    alternating.pieces.push_back(medium);
  }
  cases.push_back(alternating);

  testing::TempDir folder;
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& piece : c.pieces) joined += piece;
    ASSERT_TRUE(replace_with_pieces(folder / "replaced.json", c.pieces)) << c.name;
    EXPECT_EQ(testing::read_file(folder / "replaced.json"), joined) << c.name;
    EXPECT_FALSE(std::filesystem::exists(folder / "replaced.json.tmp")) << c.name;

    const std::vector<std::string_view> views(c.pieces.begin(), c.pieces.end());
    ASSERT_TRUE(replace_file_with_pieces(FileSystem::real(), folder / "gathered.json", views))
        << c.name;
    EXPECT_EQ(testing::read_file(folder / "gathered.json"), joined) << c.name;
    EXPECT_FALSE(std::filesystem::exists(folder / "gathered.json.tmp")) << c.name;
  }
}

// A producer that fails leaves the old file as it was.
TEST(ReplaceFileWithTest, AFailedProducerLeavesTheOldFile) {
  testing::TempDir folder;
  testing::write_file(folder / "kept.json", "old");
  auto replaced =
      replace_file_with(FileSystem::real(), folder / "kept.json", [](const PieceWriter& write) {
        (void)write("half of the new ");
        return std::expected<void, os::Error>(
            std::unexpected(os::Error{os::Error::Kind::Other, 0, "no"}));
      });
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error(), "no");
  EXPECT_EQ(testing::read_file(folder / "kept.json"), "old");
}

// A replace that fails at any step leaves nothing of the new content
// behind and the old file as it was, except when only the folder's sync
// failed: the new file is then in place, and the failure is still told.
TEST(ReplaceFileTest, AFailedStepLeavesNoTemporaryFile) {
  using Fail = testing::FailingFileSystem::Fail;
  struct Case {
    Fail fail;
    ReplaceFailure::Step step;
    std::string text;
    std::string left;
  };
  const Case cases[] = {
      {Fail::Open, ReplaceFailure::Step::Create, "no room", "old"},
      {Fail::Write, ReplaceFailure::Step::Write, "disk full", "old"},
      {Fail::Sync, ReplaceFailure::Step::Write, "input/output error", "old"},
      {Fail::Rename, ReplaceFailure::Step::Replace, "busy", "old"},
      {Fail::FolderSync, ReplaceFailure::Step::Replace, "input/output error", "new, new"},
  };
  for (const Case& c : cases) {
    testing::TempDir folder;
    testing::write_file(folder / "data.json", "old");
    testing::FailingFileSystem files;
    files.fail = c.fail;
    const std::string_view pieces[] = {"new, ", "new"};
    auto replaced = replace_file_in_steps(files, folder / "data.json", pieces, {});
    ASSERT_FALSE(replaced) << c.text;
    EXPECT_EQ(replaced.error().step, c.step) << c.text;
    EXPECT_EQ(replaced.error().text, c.text);
    EXPECT_EQ(testing::read_file(folder / "data.json"), c.left) << c.text;
    EXPECT_FALSE(std::filesystem::exists(folder / "data.json.tmp")) << c.text;
  }
}

TEST(CreateFoldersTest, MakesWhatIsMissingAndSaysWhatIsInTheWay) {
  testing::TempDir folder;
  ASSERT_TRUE(create_folders(FileSystem::real(), folder / "a" / "b" / "c"));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "a" / "b" / "c"));
  // Already there: nothing to do.
  EXPECT_TRUE(create_folders(FileSystem::real(), folder / "a" / "b"));
  EXPECT_TRUE(create_folders(FileSystem::real(), folder.path()));
  // A file where a folder should be.
  testing::write_file(folder / "file", "x");
  auto created = create_folders(FileSystem::real(), folder / "file" / "below");
  ASSERT_FALSE(created);
  EXPECT_TRUE(created.error().ends_with(")")) << created.error();
  EXPECT_EQ(testing::read_file(folder / "file"), "x");
}

TEST(PreserveAsideTest, EachCopyGetsANameOfItsOwnAndTheSameBytes) {
  testing::TempDir folder;
  const std::string damaged("{\"tasks\": [\0\xff", 13);
  testing::write_file(folder / "vyn_store.json", damaged);
  std::vector<std::filesystem::path> copies;
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto aside = preserve_aside(FileSystem::real(), folder / "vyn_store.json");
    ASSERT_TRUE(aside) << aside.error();
    copies.push_back(*aside);
  }
  std::ranges::sort(copies);
  EXPECT_EQ(std::ranges::unique(copies).begin(), copies.end());
  for (const auto& copy : copies) {
    EXPECT_EQ(copy.parent_path(), folder.path());
    EXPECT_TRUE(os::utf8_of(copy.filename()).starts_with("vyn_store.damaged-")) << copy;
    EXPECT_EQ(copy.extension(), ".json");
    EXPECT_EQ(testing::read_file(copy), damaged);
  }
  EXPECT_EQ(testing::read_file(folder / "vyn_store.json"), damaged);
  // Nothing to copy: the read's failure.
  EXPECT_FALSE(preserve_aside(FileSystem::real(), folder / "missing.json"));
}

TEST(FilesTest, StampsTellVersionsApart) {
  testing::TempDir folder;
  const auto path = folder / "a.md";
  EXPECT_EQ(file_stamp(path), std::nullopt);
  ASSERT_TRUE(replace_file(FileSystem::real(), path, "one").has_value());
  const auto first = file_stamp(path);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size, 3u);
  EXPECT_EQ(file_stamp(path), first);  // looking changes nothing
  // The same length again, replaced by rename: another file number.
  ASSERT_TRUE(replace_file(FileSystem::real(), path, "two").has_value());
  EXPECT_NE(file_stamp(path), first);
  EXPECT_EQ(file_stamp(folder / "a.md" / "below"), std::nullopt);
  // A stamped write answers the stamp the file then has.
  const auto stamped = replace_file_stamped(FileSystem::real(), path, "three");
  ASSERT_TRUE(stamped.has_value());
  EXPECT_EQ(file_stamp(path), *stamped);
  EXPECT_FALSE(std::filesystem::exists(folder / "a.md.tmp"));
}

// Appends land at the end whatever was there, create the file when missing,
// and fail with the system's text where no file can be.
TEST(FilesTest, AppendsGoToTheEnd) {
  testing::TempDir folder;
  FileSystem& files = FileSystem::real();
  const auto path = folder / "log.jsonl";
  ASSERT_TRUE(append_durably(files, path, "one\n").has_value());
  ASSERT_TRUE(append_to_file(files, path, "two\n").has_value());
  ASSERT_TRUE(sync_to_disk(files, path).has_value());
  EXPECT_EQ(testing::read_file(path), "one\ntwo\n");
  // Another writer rewrote the file meanwhile: the next append follows it.
  ASSERT_TRUE(replace_file(files, path, "header\n").has_value());
  ASSERT_TRUE(append_to_file(files, path, "three\n").has_value());
  EXPECT_EQ(testing::read_file(path), "header\nthree\n");

  const auto nowhere = folder / "missing-folder" / "log.jsonl";
  auto failed = append_to_file(files, nowhere, "x");
  ASSERT_FALSE(failed.has_value());
  EXPECT_NE(failed.error().find("(os error"), std::string::npos) << failed.error();
  EXPECT_FALSE(sync_to_disk(files, nowhere).has_value());
}

// A durable append is on the disk, name and bytes, when it returns; a fast
// one has its bytes there only once synced, but the name of a file it made
// at once.
TEST(FilesTest, DurableAppendsSurviveAPowerCut) {
  testing::TempDir root;
  testing::PowerCutFileSystem files(root.path());
  const auto read_after_cut = [&](const std::string& name) -> std::optional<std::string> {
    testing::TempDir after;
    files.write_what_survives(0, after.path());
    if (!std::filesystem::exists(after / name)) return std::nullopt;
    return testing::read_file(after / name);
  };
  ASSERT_TRUE(append_durably(files, root / "durable.jsonl", "one\n").has_value());
  EXPECT_EQ(read_after_cut("durable.jsonl"), "one\n");
  ASSERT_TRUE(append_to_file(files, root / "fast.jsonl", "one\n").has_value());
  EXPECT_EQ(read_after_cut("fast.jsonl"), "");
  ASSERT_TRUE(sync_to_disk(files, root / "fast.jsonl").has_value());
  ASSERT_TRUE(append_to_file(files, root / "fast.jsonl", "two\n").has_value());
  EXPECT_EQ(read_after_cut("fast.jsonl"), "one\n");
  EXPECT_EQ(files.unsynced_name_changes(), 0u);
}

}  // namespace
}  // namespace vyn
