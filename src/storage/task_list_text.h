// TaskListText: the task list's serialised forms, its lines in the store
// file and its compact JSON (as "get_tasks" answers and "tasks:changed"
// carries it), kept in blocks of a few dozen tasks.
//
// Tasks are shared immutable values: a changed task is a new value. A block
// holds its tasks and their texts joined, and is reused for a later list
// only where that list holds exactly the same task values (compared by
// address), so the texts are always those of the list as it is, however it
// was changed. A change writes one block again, and the file and the event
// are written from a few hundred contiguous block texts, not from one small
// text per task scattered through memory. Block ends are chosen by the
// tasks' ids, so a task added or removed in the middle disturbs only its
// own block.
//
// Immutable once made, so thread-safe; shared by the task service and the
// store.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/records.h"

namespace vyn {

using SharedTask = std::shared_ptr<const Task>;
using SharedTasks = std::vector<SharedTask>;

SharedTasks share_tasks(const std::vector<Task>& tasks);

// Shared values for `tasks`, taking those of `previous` that are equal (by
// position first, then by id), so texts already made for them are reused.
SharedTasks reconcile_tasks(const SharedTasks& previous, const std::vector<Task>& tasks);

class TaskListText {
 public:
  // The texts of `tasks`, reusing the blocks of `previous` (may be null)
  // that hold exactly the same task values; `previous` itself when it holds
  // exactly `tasks`.
  static std::shared_ptr<const TaskListText> make(
      const SharedTasks& tasks, const std::shared_ptr<const TaskListText>& previous);

  size_t size() const { return size_; }
  // The tasks, in order.
  SharedTasks shared_tasks() const;
  std::vector<Task> tasks() const;

  // The elements of the file's "tasks" array as pieces: each task's lines
  // after a separator, ready to stand between "[" and "\n  ]". Fails with
  // the JSON library's words when a task holds text that is not valid UTF-8.
  std::expected<std::vector<std::string_view>, std::string> file_pieces() const;
  // The compact JSON array of the tasks.
  std::string json_text() const;

  // How many blocks the list is kept in, and how many of them were made for
  // this list rather than taken from the previous one. For tests.
  size_t block_count() const { return blocks_.size(); }
  size_t blocks_made() const { return blocks_made_; }

  struct Block;
  TaskListText(std::vector<std::shared_ptr<const Block>> blocks, size_t size, size_t made);

 private:
  std::vector<std::shared_ptr<const Block>> blocks_;
  size_t size_ = 0;
  size_t blocks_made_ = 0;
};

}  // namespace vyn
