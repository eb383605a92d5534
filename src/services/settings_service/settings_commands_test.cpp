#include "services/settings_service/settings_commands.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vyn {
namespace {

using vyn::testing::HeadlessApp;
using vyn::testing::read_file;

std::vector<Json> settings_events(HeadlessPlatform& os) {
  std::vector<Json> payloads;
  for (const auto& event : os.events()) {
    if (event.name == "settings:changed") payloads.push_back(event.payload);
  }
  return payloads;
}

// The settings as the commands answer them.
Json settings_json(bool history, bool sensitive_content, bool announce_minutes) {
  return Json{{"history", history},
              {"sensitiveContent", sensitive_content},
              {"announceMinutes", announce_minutes}};
}

TEST(SettingsCommandsTest, ReadAndChangeTheSwitchesOneOrSeveralAtATime) {
  HeadlessApp app;
  EXPECT_EQ(app.ok("get_settings"), settings_json(true, true, true));

  EXPECT_EQ(app.ok("update_settings", {{"input", {{"history", false}}}}),
            settings_json(false, true, true));
  EXPECT_EQ(
      app.ok("update_settings", {{"input", {{"sensitiveContent", false}, {"history", nullptr}}}}),
      settings_json(false, false, true));
  EXPECT_EQ(app.ok("update_settings", {{"input", Json::object()}}),
            settings_json(false, false, true));
  EXPECT_EQ(app.ok("update_settings", {{"input", {{"announceMinutes", false}}}}),
            settings_json(false, false, false));
  EXPECT_EQ(settings_events(*app.os),
            (std::vector<Json>{settings_json(false, true, true), settings_json(false, false, true),
                               settings_json(false, false, false)}));
  EXPECT_EQ(read_file(app.data_folder() / "settings.json"),
            "{\n  \"history\": false,\n  \"sensitiveContent\": false,\n  \"announceMinutes\": "
            "false\n}");

  app.restart();
  EXPECT_EQ(app.ok("get_settings"), settings_json(false, false, false));
}

TEST(SettingsCommandsTest, TheBridgeRejectsWrongArgumentsBeforeAnythingChanges) {
  HeadlessApp app;
  for (const Json& args : {Json::object(), Json{{"input", {{"history", "off"}}}},
                           Json{{"input", {{"sensitiveContent", 0}}}},
                           Json{{"input", {{"announceMinutes", "no"}}}}, Json{{"input", true}}}) {
    EXPECT_EQ(app.invoke("update_settings", args).kind, DispatchOutcome::Kind::BridgeError) << args;
  }
  EXPECT_TRUE(settings_events(*app.os).empty());
  EXPECT_FALSE(std::filesystem::exists(app.data_folder() / "settings.json"));
}

TEST(SettingsCommandsTest, AFailedSaveAnswersTheStorageErrorAndChangesNothing) {
  HeadlessApp app;
  std::filesystem::create_directories(app.data_folder() / "settings.json.tmp");
  const Json error = app.err("update_settings", {{"input", {{"history", false}}}});
  ASSERT_TRUE(error.contains("StorageError")) << error;
  EXPECT_TRUE(error["StorageError"].get<std::string>().starts_with("Failed to write settings: "));
  EXPECT_EQ(app.ok("get_settings"), settings_json(true, true, true));
  EXPECT_TRUE(settings_events(*app.os).empty());
}

TEST(SettingsCommandsTest, AnUnusableLockFailsBothCommands) {
  HeadlessApp app;
  app.app->state().settings.poison();
  const Json poisoned = {{"Internal", "Settings mutex poisoned"}};
  EXPECT_EQ(app.err("get_settings"), poisoned);
  EXPECT_EQ(app.err("update_settings", {{"input", {{"history", false}}}}), poisoned);
}

}  // namespace
}  // namespace vyn
