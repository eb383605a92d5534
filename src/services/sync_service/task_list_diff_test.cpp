/*
 * Checks diff_task_lists with a table of edits to one three-task list. Each case holds the list
 * after an edit; described turns the resulting deltas into short lines, which are compared in
 * order with the expected ones. A last check starts from an empty list, so that all its tasks come
 * out as created.
 */
#include "services/sync_service/task_list_diff.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

Task task(const std::string& id, const std::string& title) {
  return Task{id, title, std::nullopt, std::nullopt, 1500, 1, std::nullopt, TaskStatus::Pending};
}

// Gives one line per delta, such as "set b title". Field names follow only a Set; for Create and
// Delete the line ends at the id.
std::vector<std::string> described(const std::vector<TaskDelta>& deltas) {
  std::vector<std::string> list;
  for (const TaskDelta& delta : deltas) {
    std::string text = delta.kind == DayChange::Kind::Create   ? "create "
                       : delta.kind == DayChange::Kind::Delete ? "delete "
                                                               : "set ";
    text += delta.values.id;
    if (delta.kind == DayChange::Kind::Set) {
      for (size_t k = 0; k < kTaskFieldCount; ++k) {
        if (delta.fields[k]) text += " " + std::string(field_name(static_cast<TaskField>(k)));
      }
    }
    list.push_back(text);
  }
  return list;
}

TEST(TaskListDiffTest, NamesWhatChangedFieldByField) {
  const SharedTasks before = share_tasks({task("a", "One"), task("b", "Two"), task("c", "Three")});
  // Copying the list copies pointers, so the tasks at other positions stay shared with `before`.
  // The edited one becomes a new value, because shared tasks are const.
  const auto with = [&](size_t index, const std::function<void(Task&)>& edit) {
    SharedTasks after = before;
    Task changed = *after[index];
    edit(changed);
    after[index] = std::make_shared<const Task>(changed);
    return after;
  };
  struct Case {
    std::string name;
    SharedTasks after;
    std::vector<std::string> expected;
  };
  SharedTasks appended = before;
  appended.push_back(std::make_shared<const Task>(task("d", "Four")));
  SharedTasks without_first(before.begin() + 1, before.end());
  SharedTasks reordered = {before[2], before[0], before[1]};
  // The same contents in separate values: no pointer matches, so only comparing the fields can
  // show that nothing changed.
  SharedTasks equal_copies = share_tasks({task("a", "One"), task("b", "Two"), task("c", "Three")});
  SharedTasks repeated = before;
  // The first "a" counts, so the differing title here must give neither a set nor a create.
  repeated.push_back(std::make_shared<const Task>(task("a", "A second a")));
  const Case cases[] = {
      {"nothing", before, {}},
      {"one field", with(1, [](Task& t) { t.title = "Two!"; }), {"set b title"}},
      {"several fields",
       with(2,
            [](Task& t) {
              // Assigned first but expected second: described walks the fields by index, not in
              // the order of the edits.
              t.status = TaskStatus::Completed;
              t.completed_at = 5;
            }),
       {"set c completedAt status"}},
      {"a new value, equal to the old", with(0, [](Task&) {}), {}},
      {"one added at the end", appended, {"create d"}},
      {"one removed", without_first, {"delete a"}},
      {"moved, not changed", reordered, {}},
      {"equal tasks in new values", equal_copies, {}},
      {"a repeated id counts once", repeated, {}},
      {"everything gone", {}, {"delete a", "delete b", "delete c"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(described(diff_task_lists(before, c.after)), c.expected) << c.name;
  }
  EXPECT_EQ(described(diff_task_lists({}, before)),
            (std::vector<std::string>{"create a", "create b", "create c"}));
}

}  // namespace
}  // namespace vyn
