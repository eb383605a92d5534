/*
 * Drives the watcher by hand through a headless application, with no background loop to wait for.
 * A test puts text on the simulated clipboard and runs one tick, which reads it, filters it and
 * hands new text to the history, which saves and announces it. Results are then read from the
 * history command, the recorded events or the history file. Tests that need a prepared history
 * write the file first and restart the application, since the file is read at opening.
 */
#include "services/clipboard_service/clipboard_watcher.h"

#include <gtest/gtest.h>

#include <regex>

#include "support/test_support.h"

namespace vyn {
namespace {

using vyn::testing::HeadlessApp;
using vyn::testing::read_file;
using vyn::testing::write_file;

class ClipboardWatcherTest : public ::testing::Test {
 protected:
  // The user copies `text` elsewhere and the watcher's next tick runs.
  void copy(std::optional<std::string> text) {
    app.os->set_clipboard(std::move(text));
    // The tick runs on this thread, so its effects are complete when copy() returns.
    clipboard_watch_tick(app.app->context());
  }

  Json history() { return app.ok("get_clipboard_history"); }

  std::vector<std::string> contents() {
    std::vector<std::string> texts;
    for (const Json& item : history()) texts.push_back(item["content"]);
    return texts;
  }

  // Events pile up over the whole test, so expected counts include earlier copies.
  std::vector<HeadlessPlatform::Event> captured_events() {
    std::vector<HeadlessPlatform::Event> captured;
    for (auto& event : app.os->events()) {
      if (event.name == "clipboard:captured") captured.push_back(event);
    }
    return captured;
  }

  std::filesystem::path history_file() { return app.data_folder() / "clipboard.json"; }

  HeadlessApp app;
};

TEST_F(ClipboardWatcherTest, CapturesNewTextAsAnItemSavesAndAnnouncesIt) {
  const std::string text = "  git status\r\n";
  copy(text);
  const Json items = history();
  ASSERT_EQ(items.size(), 1u);
  const Json& item = items[0];
  // The pattern is a version 4 UUID: the third group starts with 4, the fourth with 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(item["id"].get<std::string>(),
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                          "[0-9a-f]{12}")));
  EXPECT_EQ(item["content"], text);  // not trimmed
  EXPECT_EQ(item["category"], "Commands");
  EXPECT_EQ(item["createdAt"], app.clock.now_ms());
  // Two spaces, ten characters of "git status", then \r and \n make 14, so the untrimmed text is
  // counted.
  EXPECT_EQ(item["charCount"], 14);
  EXPECT_EQ(item["preview"], "git status");

  const auto events = captured_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload, item);
  EXPECT_EQ(read_file(history_file()), items.dump(2));
}

TEST_F(ClipboardWatcherTest, CharCountIsInCodePoints) {
  // Three emoji of four bytes each and one letter: 13 bytes, 7 UTF-16 units, but 4 code points.
  copy("😀🎉🚀a");
  EXPECT_EQ(history()[0]["charCount"], 4);
}

TEST_F(ClipboardWatcherTest, SameTrimmedTextAsTheNewestIsNotCapturedAgain) {
  copy("word");
  // With the file gone, any save by the next two ticks would bring it back and be noticed.
  std::filesystem::remove(history_file());
  copy("  word\n");
  copy("word");
  EXPECT_EQ(contents(), std::vector<std::string>{"word"});
  EXPECT_EQ(captured_events().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(history_file()));  // nothing was written
}

TEST_F(ClipboardWatcherTest, TextOfAnOlderItemMovesToTheFrontAsANewItem) {
  copy("alpha");
  app.ok("update_clipboard_category", {{"id", history()[0]["id"]}, {"category", "Mine"}});
  copy("beta");
  copy("gamma");
  const Json before = history();
  // Without this step the old and new items would share a timestamp and the createdAt check would
  // prove nothing.
  app.clock.advance(1000);
  copy(" alpha ");
  const Json after = history();
  EXPECT_EQ(contents(), (std::vector<std::string>{" alpha ", "gamma", "beta"}));
  EXPECT_NE(after[0]["id"], before[2]["id"]);
  EXPECT_EQ(after[0]["category"], "Text");  // the category set by hand is replaced
  EXPECT_EQ(after[0]["createdAt"], app.clock.now_ms());
}

