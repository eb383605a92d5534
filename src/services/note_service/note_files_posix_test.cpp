// A pipe in the notes folder, which only POSIX systems have: reading it as a
// note would wait for a writer for ever while holding the note service lock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/os_test_support.h"
#include "support/test_support.h"

namespace vyn {
namespace {

TEST(NoteFilesPosixTest, APipeIsRefusedAtOnceAndNothingElseWaits) {
  testing::ScopedTimeZone zone("UTC0");
  testing::HeadlessApp app;
  const Json piped = app.ok("create_note", {{"input", {{"title", "piped"}}}});
  const auto path = app.data_folder() / "notes" / piped["fileName"].get<std::string>();
  std::filesystem::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(app.err("read_note", {{"id", piped["id"]}}),
            (Json{{"StorageError", "Failed to read note file: the note file is not a regular file"}}));
  EXPECT_EQ(app.ok("search_notes", {{"query", "anything"}}), Json::array());
  EXPECT_EQ(app.ok("list_notes").size(), 2u);  // the welcome note and this one
}

}  // namespace
}  // namespace vyn
