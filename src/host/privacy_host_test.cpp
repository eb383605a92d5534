// The two privacy settings through the browser host: the real `vyn --serve`,
// its own clipboard loop and the simulated desktop clipboard, watched over
// `/events`, with the files it leaves in its data folder.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "services/settings_service/settings_service.h"
#include "support/serving_child.h"
#include "support/test_support.h"

namespace vyn::host {
namespace {

using namespace std::chrono_literals;
using testing::EventStream;
using testing::ServingChild;
using vyn::testing::read_file;
using vyn::testing::TempDir;
using vyn::testing::write_file;

const std::string kPrivateKey =
    "-----BEGIN OPENSSH PRIVATE KEY-----\n"
    "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW\n"
    "-----END OPENSSH PRIVATE KEY-----\n";
const std::string kCard = "5555 5555 5555 4444";

class PrivacyThroughHost : public ::testing::Test {
 protected:
  void SetUp() override { start(); }

  void start() {
    child = std::make_unique<ServingChild>(data_home.path());
    ASSERT_NE(child->port(), 0) << child->standard_error();
  }
  // Another process over the same data folder.
  void restart() {
    child.reset();
    start();
  }

  std::filesystem::path data_folder() const { return data_home.path() / "com.vyn.productivity"; }

  Json ok(const std::string& command, const Json& args = Json::object()) {
    const Json reply = child->invoke(command, args).json();
    EXPECT_TRUE(reply.contains("ok")) << command << " answered " << reply;
    return reply.value("ok", Json());
  }

  void copy(const std::string& text) {
    ASSERT_EQ(child->post("/shell/clipboard", Json{{"text", text}}.dump()).status, 200);
  }

  uint64_t clipboard_reads() { return child->get("/shell").json()["clipboardReads"]; }

  // Waits (bounded) until the history's newest item holds `text`.
  bool wait_until_newest(const std::string& text) {
    for (int i = 0; i < 150; ++i) {
      const Json items = ok("get_clipboard_history");
      if (!items.empty() && items[0]["content"] == text) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // Waits (bounded) until the loop has read the clipboard `count` more times.
  bool wait_for_reads(uint64_t count) {
    const uint64_t start = clipboard_reads();
    for (int i = 0; i < 150 && clipboard_reads() < start + count; ++i) {
      std::this_thread::sleep_for(20ms);
    }
    return clipboard_reads() >= start + count;
  }

  TempDir data_home;
  std::unique_ptr<ServingChild> child;
};

TEST_F(PrivacyThroughHost, WithHistoryOffNothingIsReadOrCapturedAndTurningItOnSkipsThePause) {
  copy("before the pause");
  ASSERT_TRUE(wait_until_newest("before the pause"));

  EXPECT_EQ(ok("update_settings", {{"input", {{"history", false}}}}),
            to_json(Settings{.history = false, .sensitive_content = true}));
  std::this_thread::sleep_for(600ms);  // a tick under way may finish its read
  const uint64_t resting = clipboard_reads();
  copy("copied while paused");
  std::this_thread::sleep_for(1200ms);  // more than two of the loop's intervals
  EXPECT_EQ(clipboard_reads(), resting);
  EXPECT_EQ(ok("get_clipboard_history").size(), 1u);

  ok("update_settings", {{"input", {{"history", true}}}});
  ASSERT_TRUE(wait_for_reads(2));
  const Json items = ok("get_clipboard_history");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["content"], "before the pause");

  copy("after the pause");
  EXPECT_TRUE(wait_until_newest("after the pause"));
}

TEST_F(PrivacyThroughHost, ACopiedSecretNeverReachesTheFileAnEventOrTheHistory) {
  EventStream stream(child->port(), "/events", child->auth());
  ASSERT_TRUE(stream.subscribed());

  for (const std::string& secret : {kPrivateKey, kCard}) {
    copy(secret);
    ASSERT_TRUE(stream.wait_for("event: clipboard:skipped"));
    ASSERT_TRUE(wait_for_reads(2));
  }
  copy("an ordinary line");
  ASSERT_TRUE(stream.wait_for("event: clipboard:captured"));
  EXPECT_TRUE(wait_until_newest("an ordinary line"));

  const std::string events = stream.received(300ms);
  const std::string history = child->invoke("get_clipboard_history").body;
  const std::string file = read_file(data_folder() / "clipboard.json");
  for (const std::string_view fragment : {"PRIVATE KEY", "b3BlbnNzaC1r", "5555", "4444"}) {
    EXPECT_EQ(events.find(fragment), std::string::npos) << fragment;
    EXPECT_EQ(history.find(fragment), std::string::npos) << fragment;
    EXPECT_EQ(file.find(fragment), std::string::npos) << fragment;
  }
  EXPECT_NE(events.find("event: clipboard:skipped\ndata: {\"sensitive\":2}"), std::string::npos)
      << events;
  EXPECT_EQ(ok("get_skipped_captures"), (Json{{"sensitive", 2}}));

  // With the switch off the same card is recorded like any text.
  ok("update_settings", {{"input", {{"sensitiveContent", false}}}});
  copy(kCard);
  EXPECT_TRUE(wait_until_newest(kCard));
}

TEST_F(PrivacyThroughHost, BothSettingsSurviveARestart) {
  ok("update_settings", {{"input", {{"history", false}, {"sensitiveContent", false}}}});
  restart();
  EXPECT_EQ(ok("get_settings"), to_json(Settings{.history = false, .sensitive_content = false}));
  // Paused from the start: the loop does not read at all.
  copy("copied while paused");
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(clipboard_reads(), 0u);
  EXPECT_TRUE(ok("get_clipboard_history").empty());
}

TEST_F(PrivacyThroughHost, ADamagedSettingsFileIsKeptAsideAndTheDefaultsApply) {
  child.reset();
  std::filesystem::create_directories(data_folder());
  write_file(data_folder() / "settings.json", "{\"history\": off}");
  start();

  EXPECT_EQ(ok("get_settings"), to_json(Settings{.history = true, .sensitive_content = true}));
  std::vector<std::string> aside;
  for (const auto& entry : std::filesystem::directory_iterator(data_folder())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("settings.damaged-")) aside.push_back(read_file(entry.path()));
  }
  EXPECT_EQ(aside, (std::vector<std::string>{"{\"history\": off}"}));
  EXPECT_NE(child->standard_error().find("[SettingsService] Failed to read settings: "),
            std::string::npos)
      << child->standard_error();
  copy("recorded by default");
  EXPECT_TRUE(wait_until_newest("recorded by default"));
}

}  // namespace
}  // namespace vyn::host
