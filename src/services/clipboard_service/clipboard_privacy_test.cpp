// The watcher under the two settings: no reading while history is off, no
// recording of what was copied during the pause, and no trace of a secret
// while sensitive content is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "services/clipboard_service/clipboard_watcher.h"
#include "support/test_support.h"

namespace vyn {
namespace {

using namespace std::chrono_literals;
using vyn::testing::HeadlessApp;
using vyn::testing::read_file;

const std::string kPrivateKey =
    "-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA7bq98c2vZ\n-----END RSA PRIVATE KEY-----\n";
const std::string kCard = "4111 1111 1111 1111";

class ClipboardPrivacyTest : public ::testing::Test {
 protected:
  // The user copies `text` elsewhere and the watcher's next tick runs.
  bool copy(std::optional<std::string> text) {
    app.os->set_clipboard(std::move(text));
    return clipboard_watch_tick(app.app->context());
  }
  bool tick() { return clipboard_watch_tick(app.app->context()); }

  void set(const Json& input) { app.ok("update_settings", {{"input", input}}); }

  std::vector<std::string> contents() {
    std::vector<std::string> texts;
    for (const Json& item : app.ok("get_clipboard_history")) texts.push_back(item["content"]);
    return texts;
  }

  std::vector<std::string> event_names() {
    std::vector<std::string> names;
    for (const auto& event : app.os->events()) names.push_back(event.name);
    return names;
  }

  // Everything the core let out: events, answers and the history file.
  std::string everything_written() {
    std::string all;
    for (const auto& event : app.os->events()) all += event.name + event.payload.dump();
    all += app.ok("get_clipboard_history").dump();
    const auto file = app.data_folder() / "clipboard.json";
    if (std::filesystem::exists(file)) all += read_file(file);
    return all;
  }

