#include "common/files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace vyn {
namespace {

std::expected<void, std::string> replace_with_pieces(const std::filesystem::path& path,
                                                     const std::vector<std::string>& pieces) {
  return replace_file_with(path, [&](const PieceWriter& write) -> std::expected<void, os::Error> {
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
    ASSERT_TRUE(replace_file_with_pieces(folder / "gathered.json", views)) << c.name;
    EXPECT_EQ(testing::read_file(folder / "gathered.json"), joined) << c.name;
    EXPECT_FALSE(std::filesystem::exists(folder / "gathered.json.tmp")) << c.name;
  }
}

// A producer that fails leaves the old file as it was.
TEST(ReplaceFileWithTest, AFailedProducerLeavesTheOldFile) {
  testing::TempDir folder;
  testing::write_file(folder / "kept.json", "old");
  auto replaced = replace_file_with(folder / "kept.json", [](const PieceWriter& write) {
    (void)write("half of the new ");
    return std::expected<void, os::Error>(
        std::unexpected(os::Error{os::Error::Kind::Other, 0, "no"}));
  });
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error(), "no");
  EXPECT_EQ(testing::read_file(folder / "kept.json"), "old");
}

TEST(FilesTest, StampsTellVersionsApart) {
  testing::TempDir folder;
  const auto path = folder / "a.md";
  EXPECT_EQ(file_stamp(path), std::nullopt);
  ASSERT_TRUE(replace_file(path, "one").has_value());
  const auto first = file_stamp(path);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size, 3u);
  EXPECT_EQ(file_stamp(path), first);  // looking changes nothing
  // The same length again, replaced by rename: another file number.
  ASSERT_TRUE(replace_file(path, "two").has_value());
  EXPECT_NE(file_stamp(path), first);
  EXPECT_EQ(file_stamp(folder / "a.md" / "below"), std::nullopt);
  // A stamped write answers the stamp the file then has.
  const auto stamped = replace_file_stamped(path, "three");
  ASSERT_TRUE(stamped.has_value());
  EXPECT_EQ(file_stamp(path), *stamped);
  EXPECT_FALSE(std::filesystem::exists(folder / "a.md.tmp"));
}

// Appends land at the end whatever was there, create the file when missing,
// and fail with the system's text where no file can be.
TEST(FilesTest, AppendsGoToTheEnd) {
  testing::TempDir folder;
  const auto path = folder / "log.jsonl";
  ASSERT_TRUE(append_durably(path, "one\n").has_value());
  ASSERT_TRUE(append_to_file(path, "two\n").has_value());
  ASSERT_TRUE(sync_to_disk(path).has_value());
  EXPECT_EQ(testing::read_file(path), "one\ntwo\n");
  // Another writer rewrote the file meanwhile: the next append follows it.
  ASSERT_TRUE(replace_file(path, "header\n").has_value());
  ASSERT_TRUE(append_to_file(path, "three\n").has_value());
  EXPECT_EQ(testing::read_file(path), "header\nthree\n");

  const auto nowhere = folder / "missing-folder" / "log.jsonl";
  auto failed = append_to_file(nowhere, "x");
  ASSERT_FALSE(failed.has_value());
  EXPECT_NE(failed.error().find("(os error"), std::string::npos) << failed.error();
  EXPECT_FALSE(sync_to_disk(nowhere).has_value());
}

}  // namespace
}  // namespace vyn
