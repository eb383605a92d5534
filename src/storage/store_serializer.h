// The store file's text and the JSON text of tasks, written straight from
// the records. Produces exactly the bytes of the JSON library's dump of the
// same records (indented by two spaces in the file, compact in answers and
// events) at a fraction of its cost, because the whole task list is saved and
// sent on every task change. Thread-safe.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/records.h"

namespace vyn {

// The whole file. Throws like the JSON dump does when a text is not valid
// UTF-8.
std::string serialize_store(const StorageData& data);

// One task as it stands in the file's "tasks" array: its lines indented for
// that place, without the separator before it. Throws like serialize_store.
std::string stored_task_text(const Task& task);

// The file as pieces to be written one after another: the "tasks" array's
// elements as given (each task's stored_task_text after ",\n    ", the first
// after "\n    " only; `data.tasks` is not read) and every other key of
// `data`, written into `tail`. The views refer to `task_pieces`' strings and
// to `tail`. Throws like serialize_store.
std::vector<std::string_view> store_file_pieces(const StorageData& data,
                                                std::span<const std::string_view> task_pieces,
                                                std::string& tail);

// The compact JSON of a task, as answers and events carry it; text that is
// not valid UTF-8 is replaced as the windows are sent it.
std::string task_json_text(const Task& task);

}  // namespace vyn
