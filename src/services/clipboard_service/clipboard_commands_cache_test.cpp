// "clipboard.json" is written from each item's text kept between saves, and
// the history's answers and the capture event are written straight from the
// items. Across a table of change sequences (captures, a copy brought back to
// the top, deletes, category changes, clearing, a damaged file recovered)
// every file, answer and event must equal what the JSON library makes of
// the same items.
#include <gtest/gtest.h>

#include <functional>

#include "services/clipboard_service/clipboard_watcher.h"
#include "support/test_support.h"

namespace vyn {
namespace {

using vyn::testing::HeadlessApp;
using vyn::testing::read_file;
using vyn::testing::write_file;

// The arguments ask for one line with non-ASCII letters left as they are, so "é" is not escaped.
// Invalid UTF-8 is replaced where the library would otherwise throw.
std::string compact(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

class ClipboardCachedTextsTest : public ::testing::Test {
 protected:
  // The application is left unstarted, so a test can put a damaged file in place before calling
  // start.
  explicit ClipboardCachedTextsTest() : app(false) {}

  // The listener is added before the start, and it copies each payload's text so that the exact
  // bytes can be compared later.
  void SetUp() override {
    app.os->add_event_listener([this](const std::string& name, const CompactJson& payload) {
      events.emplace_back(name, payload.text());
    });
  }

  std::filesystem::path history_file() const { return app.data_folder() / "clipboard.json"; }

  // The watcher's tick is run by hand, so the capture has been handled when this returns.
  void copy(const std::string& text) {
    app.os->set_clipboard(text);
    clipboard_watch_tick(app.app->context());
  }

  // The id is looked up at the moment of the call, because captures and deletes shift the
  // positions.
  Json id_of(size_t index) { return app.ok("get_clipboard_history").at(index).at("id"); }

  // Each text is parsed and written again by the library; a stale or badly escaped piece shows up
  // as a difference. This runs after every step, so the trace names the first change that broke a
  // text.
  void expect_fresh(const std::string& step) {
    SCOPED_TRACE(step);
    const DispatchOutcome all = app.invoke("get_clipboard_history");
    const Json items = all.value.tree();
    EXPECT_EQ(all.value.text(), compact(items));
    // There may be no file before the first save. Once there is one, it must be indented by two
    // and hold the same items as the unfiltered answer.
    if (std::filesystem::exists(history_file())) {
      const std::string file = read_file(history_file());
      EXPECT_EQ(file, Json::parse(file).dump(2));
      EXPECT_EQ(Json::parse(file), items);
    }
    // Three queries and three categories give nine filtered answers, including the one with both
    // null. Only their form is checked, not which items match.
    for (const Json& query : {Json("LINE"), Json(" é "), Json(nullptr)}) {
      for (const Json& category : {Json("Text"), Json("Links"), Json(nullptr)}) {
        const DispatchOutcome found =
            app.invoke("get_clipboard_history", {{"query", query}, {"category", category}});
        EXPECT_EQ(found.value.text(), compact(found.value.tree())) << query << category;
      }
    }
    for (const auto& [name, text] : events) EXPECT_EQ(text, compact(Json::parse(text))) << name;
    // Clearing the list means that the next step checks only its own events.
    events.clear();
  }

  HeadlessApp app;
  std::vector<std::pair<std::string, std::string>> events;
};

// Both cases run in one application without a restart, so the second begins with the items the
// first left behind.
TEST_F(ClipboardCachedTextsTest, FilesAnswersAndEventsEqualAFreshSerialisation) {
  using Step = std::function<void()>;
  const auto copying = [this](std::string text) { return [this, text] { copy(text); }; };
  // The step captures its arguments by value and finds the id only when it runs, as the table is
  // built before the application starts. The command's result is ignored: even a refused change
  // must leave the texts equal.
  const auto on = [this](std::string command, size_t index, Json extra = Json::object()) {
    return [this, command, index, extra] {
      Json args = extra;
      args["id"] = id_of(index);
      (void)app.invoke(command, args);
    };
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
  };
  // In the first case the fourth copy repeats the first, leaving three items: "first line", the
  // quoted text, then the link. Index 1 therefore puts the category on the quoted text, and index
  // 0 deletes "first line". The other texts bring in quotes, a backslash, tabs, control characters
  // and an emoji, which JSON writers must escape or pass through correctly.
  const std::vector<Case> cases = {
      {"captures, a copy back to the top, deletes, categories",
       {copying("first line\nsecond LINE"), copying("https://example.org/é"),
        copying("  \"quoted\" \\ and\ttab  "), copying("first line\nsecond LINE"),
        on("update_clipboard_category", 1, {{"category", "Mine ✓"}}),
        on("delete_clipboard_item", 0), copying("\x01\x7f control"),
        on("update_clipboard_category", 0, {{"category", ""}})}},
      {"cleared, then filled again",
       {[this] { (void)app.invoke("clear_clipboard_history"); }, copying("after clearing"),
        copying("🎯 emoji")}},
  };
  app.start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t index = 0; index < c.steps.size(); ++index) {
      c.steps[index]();
      expect_fresh("step " + std::to_string(index));
    }
  }
}

// The file written first is cut off in the middle of an object, so it cannot be parsed.
TEST_F(ClipboardCachedTextsTest, ADamagedFileIsRecoveredAndTheNewFileIsFresh) {
  std::filesystem::create_directories(app.data_folder());
  write_file(app.data_folder() / "clipboard.json", "[{\"id\": \"broken\"");
  app.start();
  copy("captured after the damage");
  expect_fresh("first capture");
  copy("and another");
  // Index 1 is the older capture, so the change touches an item whose text was already saved once.
  app.ok("update_clipboard_category", {{"id", id_of(1)}, {"category", "Saved"}});
  expect_fresh("category change");
  app.restart();
  // Two items prove that both captures were read back and that the broken entry left none. The
  // copy that follows mixes items loaded from the file with a new one.
  EXPECT_EQ(app.ok("get_clipboard_history").size(), 2u);
  copy("after a restart");
  expect_fresh("after a restart");
}

}  // namespace
}  // namespace vyn
