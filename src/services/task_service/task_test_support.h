// Helpers shared by the task and focus-timer tests: the events a run sent,
// the store file as JSON, and a store that refuses saves on demand.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace vyn::testing {

inline std::vector<std::string> event_names(HeadlessPlatform& os) {
  std::vector<std::string> names;
  for (const auto& event : os.events()) names.push_back(event.name);
  return names;
}

// Payloads of the events called `name`, in emission order.
inline std::vector<Json> payloads_of(HeadlessPlatform& os, const std::string& name) {
  std::vector<Json> payloads;
  for (const auto& event : os.events()) {
    if (event.name == name) payloads.push_back(event.payload);
  }
  return payloads;
}

// The store file as it is on disk.
inline Json stored(const HeadlessApp& app) {
  return Json::parse(read_file(app.data_folder() / "vyn_store.json"));
}

// Creates a task through the command and forgets the events it sent.
inline Json add_task(HeadlessApp& app, const std::string& title,
                     std::optional<uint64_t> duration = std::nullopt) {
  Json input = {{"title", title}};
  if (duration) input["duration"] = *duration;
  Json task = app.ok("create_task", {{"input", input}});
  app.os->clear_events();
  return task;
}

// While alive, every save of the store fails: its temporary file's place is
// taken by a folder, which cannot be opened for writing (not even by root).
class BlockedSaves {
 public:
  explicit BlockedSaves(const HeadlessApp& app) : path_(app.data_folder() / "vyn_store.tmp") {
    std::filesystem::remove(path_);
    std::filesystem::create_directory(path_);
  }
  ~BlockedSaves() { std::filesystem::remove(path_); }
  BlockedSaves(const BlockedSaves&) = delete;
  BlockedSaves& operator=(const BlockedSaves&) = delete;

 private:
  std::filesystem::path path_;
};

}  // namespace vyn::testing
