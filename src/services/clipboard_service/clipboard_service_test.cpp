/*
 * Checks how the history file is loaded, saved, set aside when damaged, and left alone when a
 * write fails, using files in a temporary folder. A test puts the folder into some state, opens a
 * service on it, captures or saves, then compares the bytes on disk or opens a second service and
 * compares items. The folder, clock, platform and error stream belong to the fixture, so services
 * opened in one test share them and their warnings add up in one stream.
 */
#include "services/clipboard_service/clipboard_service.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/headless/headless_platform.h"
#include "support/test_support.h"

namespace vyn {
namespace {

using vyn::testing::read_file;
using vyn::testing::TempDir;
using vyn::testing::write_file;

class ClipboardServiceTest : public ::testing::Test {
 protected:
  // Dereferenced without a check because open() answers an empty history instead of an error. The
  // service keeps pointers to the fixture's members, so it must not outlive the test.
  ClipboardService open() { return *ClipboardService::open(file, os, clock, errors); }

  // The files beside clipboard.json other than itself.
  std::vector<std::string> copies_aside() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      const std::string name = entry.path().filename().string();
      if (name != "clipboard.json") names.push_back(name);
    }
    return names;
  }

  // Declaration order matters: the path is built from the folder, and the platform takes the
  // clock.
  TempDir folder;
  std::filesystem::path file = folder / "clipboard.json";
  ManualClock clock;
  HeadlessPlatform os{clock};
  std::ostringstream errors;
};

TEST_F(ClipboardServiceTest, MissingFileIsAnEmptyHistoryAndSavesAsEmptyArray) {
  ClipboardService service = open();
  EXPECT_EQ(service.size(), 0u);
  // Opening must not create the file; the explicit save does, even with nothing changed.
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_TRUE(service.save_history());
  EXPECT_EQ(read_file(file), "[]");
  EXPECT_EQ(errors.str(), "");
}

TEST_F(ClipboardServiceTest, SaveCreatesMissingFoldersAndLeavesNoTemporaryFile) {
  // Set before open(), because the service keeps its own copy of the path.
  file = folder / "deeper" / "still" / "clipboard.json";
  ClipboardService service = open();
  ASSERT_TRUE(service.capture("hello"));
  EXPECT_EQ(ClipboardService::open(file, os, clock, errors)->items(), service.items());
  const std::filesystem::directory_iterator listing(file.parent_path());
  EXPECT_EQ(std::distance(begin(listing), end(listing)), 1);  // no temporary file left
}

TEST_F(ClipboardServiceTest, LoadsEveryItemOfALongFileInOrder) {
  Json items = Json::array();
  // 600 items exceed the default limit of 500, yet all must load: a capture cuts the history,
  // opening and saving do not.
  for (int index = 0; index < 600; ++index) {
    items.push_back(
        to_json(ClipboardItem{"id-" + std::to_string(index), "text " + std::to_string(index),
                              "Text", -index, 6, "text"}));
  }
  write_file(file, items.dump(2));
  ClipboardService service = open();
  ASSERT_EQ(service.size(), 600u);
  EXPECT_EQ(service.items().front().id, "id-0");
  EXPECT_EQ(service.items().back().created_at, -599);
  // Saving without a change writes the same bytes back.
  ASSERT_TRUE(service.save_history());
  EXPECT_EQ(read_file(file), items.dump(2));
}

TEST_F(ClipboardServiceTest, UnparsableFileStartsEmptySilentlyAndIsKeptAside) {
  const std::string damaged = "[{\"id\": \"half a file";
  write_file(file, damaged);
  ClipboardService service = open();
  EXPECT_EQ(service.size(), 0u);
  // A parse failure prints nothing, unlike a file that cannot be read.
  EXPECT_EQ(errors.str(), "");
  EXPECT_EQ(read_file(file), damaged);  // opening changes nothing

  ASSERT_TRUE(service.capture("first"));
  const std::vector<std::string> aside = copies_aside();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(aside[0].starts_with("clipboard.damaged-") && aside[0].ends_with(".json"))
      << aside[0];
  EXPECT_EQ(read_file(folder / aside[0]), damaged);
  EXPECT_EQ(open().items(), service.items());

  // Only the damaged file goes aside, once.
  ASSERT_TRUE(service.capture("second"));
  EXPECT_EQ(copies_aside().size(), 1u);
}

TEST_F(ClipboardServiceTest, UnreadableFileIsReportedOnce) {
  // The brackets and quotes would pass as JSON, so the encoding check is what rejects this file.
  write_file(file, "[\"\xFF\"]");  // not UTF-8
  ClipboardService service = open();
  EXPECT_EQ(service.size(), 0u);
  EXPECT_EQ(errors.str(),
            "[ClipboardService] Failed to read clipboard store: stream did not contain valid "
            "UTF-8\n");
  ASSERT_TRUE(service.save_history());
  EXPECT_EQ(copies_aside().size(), 1u);
}

TEST_F(ClipboardServiceTest, SaveIsRefusedWhenTheDamagedFileCannotBeKept) {
  // A folder in the file's place cannot be read, nor copied aside.
  std::filesystem::create_directory(file);
  ClipboardService service = open();
  std::string printed = errors.str();
  ASSERT_TRUE(printed.ends_with("\n"));
  printed.pop_back();
  // The system's own error wording varies, so it is elided before comparing.
  EXPECT_EQ(testing::elide_os_error(printed),
            "[ClipboardService] Failed to read clipboard store: <os error>");
  auto saved = service.save_history();
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().display().starts_with(
      "Storage error: Failed to preserve damaged clipboard data: "))
      << saved.error();
  // The refused save must leave what stood in the file's place.
  EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST_F(ClipboardServiceTest, BlankFileIsAnEmptyHistoryWithNothingToKeep) {
  write_file(file, "  \n");
  ClipboardService service = open();
  ASSERT_TRUE(service.save_history());
  EXPECT_EQ(read_file(file), "[]");
  EXPECT_TRUE(copies_aside().empty());
}

TEST_F(ClipboardServiceTest, WriteFailureIsAStorageErrorAndTheNextSaveCatchesUp) {
  ClipboardService service = open();
  std::filesystem::create_directory(folder / "clipboard.json.tmp");  // blocks the temporary file
  // Succeeds although the save fails, since capture() ignores that failure.
  ASSERT_TRUE(service.capture("kept in memory"));
  EXPECT_FALSE(std::filesystem::exists(file));
  auto saved = service.save_history();
  ASSERT_FALSE(saved);
  EXPECT_EQ(testing::elide_os_error(saved.error().text()),
            "Failed to write clipboard data: <os error>");

  std::filesystem::remove(folder / "clipboard.json.tmp");
  ASSERT_TRUE(service.save_history());
  EXPECT_EQ(open().items(), service.items());
}

TEST_F(ClipboardServiceTest, CategoryChangeIsWrittenForThatItemOnly) {
  ClipboardService service = open();
  service.capture("one");
  service.capture("two");
  // Newest first, so index 1 is "one".
  const std::string id = service.items()[1].id;
  auto updated = service.update_category(id, "");
  // The outer check is the save's result, the inner one whether the id was found.
  ASSERT_TRUE(updated && *updated);
  EXPECT_EQ((*updated)->category, "");
  // Entries cache their file text, so a reload would show the old category if the change did not
  // refresh that cache.
  EXPECT_EQ(open().items(), service.items());
  EXPECT_EQ(open().items()[1].category, "");
}

}  // namespace
}  // namespace vyn
