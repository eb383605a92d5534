#include "services/clipboard_service/clipboard_commands.h"

#include <gtest/gtest.h>

#include "services/clipboard_service/clipboard_watcher.h"
#include "support/test_support.h"

namespace vyn {
namespace {

using vyn::testing::HeadlessApp;
using vyn::testing::read_file;

class ClipboardCommandsTest : public ::testing::Test {
 protected:
  void copy(const std::string& text) {
    app.os->set_clipboard(text);
    clipboard_watch_tick(app.app->context());
  }

  // Captures, oldest first: Links, Commands, Emails, Text.
  void capture_sample() {
    for (const char* text :
         {"https://links.example", "git pull", "me@example.com", "Notes about LINKS"}) {
      copy(text);
    }
  }

  std::vector<std::string> contents(const Json& items) {
    std::vector<std::string> texts;
    for (const Json& item : items) texts.push_back(item["content"]);
    return texts;
  }

  std::filesystem::path history_file() { return app.data_folder() / "clipboard.json"; }

  HeadlessApp app;
};

TEST_F(ClipboardCommandsTest, HistoryIsFilteredByCategoryAndQuery) {
  capture_sample();
  struct Case {
    Json args;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> all = {"Notes about LINKS", "me@example.com", "git pull",
                                        "https://links.example"};
  const Case cases[] = {
      {Json::object(), all},
      {{{"query", nullptr}, {"category", nullptr}}, all},
      {{{"category", "All"}}, all},
      {{{"category", "Links"}}, {"https://links.example"}},
      {{{"category", "links"}}, {}},  // categories compare exactly
      {{{"query", "links"}}, {"Notes about LINKS", "https://links.example"}},
      {{{"query", "  LINKS\n"}}, {"Notes about LINKS", "https://links.example"}},
      {{{"query", "commands"}}, {"git pull"}},  // the category is searched too
      {{{"query", "   "}}, all},                // a blank query is no query
      {{{"query", "links"}, {"category", "Text"}}, {"Notes about LINKS"}},
      {{{"query", "about"}}, {"Notes about LINKS"}},
      {{{"query", "nowhere"}}, {}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(contents(app.ok("get_clipboard_history", test.args)), test.expected)
        << test.args.dump();
  }
}

TEST_F(ClipboardCommandsTest, QueryIsLowerCasedByTheFullMapping) {
  copy("İstanbul trip");  // lower-cases to "i̇stanbul trip"
  copy("STRASSE");
  EXPECT_EQ(contents(app.ok("get_clipboard_history", {{"query", "İSTANBUL"}})),
            std::vector<std::string>{"İstanbul trip"});
  EXPECT_EQ(contents(app.ok("get_clipboard_history", {{"query", "strasse"}})),
            std::vector<std::string>{"STRASSE"});
}

TEST_F(ClipboardCommandsTest, DeleteRemovesTheItemAndSaves) {
  capture_sample();
  const Json items = app.ok("get_clipboard_history");
  EXPECT_EQ(app.ok("delete_clipboard_item", {{"id", items[1]["id"]}}), true);
  const Json remaining = app.ok("get_clipboard_history");
  EXPECT_EQ(contents(remaining),
            (std::vector<std::string>{"Notes about LINKS", "git pull", "https://links.example"}));
  EXPECT_EQ(Json::parse(read_file(history_file())), remaining);
}

TEST_F(ClipboardCommandsTest, DeleteOfAnUnknownIdAnswersFalseWithoutWriting) {
  capture_sample();
  std::filesystem::remove(history_file());
  EXPECT_EQ(app.ok("delete_clipboard_item", {{"id", "no-such-id"}}), false);
  EXPECT_FALSE(std::filesystem::exists(history_file()));
}

TEST_F(ClipboardCommandsTest, ClearLeavesAnEmptyArray) {
  capture_sample();
  EXPECT_EQ(app.ok("clear_clipboard_history"), nullptr);
  EXPECT_EQ(app.ok("get_clipboard_history"), Json::array());
  EXPECT_EQ(read_file(history_file()), "[]");
}

TEST_F(ClipboardCommandsTest, UpdateCategoryTakesAnyTextAndSurvivesARestart) {
  capture_sample();
  const Json before = app.ok("get_clipboard_history");
  Json changed =
      app.ok("update_clipboard_category", {{"id", before[2]["id"]}, {"category", " x "}});
  Json expected = before[2];
  expected["category"] = " x ";
  EXPECT_EQ(changed, expected);

  EXPECT_EQ(app.ok("update_clipboard_category", {{"id", "unknown"}, {"category", "Text"}}),
            nullptr);
  app.restart();
  const Json after = app.ok("get_clipboard_history");
  EXPECT_EQ(after[2], expected);
  EXPECT_EQ(contents(after), contents(before));  // the item kept its place
  EXPECT_TRUE(app.os->events().empty());         // commands announce nothing
}

TEST_F(ClipboardCommandsTest, CopyWritesTheSystemClipboardAndHidesThePanel) {
  struct Case {
    Json args;
    bool panel_visible_after;
  };
  const Case cases[] = {
      {{{"content", "a"}}, false},
      {{{"content", "b"}, {"closePanel", nullptr}}, false},
      {{{"content", "c"}, {"closePanel", true}}, false},
      {{{"content", "d"}, {"closePanel", false}}, true},
  };
  for (const Case& test : cases) {
    app.ok("open_clipboard_panel");
    EXPECT_EQ(app.ok("copy_to_clipboard", test.args), nullptr);
    EXPECT_EQ(app.os->clipboard(), test.args["content"]);
    EXPECT_EQ(app.os->window("clipboard_panel")->visible, test.panel_visible_after)
        << test.args.dump();
  }
}

TEST_F(ClipboardCommandsTest, CopyFailsWhenTheClipboardCannotBeWritten) {
  app.ok("open_clipboard_panel");
  app.os->fail_clipboard(std::nullopt, "clipboard is held by another program");
  EXPECT_EQ(app.err("copy_to_clipboard", {{"content", "x"}}),
            "Failed to write to system clipboard");
  EXPECT_TRUE(app.os->window("clipboard_panel")->visible);
}

TEST_F(ClipboardCommandsTest, CopyIgnoresAPanelThatCannotBeHidden) {
  app.ok("open_clipboard_panel");
  app.os->fail("clipboard_panel", "hide", "refused");
  EXPECT_EQ(app.ok("copy_to_clipboard", {{"content", "x"}}), nullptr);
  EXPECT_EQ(app.os->clipboard(), "x");
}

TEST_F(ClipboardCommandsTest, PoisonedLockFailsEveryHistoryCommandButNotCopy) {
  capture_sample();
  const std::string file_before = read_file(history_file());
  const std::string id = app.ok("get_clipboard_history")[0]["id"];
  app.app->state().clipboard.poison();
  const std::pair<const char*, Json> calls[] = {
      {"get_clipboard_history", Json::object()},
      {"delete_clipboard_item", {{"id", id}}},
      {"clear_clipboard_history", Json::object()},
      {"update_clipboard_category", {{"id", id}, {"category", "Text"}}},
  };
  for (const auto& [command, args] : calls) {
    EXPECT_EQ(app.err(command, args), "poisoned lock: another task failed inside") << command;
  }
  EXPECT_EQ(read_file(history_file()), file_before);
  EXPECT_EQ(app.ok("copy_to_clipboard", {{"content", "still works"}}), nullptr);
}

TEST_F(ClipboardCommandsTest, SaveFailuresAnswerTheStorageErrorTextAndKeepTheChange) {
  capture_sample();
  const std::string id = app.ok("get_clipboard_history")[0]["id"];
  std::filesystem::create_directory(app.data_folder() / "clipboard.json.tmp");
  const Json error = "Storage error: Failed to write clipboard data: <os error>";
  const auto err = [&](std::string_view command, const Json& args = Json::object()) {
    return testing::elide_os_error(app.err(command, args));
  };

  EXPECT_EQ(err("update_clipboard_category", {{"id", id}, {"category", "Mine"}}), error);
  EXPECT_EQ(app.ok("get_clipboard_history")[0]["category"], "Mine");
  EXPECT_EQ(err("delete_clipboard_item", {{"id", id}}), error);
  EXPECT_EQ(app.ok("get_clipboard_history").size(), 3u);
  EXPECT_EQ(err("clear_clipboard_history"), error);
  EXPECT_EQ(app.ok("get_clipboard_history"), Json::array());

  std::filesystem::remove(app.data_folder() / "clipboard.json.tmp");
  copy("after the fault");
  EXPECT_EQ(Json::parse(read_file(history_file())), app.ok("get_clipboard_history"));
}

}  // namespace
}  // namespace vyn
