/*
 * Exercises the settings service against a real file in a temporary folder, and the JSON form of
 * the settings on its own. The fixture holds the folder, the event sink and the error stream, so
 * each call of its open() acts as another start of the program over the same file. Tests put text
 * in the file or change settings through the service, then compare the settings in force, the
 * bytes on disk, the emitted events and the error text. A second open() shows whether what was
 * saved is also what the next start reads.
 */
#include "services/settings_service/settings_service.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/test_support.h"

namespace vyn {
namespace {

using vyn::testing::read_file;
using vyn::testing::TempDir;
using vyn::testing::write_file;

// Keeps the events in the order they were emitted. The payload is kept as a JSON tree, so tests
// compare its values and not its text layout.
class RecordingSink final : public EventSink {
 public:
  void emit(std::string_view event, const CompactJson& payload) override {
    events.push_back({std::string(event), payload.tree()});
  }
  std::vector<std::pair<std::string, Json>> events;
};

// The copies preserve_aside made beside `file`.
std::vector<std::filesystem::path> copies_aside(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> copies;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    // The stem leaves out the extension: for "settings.json" the prefix looked for is
    // "settings.damaged-", which neither the file itself nor "settings.json.tmp" matches.
    if (entry.path().filename().string().starts_with(file.stem().string() + ".damaged-")) {
      copies.push_back(entry.path());
    }
  }
  return copies;
}

class SettingsServiceTest : public ::testing::Test {
 protected:
  SettingsService open() { return SettingsService::open(file, sink, errors); }

  TempDir folder;
  // Must stay below `folder`: members are initialised in the order they are declared, and this one
  // reads the folder.
  std::filesystem::path file = folder / "settings.json";
  RecordingSink sink;
  std::ostringstream errors;
};

TEST_F(SettingsServiceTest, AMissingFileGivesBothSwitchesOnAndIsNotWrittenUntilAChange) {
  SettingsService service = open();
  // Settings not named here have their declared defaults, so the comparison covers the reminders
  // and the session-end command too.
  EXPECT_EQ(service.settings(),
            (Settings{.history = true, .sensitive_content = true, .announce_minutes = true}));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(errors.str(), "");
  EXPECT_EQ(service.history_switches(), 0u);
}

TEST_F(SettingsServiceTest, AChangeIsSavedAnnouncedAndReadBackByTheNextStart) {
  SettingsService service = open();
  auto updated = service.update({.history = false});
  ASSERT_TRUE(updated) << updated.error().display();
  EXPECT_EQ(*updated, (Settings{.history = false, .sensitive_content = true}));
  // Comparing with the dump indented by two spaces pins the layout of the file as well as its
  // values.
  EXPECT_EQ(read_file(file), to_json(Settings{.history = false}).dump(2));
  EXPECT_FALSE(std::filesystem::exists(folder / "settings.json.tmp"));
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].first, "settings:changed");
  EXPECT_EQ(sink.events[0].second, to_json(Settings{.history = false}));
  EXPECT_EQ(service.history_switches(), 1u);

  // Nothing to change: no write, no event, the switch count stays.
  write_file(file, "{\"history\": false, \"sensitiveContent\": true}");
  // The text put in the file above has a layout that differs from a saved one, so even a write of
  // equal values would show in the bytes compared below.
  ASSERT_TRUE(service.update({.history = false, .sensitive_content = true}));
  ASSERT_TRUE(service.update({}));
  EXPECT_EQ(read_file(file), "{\"history\": false, \"sensitiveContent\": true}");
  EXPECT_EQ(sink.events.size(), 1u);

  ASSERT_TRUE(service.update({.sensitive_content = false}));
  EXPECT_EQ(service.history_switches(), 1u);  // only history switches count
  ASSERT_TRUE(service.update({.history = true}));
  EXPECT_EQ(service.history_switches(), 2u);
  ASSERT_TRUE(service.update({.announce_minutes = false}));
  EXPECT_EQ(service.history_switches(), 2u);
  // A fresh service knows only what is on disk, so this shows that the three separate changes were
  // all saved and none undid another.
  EXPECT_EQ(open().settings(),
            (Settings{.history = true, .sensitive_content = false, .announce_minutes = false}));
  EXPECT_EQ(errors.str(), "");
}

TEST_F(SettingsServiceTest, MissingKeysKeepTheirDefaultsAndUnknownKeysAreIgnored) {
  write_file(file, R"({"history": false, "theme": "dark"})");
  EXPECT_EQ(open().settings(), (Settings{.history = false, .sensitive_content = true}));
  write_file(file, R"({"sensitiveContent": false})");
  EXPECT_EQ(open().settings(), (Settings{.history = true, .sensitive_content = false}));
  // A file from before the minute announcements keeps them on.
  write_file(file, R"({"history": true, "sensitiveContent": true})");
  EXPECT_EQ(open().settings().announce_minutes, true);
  // An empty file holds nothing worth keeping.
  write_file(file, " \n");
  EXPECT_EQ(open().settings(), Settings{});
  EXPECT_EQ(errors.str(), "");
  EXPECT_TRUE(copies_aside(file).empty());
}

