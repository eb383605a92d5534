// The task list's texts are kept in blocks between changes: after any
// change they equal a fresh serialisation of the list, and only the blocks
// around the change are made again.
#include "storage/task_list_text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "storage/store_serializer.h"

namespace vyn {
namespace {

std::string compact(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The list's texts are kept in blocks: after any change they equal a fresh
// serialisation, and only the blocks around the change are made again.
TEST(TaskListTextTest, BlocksAreRemadeOnlyAroundAChange) {
  std::vector<Task> values;
  for (int index = 0; index < 300; ++index) {
    Task task;
    task.id = "id-" + std::to_string(index);
    task.title = "task " + std::to_string(index);
    task.created_at = static_cast<uint64_t>(index);
    values.push_back(task);
  }
  SharedTasks tasks = share_tasks(values);
  std::shared_ptr<const TaskListText> text;
  const auto expect_fresh = [&](const std::string& step, size_t most_made) {
    const auto next = TaskListText::make(tasks, text);
    // An unchanged list is the previous one, blocks and all.
    const bool same = next == text;
    text = next;
    std::vector<Task> now;
    for (const SharedTask& task : tasks) now.push_back(*task);
    EXPECT_EQ(text->tasks(), now) << step;
    EXPECT_EQ(text->json_text(), compact(to_json(now))) << step;
    StorageData data;
    data.tasks = now;
    std::string tail;
    const auto pieces = store_file_pieces(data, text->file_pieces().value(), tail);
    std::string file;
    for (std::string_view piece : pieces) file += piece;
    EXPECT_EQ(file, to_json(data).dump(2)) << step;
    if (!same) EXPECT_LE(text->blocks_made(), most_made) << step;
  };
  const auto changed = [](const SharedTask& task, const std::string& title) {
    Task copy = *task;
    copy.title = title;
    return std::make_shared<const Task>(copy);
  };
  expect_fresh("first", 300);
  EXPECT_GT(text->block_count(), 3u);
  const auto before = text;
  expect_fresh("unchanged", 0);
  EXPECT_EQ(text, before);
  tasks[150] = changed(tasks[150], "changed \"quoted\"");
  expect_fresh("one changed", 1);
  tasks.erase(tasks.begin() + 40);
  expect_fresh("one removed", 2);
  tasks.push_back(changed(tasks[3], "appended"));
  expect_fresh("one appended", 1);
  tasks.insert(tasks.begin(), changed(tasks[9], "first now"));
  expect_fresh("one put first", 1);
  std::rotate(tasks.begin(), tasks.begin() + 100, tasks.end());
  expect_fresh("reordered", 4);
  tasks.resize(1);
  expect_fresh("all but one removed", 1);
  tasks.clear();
  expect_fresh("emptied", 0);
  EXPECT_EQ(text->json_text(), "[]");
}

// A writer of the store other than the task list changes the tasks as
// values; those it left alone keep the shared values their texts were made
// for.
TEST(TaskListTextTest, UnchangedTasksKeepTheirSharedValues) {
  std::vector<Task> values(20);
  for (size_t index = 0; index < values.size(); ++index) values[index].id = std::to_string(index);
  const SharedTasks before = share_tasks(values);
  values[4].title = "changed";
  values.erase(values.begin() + 10);
  std::rotate(values.begin() + 12, values.begin() + 15, values.end());
  const SharedTasks after = reconcile_tasks(before, values);
  ASSERT_EQ(after.size(), values.size());
  size_t new_values = 0;
  for (size_t index = 0; index < values.size(); ++index) {
    EXPECT_EQ(*after[index], values[index]) << index;
    if (std::ranges::find(before, after[index]) == before.end()) ++new_values;
  }
  EXPECT_EQ(new_values, 1u);
}

// A title that is not valid UTF-8 cannot go to the file (the dump refuses
// it, in its own words), while answers and events carry it replaced.
TEST(TaskListTextTest, InvalidTextFailsTheFileButIsReplacedInTheJson) {
  std::vector<Task> values(3);
  for (size_t index = 0; index < values.size(); ++index) values[index].id = std::to_string(index);
  values[1].title = "cut short \xC3";
  const auto text = TaskListText::make(share_tasks(values), nullptr);
  const auto pieces = text->file_pieces();
  ASSERT_FALSE(pieces);
  std::string dump_error;
  try {
    (void)to_json(values).dump(2);
  } catch (const std::exception& error) {
    dump_error = error.what();
  }
  EXPECT_EQ(pieces.error(), dump_error);
  EXPECT_EQ(text->json_text(), compact(to_json(values)));
}

}  // namespace
}  // namespace vyn