TEST_F(ClipboardWatcherTest, CapturesUpTo50000Bytes) {
  // "é" is two bytes, so the limit counts bytes, not characters.
  const std::string largest = std::string(49'998, 'x') + "é";
  // 49,999 + 2 is 50,001 bytes but only 50,000 characters, so a limit on characters would let it
  // in. The largest accepted text is 49,998 + 2 = 50,000 bytes.
  const std::string too_large = std::string(49'999, 'y') + "é";
  copy(too_large);
  EXPECT_TRUE(history().empty());
  copy(largest);
  ASSERT_EQ(history().size(), 1u);
  EXPECT_EQ(history()[0]["charCount"], 49'999);
  EXPECT_EQ(history()[0]["preview"], std::string(140, 'x') + "...");
}

TEST_F(ClipboardWatcherTest, NothingToCapture) {
  copy("kept");
  const Json before = history();
  copy(std::nullopt);   // an image or files
  copy(" \n\t\u3000");  // white space only, ideographic space included
  copy("");
  app.os->set_clipboard("unreadable");
  // New text is waiting, but the read fails, so the tick must end without recording it.
  app.os->fail_clipboard("clipboard is busy", std::nullopt);
  clipboard_watch_tick(app.app->context());
  EXPECT_EQ(history(), before);
  EXPECT_EQ(captured_events().size(), 1u);
}

TEST_F(ClipboardWatcherTest, DuplicatesOfTheNewTextAreAllRemoved) {
  // A file written by hand may hold the same text more than once.
  Json items = Json::array();
  for (const char* content : {"dup", "other", " dup\n", "dup"}) {
    items.push_back({{"id", std::string("id-") + content},
                     {"content", content},
                     {"category", "Text"},
                     {"createdAt", 1},
                     {"charCount", 3},
                     {"preview", "dup"}});
  }
  write_file(history_file(), items.dump(2));
  app.restart();
  copy("other");  // the newest is "dup": "other" is new again
  // The history is now "other", "dup", " dup\n", "dup". All three older copies match once trimmed
  // and go, leaving two items.
  copy("dup ");
  EXPECT_EQ(contents(), (std::vector<std::string>{"dup ", "other"}));
}

TEST_F(ClipboardWatcherTest, ACaptureCutsALongFileTo500Items) {
  Json items = Json::array();
  for (int index = 0; index < 600; ++index) {
    const std::string content = "item " + std::to_string(index);
    items.push_back({{"id", "id-" + std::to_string(index)},
                     {"content", content},
                     {"category", "Text"},
                     {"createdAt", 600 - index},
                     {"charCount", content.size()},
                     {"preview", content}});
  }
  write_file(history_file(), items.dump(2));
  app.restart();
  EXPECT_EQ(history().size(), 600u);
  copy("item 0");  // the newest: no capture, no cut
  EXPECT_EQ(history().size(), 600u);

  copy("new");
  Json after = history();
  ASSERT_EQ(after.size(), 500u);
  EXPECT_EQ(after[0]["content"], "new");
  // The new item and id-0 to id-498 make 500; id-499 and everything older are dropped.
  EXPECT_EQ(after[499]["id"], "id-498");
  EXPECT_EQ(Json::parse(read_file(history_file())), after);

  // The old "item 10" is removed before the cut, so the count stays at 500 and id-498 survives.
  copy("item 10");  // a present item moves up: nothing more is dropped
  after = history();
  ASSERT_EQ(after.size(), 500u);
  EXPECT_EQ(after[499]["id"], "id-498");
  copy("newer");  // a full history drops its oldest
  EXPECT_EQ(history()[499]["id"], "id-497");
}

TEST_F(ClipboardWatcherTest, PoisonedLockSkipsEveryTick) {
  // The history sits behind this lock, so the checks below look at events and the file instead.
  app.app->state().clipboard.poison();
  copy("lost");
  copy("also lost");
  EXPECT_TRUE(captured_events().empty());
  EXPECT_FALSE(std::filesystem::exists(history_file()));
}

TEST_F(ClipboardWatcherTest, ASaveFailureKeepsTheCaptureInMemoryAndAnnouncesIt) {
  // A folder under the temporary file's name makes each save fail until it is removed.
  std::filesystem::create_directory(app.data_folder() / "clipboard.json.tmp");
  copy("survives");
  EXPECT_EQ(contents(), std::vector<std::string>{"survives"});
  EXPECT_EQ(captured_events().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(history_file()));

  std::filesystem::remove(app.data_folder() / "clipboard.json.tmp");
  copy("next");
  // Each save writes the whole history, so this one also brings "survives" to disk.
  EXPECT_EQ(Json::parse(read_file(history_file())), history());
  EXPECT_EQ(history().size(), 2u);
}

TEST_F(ClipboardWatcherTest, IllFormedTextIsRecordedWithReplacementCharacters) {
  // 0xC3 starts a two-byte sequence that never finishes. The tick replaces it before capturing,
  // because text that is not valid UTF-8 could not be saved as JSON.
  copy("caf\xC3");
  EXPECT_EQ(contents(), std::vector<std::string>{"caf\uFFFD"});
  EXPECT_EQ(Json::parse(read_file(history_file())), history());
}

TEST_F(ClipboardWatcherTest, CopyToClipboardIsSeenByTheNextTick) {
  copy("first");
  copy("second");
  const Json before = history();
  app.ok("copy_to_clipboard", {{"content", "second"}});
  clipboard_watch_tick(app.app->context());
  // "second" is already the newest item, so the tick records nothing.
  EXPECT_EQ(history(), before);

  app.ok("copy_to_clipboard", {{"content", "first"}});
  EXPECT_EQ(history(), before);  // the command itself leaves the history alone
  clipboard_watch_tick(app.app->context());
  EXPECT_EQ(contents(), (std::vector<std::string>{"first", "second"}));
  // "first" was at index 1; copying it again makes a new item with a new id and drops the old one.
  EXPECT_NE(history()[0]["id"], before[1]["id"]);
}

}  // namespace
}  // namespace vyn