TEST_F(SettingsServiceTest, ADamagedFileIsKeptAsideAndTheDefaultsApply) {
  // Some of these texts fail as strict JSON, others parse and are then refused for the type or
  // value of a key. Both ways must end in the same result.
  const std::string damaged[] = {
      "{\"history\": fals",                       // cut short
      "[true, false]",                            // not an object
      "{\"history\": \"off\"}",                   // not a boolean
      "{\"history\": false, \"history\": true}",  // a key twice
      "{\"sensitiveContent\": false} trailing",   // more after the value
      "{\"announceMinutes\": 1}",                 // not a boolean
      std::string("{\"history\": \"\xff\"}"),     // not UTF-8
      "{\"reminderLeadMinutes\": 7}",             // a lead time no window offers
      "{\"sessionEndCommand\": \"say 'hi\"}",     // a quote not closed
      "{\"sessionEndCommand\": 3}",               // not a text
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    // Starts each case with an empty folder, since a copy left by the case before would be counted
    // in this one.
    std::filesystem::remove_all(folder.path());
    std::filesystem::create_directories(folder.path());
    write_file(file, text);
    errors.str("");

    SettingsService service = open();
    EXPECT_EQ(service.settings(), Settings{});
    EXPECT_TRUE(errors.str().starts_with("[SettingsService] Failed to read settings: "))
        << errors.str();
    const auto copies = copies_aside(file);
    // Has to stop the test on failure, because the next line reads the first element.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read_file(copies[0]), text);
    // The defaults replace the damage, so the next start finds nothing to copy.
    EXPECT_EQ(read_file(file), to_json(Settings{}).dump(2));
    // Empties the stream, so the check after the second start sees only what that start reported.
    errors.str("");
    EXPECT_EQ(open().settings(), Settings{});
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(copies_aside(file).size(), 1u);
  }
}

TEST_F(SettingsServiceTest, AChangeThatCannotBeSavedIsNotApplied) {
  SettingsService service = open();
  // The temporary file cannot be made where a folder stands.
  std::filesystem::create_directories(folder / "settings.json.tmp");
  auto updated = service.update({.history = false});
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error().kind(), AppError::Kind::StorageError);
  EXPECT_TRUE(updated.error().text().starts_with("Failed to write settings: "))
      << updated.error().text();
  EXPECT_EQ(service.settings(), Settings{});
  // The count must stay as well: a watcher that saw it move would conclude that recording had been
  // paused.
  EXPECT_EQ(service.history_switches(), 0u);
  EXPECT_TRUE(sink.events.empty());

  std::filesystem::remove(folder / "settings.json.tmp");
  // The same service is used again, which shows that a failed save does not keep later changes
  // from being saved.
  ASSERT_TRUE(service.update({.history = false}));
  EXPECT_EQ(open().settings().history, false);
}

TEST(SettingsJsonTest, ReadsTheObjectFormStrictlyByType) {
  EXPECT_EQ(to_json(Settings{.history = false, .sensitive_content = true}).dump(),
            R"({"history":false,"sensitiveContent":true,"announceMinutes":true,"reminders":true,)"
            R"("reminderLeadMinutes":0,"sessionEndCommand":""})");
  // An expected value equals a plain Settings only when it holds one, so a refused object fails
  // this comparison too.
  EXPECT_EQ(
      settings_from_json(Json{
          {"reminders", false}, {"reminderLeadMinutes", 15}, {"sessionEndCommand", "hook --end"}}),
      (Settings{
          .reminders = false, .reminder_lead_minutes = 15, .session_end_command = "hook --end"}));
  EXPECT_EQ(settings_from_json(Json::object()), Settings{});
  EXPECT_EQ(settings_from_json(Json{{"history", false}, {"sensitiveContent", false}}),
            (Settings{.history = false, .sensitive_content = false}));
  // A key that is present with null is a wrong type, unlike a missing key, which keeps its
  // default. In the same way 0 is not taken for false.
  EXPECT_FALSE(settings_from_json(Json{{"history", nullptr}}));
  EXPECT_FALSE(settings_from_json(Json{{"sensitiveContent", 0}}));
  EXPECT_EQ(settings_from_json(Json{{"announceMinutes", false}}),
            (Settings{.announce_minutes = false}));
  EXPECT_FALSE(settings_from_json(Json("history")));
}

}  // namespace
}  // namespace vyn
