// Computers that keep their day plans in step through a simulated file
// synchroniser, for the sync tests: each is a whole application on the
// headless platform with its own data folder and clock. A delivery copies
// one computer's folder into another's sync folder as Syncthing does (each
// file written beside under Syncthing's temporary name, then renamed into
// place), tells the receiver's folder watcher and runs its sync loop once.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/sync_service/day_plan_merge.h"
#include "services/sync_service/sync_tick.h"
#include "support/test_support.h"

namespace vyn::testing {

class Computer {
 public:
  explicit Computer(uint64_t clock_start = 1'765'000'000'000) : app(/*start=*/false) {
    app.clock.set(clock_start);
    EXPECT_TRUE(app.start()) << app.errors.str();
  }

  std::string id() { return app.ok("get_sync_status")["deviceId"].get<std::string>(); }
  std::filesystem::path sync_folder() const { return app.data_folder() / "sync"; }
  std::filesystem::path own_folder() { return sync_folder() / id(); }
  std::filesystem::path log_path() { return own_folder() / "changes.jsonl"; }

  Json tasks() { return app.ok("get_tasks"); }
  Json history() { return app.ok("get_focus_history", {{"from", nullptr}, {"to", nullptr}}); }
  std::string create(const std::string& title) {
    return app.ok("create_task", {{"input", {{"title", title}}}})["id"].get<std::string>();
  }
  void update(const std::string& id, Json fields) {
    fields["id"] = id;
    app.ok("update_task", {{"input", fields}});
  }
  // A focus session of `seconds` on the task, stopped at its end.
  void focus(const std::string& id, uint64_t seconds) {
    app.ok("start_timer", {{"input", {{"taskId", id}, {"duration", seconds + 60}}}});
    app.clock.advance(seconds * 1000);
    app.ok("stop_timer");
  }
  // One round of the sync loop, as when the watcher wakes it.
  void run_loop() { sync_tick(app.app->context()); }
  // The sync warning lines written so far.
  std::vector<std::string> warnings() const {
    std::vector<std::string> lines;
    std::istringstream text(app.errors.str());
    for (std::string line; std::getline(text, line);) {
      if (line.starts_with("[vyn Sync Warning]")) lines.push_back(line);
    }
    return lines;
  }

  HeadlessApp app;
};

// Puts `bytes` at `path` as Syncthing does: a temporary file beside it,
// renamed into place. On Windows a file that is open (the program reading
// it) cannot be replaced until it is closed: the rename is tried again for
// a while, as Syncthing tries a failed one again.
inline void write_as_synchroniser(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  const auto temporary = path.parent_path() / ("~syncthing~" + path.filename().string() + ".tmp");
  write_file(temporary, bytes);
  std::error_code error;
  for (int attempt = 0; attempt < 500; ++attempt) {
    std::filesystem::rename(temporary, path, error);
    if (!error) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::filesystem::filesystem_error("cannot rename", temporary, path, error);
}

// Copies `from`'s folder into `to`'s sync folder; answers the paths written.
// With `log_bytes`, only that much of the change log arrives (a delivery cut
// short, even inside a line). `to` need not be running.
inline std::vector<std::filesystem::path> copy_folder(
    Computer& from, const Computer& to, std::optional<size_t> log_bytes = std::nullopt) {
  const std::string id = from.id();
  const std::filesystem::path target = to.sync_folder() / id;
  std::vector<std::filesystem::path> changed = {target};
  for (const auto& entry : std::filesystem::directory_iterator(from.own_folder())) {
    const std::string name = entry.path().filename().string();
    std::string bytes = read_file(entry.path());
    if (name == "changes.jsonl" && log_bytes) bytes = bytes.substr(0, *log_bytes);
    write_as_synchroniser(target / name, bytes);
    changed.push_back(target / name);
  }
  return changed;
}

// Carries `from`'s folder to `to`, tells `to`'s watcher and runs its sync
// loop.
inline void deliver(Computer& from, Computer& to, std::optional<size_t> log_bytes = std::nullopt) {
  to.app.os->change_files(copy_folder(from, to, log_bytes));
  to.run_loop();
}

// Both ways, in the order given, then the first again (what the second
// took in may have moved the first's timer).
inline void deliver_both_ways(Computer& first, Computer& second) {
  deliver(first, second);
  deliver(second, first);
  deliver(first, second);
}

// The plan every computer's files make when read whole into one merge: what
// all of them must show once everything is delivered.
inline DayPlanMerge reference_merge(const std::vector<std::filesystem::path>& device_folders) {
  DayPlanMerge plan;
  for (const auto& folder : device_folders) {
    for (const char* name : {"snapshot.jsonl", "changes.jsonl"}) {
      if (!std::filesystem::exists(folder / name)) continue;
      ChangeFileReader reader;
      for (const DayChange& change : reader.take(read_file(folder / name), name).changes) {
        plan.apply(change);
      }
    }
  }
  return plan;
}

}  // namespace vyn::testing
