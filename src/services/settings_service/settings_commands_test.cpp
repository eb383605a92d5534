#include "services/settings_service/settings_commands.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vyn {
namespace {

using vyn::testing::HeadlessApp;
using vyn::testing::read_file;

// Keeps the order of sending, so comparing the whole list also catches a missing or an extra
// event.
std::vector<Json> settings_events(HeadlessPlatform& os) {
  std::vector<Json> payloads;
  for (const auto& event : os.events()) {
    if (event.name == "settings:changed") payloads.push_back(event.payload);
  }
  return payloads;
}

// The settings as the commands answer them, the day plan's at their defaults.
Json settings_json(bool history, bool sensitive_content, bool announce_minutes) {
  return to_json(Settings{.history = history,
                          .sensitive_content = sensitive_content,
                          .announce_minutes = announce_minutes});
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
            settings_json(false, false, false).dump(2));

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

TEST(SettingsCommandsTest, RemindersLeadTimeAndSessionEndCommandAreKeptAndChecked) {
  HeadlessApp app;
  const Json changed = app.ok("update_settings", {{"input",
                                                   {{"reminders", false},
                                                    {"reminderLeadMinutes", 10},
                                                    {"sessionEndCommand", "notify-send 'Done'"}}}});
  EXPECT_EQ(changed["reminders"], false);
  EXPECT_EQ(changed["reminderLeadMinutes"], 10);
  EXPECT_EQ(changed["sessionEndCommand"], "notify-send 'Done'");
  app.restart();
  EXPECT_EQ(app.ok("get_settings"), changed);

  // Values no window offers, refused before anything changes.
  EXPECT_EQ(app.err("update_settings", {{"input", {{"reminderLeadMinutes", 7}}}}),
            (Json{{"InvalidInput", "Reminder lead time must be 0, 5, 10 or 15 minutes"}}));
  EXPECT_EQ(app.err("update_settings", {{"input", {{"sessionEndCommand", "say \"hi"}}}}),
            (Json{{"InvalidInput",
                   "the session-end command cannot be read: the double quote at character 5 is "
                   "not closed"}}));
  EXPECT_EQ(app.err("update_settings",
                    {{"input", {{"sessionEndCommand", std::string(5000, 'a')}}}})["InvalidInput"],
            "the session-end command is longer than 4096 bytes");
  EXPECT_EQ(app.invoke("update_settings", {{"input", {{"reminderLeadMinutes", -5}}}}).kind,
            DispatchOutcome::Kind::BridgeError);
  EXPECT_EQ(app.ok("get_settings"), changed);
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
