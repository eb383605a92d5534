// TaskService: the day's task list. Lives behind the task service lock in
// AppState; every method requires that lock to be held.
#pragma once

#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/event_sink.h"
#include "storage/json_store.h"
#include "storage/records.h"

namespace vyn {

class TaskService {
 public:
  TaskService(std::vector<Task> tasks, std::shared_ptr<JsonStore> store, EventSink& events,
              Clock& clock)
      : tasks_(std::move(tasks)), store_(std::move(store)), events_(events), clock_(clock) {}

  const std::vector<Task>& tasks() const { return tasks_; }

 private:
  std::vector<Task> tasks_;
  std::shared_ptr<JsonStore> store_;
  EventSink& events_;
  Clock& clock_;
};

}  // namespace vyn