  HeadlessApp app;
};

TEST_F(ClipboardPrivacyTest, WithHistoryOffTheClipboardIsNotReadAndTheHistoryStaysUsable) {
  copy("kept from before");
  copy("also kept");
  set({{"history", false}});
  const uint64_t reads = app.os->clipboard_reads();

  EXPECT_FALSE(copy("copied while paused"));  // the loop may rest
  EXPECT_FALSE(copy(kCard));
  EXPECT_FALSE(tick());
  EXPECT_EQ(app.os->clipboard_reads(), reads);
  EXPECT_EQ(contents(), (std::vector<std::string>{"also kept", "kept from before"}));

  // Searching, copying back and deleting still work.
  const Json found = app.ok("get_clipboard_history", {{"query", "before"}});
  ASSERT_EQ(found.size(), 1u);
  app.ok("copy_to_clipboard", {{"content", found[0]["content"]}, {"closePanel", false}});
  EXPECT_EQ(app.os->clipboard(), "kept from before");
  EXPECT_TRUE(app.ok("delete_clipboard_item", {{"id", found[0]["id"]}}));
  EXPECT_EQ(contents(), (std::vector<std::string>{"also kept"}));
  EXPECT_EQ(app.os->clipboard_reads(), reads);
}

TEST_F(ClipboardPrivacyTest, TurningHistoryBackOnDoesNotRecordWhatWasCopiedDuringThePause) {
  struct Case {
    const char* what;
    bool watcher_saw_the_pause;
    std::optional<std::string> copied_during_pause;
  };
  const Case cases[] = {
      {"a text, pause seen", true, "copied while paused"},
      {"a text, pause too short to see", false, "copied while paused"},
      {"the same text as before", true, "before the pause"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.ok("clear_clipboard_history");
    copy("before the pause");
    set({{"history", false}});
    if (c.watcher_saw_the_pause) {
      EXPECT_FALSE(tick());
    }
    app.os->set_clipboard(c.copied_during_pause);
    set({{"history", true}});

    EXPECT_TRUE(tick());
    EXPECT_TRUE(tick());
    EXPECT_EQ(contents(), (std::vector<std::string>{"before the pause"}));
    // The next copy is recorded, and so is the paused text copied again later.
    copy("after the pause");
    copy(c.copied_during_pause);
    EXPECT_EQ(contents().front(), *c.copied_during_pause);
  }
}

TEST_F(ClipboardPrivacyTest, AfterAPauseWithNoTextOnTheClipboardTheNextCopyIsRecorded) {
  copy("before the pause");
  set({{"history", false}});
  app.os->set_clipboard(std::nullopt);  // an image, say
  set({{"history", true}});
  tick();
  copy("after the pause");
  EXPECT_EQ(contents(), (std::vector<std::string>{"after the pause", "before the pause"}));
}

TEST_F(ClipboardPrivacyTest, ASecretIsNeitherRecordedNorAnnouncedButCountedOncePerCopy) {
  copy("ordinary text");
  app.os->clear_events();
  for (const std::string& secret : {kPrivateKey, kCard, std::string("password=hunter2")}) {
    copy(secret);
    tick();
    tick();
  }
  EXPECT_EQ(contents(), (std::vector<std::string>{"ordinary text"}));
  EXPECT_EQ(event_names(), (std::vector<std::string>{"clipboard:skipped", "clipboard:skipped",
                                                     "clipboard:skipped"}));
  EXPECT_EQ(app.os->events().back().payload, (Json{{"sensitive", 3}}));
  EXPECT_EQ(app.ok("get_skipped_captures"), (Json{{"sensitive", 3}}));

  const std::string written = everything_written();
  for (const std::string_view fragment : {"PRIVATE KEY", "MIIEow", "4111", "hunter2"}) {
    EXPECT_EQ(written.find(fragment), std::string::npos) << fragment;
  }

  // The same secret copied again after something else counts again.
  copy("something else");
  copy(kCard);
  EXPECT_EQ(app.ok("get_skipped_captures"), (Json{{"sensitive", 4}}));
  EXPECT_EQ(contents(), (std::vector<std::string>{"something else", "ordinary text"}));
}

TEST_F(ClipboardPrivacyTest, WithSensitiveContentOffASecretIsRecordedLikeAnyText) {
  set({{"sensitiveContent", false}});
  copy(kCard);
  EXPECT_EQ(contents(), (std::vector<std::string>{kCard}));
  EXPECT_EQ(app.ok("get_skipped_captures"), (Json{{"sensitive", 0}}));

  // Turned on with that text still the newest item: nothing new was copied.
  set({{"sensitiveContent", true}});
  tick();
  EXPECT_EQ(app.ok("get_skipped_captures"), (Json{{"sensitive", 0}}));
  EXPECT_EQ(contents(), (std::vector<std::string>{kCard}));
}

TEST_F(ClipboardPrivacyTest, SettingsThatCannotBeKnownRecordNothing) {
  app.app->state().settings.poison();
  const uint64_t reads = app.os->clipboard_reads();
  EXPECT_FALSE(copy("text"));
  EXPECT_EQ(app.os->clipboard_reads(), reads);
  EXPECT_TRUE(contents().empty());
}

TEST_F(ClipboardPrivacyTest, TheSettingsApplyFromTheFirstTickAfterARestart) {
  set({{"history", false}});
  app.restart();
  const uint64_t reads = app.os->clipboard_reads();
  EXPECT_FALSE(copy("text"));
  EXPECT_EQ(app.os->clipboard_reads(), reads);
  EXPECT_TRUE(contents().empty());
}

// The real loop: it rests while history is off (no reads at all) and the
// command that turns history back on wakes it. Waits are bounded.
TEST(ClipboardLoopTest, RestsWhileHistoryIsOffAndWakesWhenItComesBack) {
  HeadlessApp app(false);
  app.loops = BackgroundLoops::Run;
  ASSERT_TRUE(app.start());
  auto wait_for_reads_beyond = [&](uint64_t reads) {
    for (int i = 0; i < 100 && app.os->clipboard_reads() <= reads; ++i) {
      std::this_thread::sleep_for(20ms);
    }
    return app.os->clipboard_reads() > reads;
  };
  ASSERT_TRUE(wait_for_reads_beyond(0));

  app.ok("update_settings", {{"input", {{"history", false}}}});
  // A tick under way when the switch moved may still read once.
  std::this_thread::sleep_for(600ms);
  const uint64_t resting = app.os->clipboard_reads();
  std::this_thread::sleep_for(1200ms);  // more than two intervals
  EXPECT_EQ(app.os->clipboard_reads(), resting);

  app.os->set_clipboard("copied while paused");
  app.ok("update_settings", {{"input", {{"history", true}}}});
  EXPECT_TRUE(wait_for_reads_beyond(resting));
  app.os->set_clipboard("copied after");
  for (int i = 0; i < 100 && app.ok("get_clipboard_history").empty(); ++i) {
    std::this_thread::sleep_for(20ms);
  }
  const Json history = app.ok("get_clipboard_history");
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["content"], "copied after");
  app.app->stop_background_loops();
}

}  // namespace
}  // namespace vyn
