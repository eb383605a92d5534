// The texts the task service keeps between changes (each task's form in the
// store file and in answers and events) must never differ from a fresh
// serialisation of the same state. Each case runs a sequence of changes,
// including ones made behind the service's back, and after every step
// compares the bytes of the store file, of the step's events and answer, and
// of "get_tasks" with what the JSON library makes of the same records.
#include "services/task_service/task_service.h"

#include <gtest/gtest.h>

#include <functional>

#include "services/task_service/task_test_support.h"
#include "storage/json_store.h"
#include "storage/store_serializer.h"

namespace vyn::testing {
namespace {

// The windows' form of a value: the compact dump, bad text replaced.
std::string compact(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Every event's payload text exactly as the sinks were given it.
struct EventTexts {
  explicit EventTexts(HeadlessPlatform& os) {
    os.add_event_listener([this](const std::string& name, const CompactJson& payload) {
      events.emplace_back(name, payload.text());
    });
  }
  std::vector<std::pair<std::string, std::string>> events;
};

class CachedTextsTest : public ::testing::Test {
 protected:
  std::filesystem::path store_file() const { return app.data_folder() / "vyn_store.json"; }

  Json id_of(size_t index) { return app.ok("get_tasks").at(index).at("id"); }

  // The checks made after every step.
  void expect_fresh(const std::string& step, const DispatchOutcome& outcome) {
    SCOPED_TRACE(step);
    // The file is the indented dump of what it holds, and holds the list.
    const std::string file = read_file(store_file());
    const StorageData loaded = JsonStore(store_file()).load().value();
    EXPECT_EQ(file, to_json(loaded).dump(2));
    const Json list = to_json(loaded.tasks);

    const DispatchOutcome tasks = app.invoke("get_tasks");
    EXPECT_EQ(tasks.value.text(), compact(list));
    EXPECT_EQ(outcome.value.text(), compact(outcome.value.tree()));
    for (const auto& [name, text] : texts.events) {
      EXPECT_EQ(text, compact(Json::parse(text))) << name;
      if (name == "tasks:changed") {
        EXPECT_EQ(text, compact(list));
      }
    }
    texts.events.clear();
  }

  HeadlessApp app;
  EventTexts texts{*app.os};
};

TEST_F(CachedTextsTest, FilesEventsAndAnswersEqualAFreshSerialisation) {
  using Step = std::function<DispatchOutcome()>;
  const auto create = [this](std::string title) {
    return [this, title] {
      return app.invoke("create_task", {{"input", {{"title", title}, {"scheduledDate", "d"}}}});
    };
  };
  const auto update = [this](size_t index, Json fields) {
    return [this, index, fields] {
      Json input = fields;
      input["id"] = id_of(index);
      return app.invoke("update_task", {{"input", input}});
    };
  };
  const auto on = [this](const char* command, size_t index) {
    return [this, command, index] { return app.invoke(command, {{"id", id_of(index)}}); };
  };
  // Behind the service's back: the file is replaced, then a change follows.
  const auto outside = [this](std::string text, Step then) {
    return [this, text, then] {
      write_file(store_file(), text);
      return then();
    };
  };
  const std::string reordered_by_hand =
      R"({"tasks": [{"id": "hand", "title": "written by hand", "createdAt": 1}],)"
      R"( "timerState": null})";

  struct Case {
    std::string name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"create, update each field, delete",
       {create("one"), create("two"), create("three"), update(1, {{"title", "  TWO  "}}),
        update(1, {{"scheduledTime", "10:00"}, {"duration", 0}}),
        update(0, {{"status", "completed"}}), update(0, {{"status", "pending"}}),
        on("delete_task", 1), on("delete_task", 1), on("delete_task", 0)}},
      {"complete, restore, and the timer's own saves",
       {create("a"), create("b"), on("complete_task", 1), on("restore_task", 1),
        [this] {
          return app.invoke("start_timer", {{"input", {{"taskId", id_of(0)}, {"duration", 60}}}});
        },
        [this] { return app.invoke("pause_timer"); }, on("complete_task", 0),
        on("delete_task", 0)}},
      {"text that needs escaping",
       {create("quote \" back \\ tab\t"), create("emoji 🎯 and \u2028"),
        update(0, {{"title", "line\nbreak"}}), update(1, {{"scheduledTime", "\x01"}})}},
      {"damaged file recovered, then outside edits",
       {create("kept"), create("also kept"),
        outside("{ not json", update(0, {{"title", "after damage"}})),
        outside(reordered_by_hand, create("after a hand edit")),
        outside("", on("complete_task", 2)), outside("   \n", on("delete_task", 0))}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t index = 0; index < c.steps.size(); ++index) {
      const DispatchOutcome outcome = c.steps[index]();
      ASSERT_EQ(outcome.kind, DispatchOutcome::Kind::Ok) << outcome.value.text();
      expect_fresh("step " + std::to_string(index), outcome);
    }
    // The next case starts from an empty list.
    for (const Json& task : app.ok("get_tasks")) app.ok("delete_task", {{"id", task["id"]}});
    texts.events.clear();
  }
}

}  // namespace
}  // namespace vyn::testing
