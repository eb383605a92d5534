#include "storage/task_list_text.h"

#include <functional>
#include <optional>
#include <unordered_map>

#include "storage/store_serializer.h"

namespace vyn {

struct TaskListText::Block {
  SharedTasks tasks;
  // Each task's lines in the file after ",\n    "; or why they cannot be
  // written.
  std::expected<std::string, std::string> file_text;
  // Each task's compact JSON after ",".
  std::string json_text;
};

namespace {

// A block usually ends at a task whose id hashes to this remainder, so about
// this many tasks share a block.
constexpr size_t kAverageBlock = 32;
// No block is longer, whatever the ids.
constexpr size_t kLongestBlock = 4 * kAverageBlock;
constexpr std::string_view kFileSeparator = ",\n    ";

bool ends_block(const Task& task) {
  return std::hash<std::string_view>{}(task.id) % kAverageBlock == kAverageBlock - 1;
}

std::shared_ptr<const TaskListText::Block> make_block(SharedTasks tasks) {
  std::string file_text;
  std::string json_text;
  file_text.reserve(tasks.size() * 272);
  json_text.reserve(tasks.size() * 224);
  std::optional<std::string> failure;
  for (const SharedTask& task : tasks) {
    json_text += ',';
    json_text += task_json_text(*task);
    if (failure) continue;
    try {
      file_text += kFileSeparator;
      file_text += stored_task_text(*task);
    } catch (const std::exception& error) {
      failure = error.what();
    }
  }
  auto block = std::make_shared<TaskListText::Block>();
  block->tasks = std::move(tasks);
  if (failure) {
    block->file_text = std::unexpected(std::move(*failure));
  } else {
    block->file_text = std::move(file_text);
  }
  block->json_text = std::move(json_text);
  return block;
}

// Whether `block` holds exactly tasks[from, from + block size).
bool holds(const TaskListText::Block& block, const SharedTasks& tasks, size_t from) {
  if (tasks.size() - from < block.tasks.size()) return false;
  for (size_t index = 0; index < block.tasks.size(); ++index) {
    if (block.tasks[index] != tasks[from + index]) return false;
  }
  return true;
}

}  // namespace

SharedTasks share_tasks(const std::vector<Task>& tasks) {
  SharedTasks shared;
  shared.reserve(tasks.size());
  for (const Task& task : tasks) shared.push_back(std::make_shared<const Task>(task));
  return shared;
}

SharedTasks reconcile_tasks(const SharedTasks& previous, const std::vector<Task>& tasks) {
  const size_t old_size = previous.size();
  const size_t new_size = tasks.size();
  // The unchanged ends of the list.
  size_t prefix = 0;
  while (prefix < old_size && prefix < new_size && *previous[prefix] == tasks[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < old_size - prefix && suffix < new_size - prefix &&
         *previous[old_size - 1 - suffix] == tasks[new_size - 1 - suffix]) {
    ++suffix;
  }
  // What lies between is matched by id.
  std::unordered_map<std::string_view, const SharedTask*> middle;
  for (size_t index = prefix; index < old_size - suffix; ++index) {
    middle.emplace(previous[index]->id, &previous[index]);
  }
  SharedTasks shared;
  shared.reserve(new_size);
  shared.insert(shared.end(), previous.begin(), previous.begin() + static_cast<ptrdiff_t>(prefix));
  for (size_t index = prefix; index < new_size - suffix; ++index) {
    const Task& task = tasks[index];
    const auto found = middle.find(std::string_view(task.id));
    if (found != middle.end() && **found->second == task) {
      shared.push_back(*found->second);
    } else {
      shared.push_back(std::make_shared<const Task>(task));
    }
  }
  shared.insert(shared.end(), previous.end() - static_cast<ptrdiff_t>(suffix), previous.end());
  return shared;
}

TaskListText::TaskListText(std::vector<std::shared_ptr<const Block>> blocks, size_t size,
                           size_t made)
    : blocks_(std::move(blocks)), size_(size), blocks_made_(made) {}

std::shared_ptr<const TaskListText> TaskListText::make(
    const SharedTasks& tasks, const std::shared_ptr<const TaskListText>& previous) {
  // Nothing changed since the previous list: it is the answer.
  if (previous != nullptr && previous->size_ == tasks.size()) {
    size_t from = 0;
    bool same = true;
    for (const auto& block : previous->blocks_) {
      if (!(same = holds(*block, tasks, from))) break;
      from += block->tasks.size();
    }
    if (same) return previous;
  }
  // The previous blocks by their first task.
  std::unordered_map<const Task*, const std::shared_ptr<const Block>*> by_first;
  if (previous != nullptr) {
    by_first.reserve(previous->blocks_.size());
    for (const auto& block : previous->blocks_) by_first.emplace(block->tasks.front().get(), &block);
  }
  std::vector<std::shared_ptr<const Block>> blocks;
  size_t made = 0;
  size_t from = 0;
  while (from < tasks.size()) {
    // A block of the previous list is taken as it is where it holds the
    // same tasks and still ends where a block would end now (at a task
    // ending blocks, at its longest, or at the end of the list), so blocks
    // do not dwindle as tasks are appended.
    if (auto found = by_first.find(tasks[from].get()); found != by_first.end()) {
      const Block& block = **found->second;
      const size_t end = from + block.tasks.size();
      if (holds(block, tasks, from) &&
          (end == tasks.size() || ends_block(*block.tasks.back()) ||
           block.tasks.size() == kLongestBlock)) {
        blocks.push_back(*found->second);
        from = end;
        continue;
      }
    }
    size_t end = from;
    while (end < tasks.size()) {
      ++end;
      if (ends_block(*tasks[end - 1]) || end - from == kLongestBlock) break;
    }
    blocks.push_back(make_block(SharedTasks(tasks.begin() + static_cast<ptrdiff_t>(from),
                                            tasks.begin() + static_cast<ptrdiff_t>(end))));
    ++made;
    from = end;
  }
  return std::make_shared<const TaskListText>(std::move(blocks), tasks.size(), made);
}

SharedTasks TaskListText::shared_tasks() const {
  SharedTasks tasks;
  tasks.reserve(size_);
  for (const auto& block : blocks_) tasks.insert(tasks.end(), block->tasks.begin(), block->tasks.end());
  return tasks;
}

std::vector<Task> TaskListText::tasks() const {
  std::vector<Task> tasks;
  tasks.reserve(size_);
  for (const auto& block : blocks_) {
    for (const SharedTask& task : block->tasks) tasks.push_back(*task);
  }
  return tasks;
}

std::expected<std::vector<std::string_view>, std::string> TaskListText::file_pieces() const {
  std::vector<std::string_view> pieces;
  pieces.reserve(blocks_.size());
  for (const auto& block : blocks_) {
    if (!block->file_text) return std::unexpected(block->file_text.error());
    pieces.push_back(*block->file_text);
  }
  // The first task follows the "[" without a comma.
  if (!pieces.empty()) pieces.front().remove_prefix(1);
  return pieces;
}

std::string TaskListText::json_text() const {
  size_t size = 2;
  for (const auto& block : blocks_) size += block->json_text.size();
  std::string text;
  text.reserve(size);
  text += '[';
  for (const auto& block : blocks_) {
    // The first task follows the "[" without a comma.
    text.append(block->json_text, &block == &blocks_.front() ? 1 : 0);
  }
  text += ']';
  return text;
}

}  // namespace vyn
