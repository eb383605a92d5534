// What keeping the day plan in a sync folder costs: "update_task" with
// 1,000 tasks with the change log written and without it (interleaved, so
// both see the same machine load), merging 10,000 changes of another
// computer (one round of the sync loop: reading, parsing, merging, the list
// saved and announced), and how long commands wait while that merge runs on
// its own thread.
//
// Run: ninja -C build sync_bench && ./build/sync_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include "app/startup.h"
#include "common/files.h"
#include "common/uuid.h"
#include "platform/headless/headless_platform.h"
#include "services/sync_service/day_change.h"
#include "services/sync_service/sync_tick.h"

namespace vyn {
namespace {

constexpr int kTasks = 1000;
constexpr int kRemoteChanges = 10'000;
constexpr const char* kRemoteDevice = "desktopbbbbb2";

// The whole application on the in-memory platform over a fresh data folder
// with `tasks` tasks, no loops.
class BenchApp {
 public:
  explicit BenchApp(int tasks) : os_(clock_) {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() /
              ("vyn-sync-bench-" + std::to_string(random()) + std::to_string(random()));
    os_.set_application_data_folder(folder_);
    std::filesystem::create_directories(folder_);
    StorageData data;
    for (int i = 0; i < tasks; ++i) {
      Task task;
      task.id = new_uuid();
      task.title = "Task number " + std::to_string(i);
      task.scheduled_time = "09:30";
      task.scheduled_date = "2026-12-14";
      task.created_at = clock_.now_ms() + static_cast<uint64_t>(i);
      ids_.push_back(task.id);
      data.tasks.push_back(std::move(task));
    }
    if (!JsonStore(folder_ / "vyn_store.json").save(data)) throw std::runtime_error("no store");
    std::ostringstream errors;
    auto started = Application::start(os_.platform(), errors, BackgroundLoops::Manual);
    if (!started) throw std::runtime_error(started.error().message);
    app_ = std::move(*started);
    os_.clear_events();
  }
  ~BenchApp() {
    app_.reset();
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }

  void invoke(std::string_view command, const Json& args) {
    DispatchOutcome outcome = app_->dispatcher().dispatch(command, args);
    if (outcome.kind != DispatchOutcome::Kind::Ok) {
      throw std::runtime_error(std::string(command) + ": " + outcome.value.text());
    }
  }
  void forget_events() { os_.clear_events(); }
  std::filesystem::path sync_folder() const { return folder_ / "sync"; }
  AppContext& context() { return app_->context(); }
  HeadlessPlatform& os() { return os_; }
  const std::vector<std::string>& ids() const { return ids_; }

 private:
  ManualClock clock_;
  HeadlessPlatform os_;
  std::filesystem::path folder_;
  std::unique_ptr<Application> app_;
  std::vector<std::string> ids_;
};

double median(std::vector<double> values) {
  std::ranges::nth_element(values, values.begin() + static_cast<ptrdiff_t>(values.size() / 2));
  return values[values.size() / 2];
}

// "update_task" with the change log and without, one of each per
// iteration, on one application (the same list, the same store file, the
// same caches): the sync folder's listener is taken off the task list for
// every other command, as if it were not there.
void BM_UpdateTaskSyncOnAgainstOff(benchmark::State& state) {
  BenchApp app(kTasks);
  const std::shared_ptr<SyncService> sync = app.context().state.sync;
  const auto listen = [&](bool on) {
    auto tasks = app.context().state.tasks.lock();
    if (on) {
      (*tasks)->set_saved_listener([sync](const SharedTasks& list) { sync->tasks_saved(list); });
    } else {
      (*tasks)->set_saved_listener(nullptr);
    }
  };
  const std::string id = app.ids()[kTasks / 2];
  const Json inputs[2] = {{{"input", {{"id", id}, {"title", "Renamed once"}}}},
                          {{"input", {{"id", id}, {"title", "Renamed twice"}}}}};
  std::vector<double> on_us;
  std::vector<double> off_us;
  int64_t iteration = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    // Which goes first alternates, so neither always follows the other.
    for (const bool on : {iteration % 2 == 0, iteration % 2 != 0}) {
      state.PauseTiming();
      listen(on);
      state.ResumeTiming();
      const auto started = Clock::now();
      app.invoke("update_task", inputs[(iteration + on) % 2]);
      (on ? on_us : off_us)
          .push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
    }
    if (++iteration % 256 == 0) {
      state.PauseTiming();
      app.forget_events();
      // The sync loop's work, off the command path: the log put on disk
      // and compacted when due.
      sync_tick(app.context());
      state.ResumeTiming();
    }
  }
  state.counters["sync_on_us"] = median(on_us);
  state.counters["sync_off_us"] = median(off_us);
  state.counters["ratio"] = median(on_us) / median(off_us);
}
BENCHMARK(BM_UpdateTaskSyncOnAgainstOff)->Unit(benchmark::kMicrosecond);

// What the command path adds when sync is on: the list compared with the
// one last recorded, the change stamped and written as a line, the append.
void BM_RecordOneChange(benchmark::State& state) {
  BenchApp app(kTasks);
  auto tasks = app.context().state.tasks.lock();
  SharedTasks list = (*tasks)->shared_tasks();
  const std::shared_ptr<SyncService> sync = app.context().state.sync;
  int64_t iteration = 0;
  for (auto _ : state) {
    Task changed = *list[kTasks / 2];
    changed.title = iteration % 2 == 0 ? "Renamed once" : "Renamed twice";
    list[kTasks / 2] = std::make_shared<const Task>(std::move(changed));
    sync->tasks_saved(list);
    if (++iteration % 512 == 0) {
      state.PauseTiming();
      (void)sync->upkeep();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_RecordOneChange)->Unit(benchmark::kMicrosecond);

// Another computer's log of 10,000 changes: 1,000 tasks made, then 9,000
// edits of their fields.
std::string remote_log() {
  std::string log = header_line(ChangeFileHeader{
      kChangeFileFormat, kRemoteDevice, ChangeFileHeader::File::Changes, "0123456789abcdef"});
  std::mt19937 random(5);
  const uint64_t start = 1'765'000'100'000;
  std::vector<std::string> ids;
  for (int k = 0; k < kRemoteChanges; ++k) {
    DayChange change;
    change.stamp = ChangeStamp{{start + static_cast<uint64_t>(k), 0}, kRemoteDevice};
    if (k < 1000) {
      change.kind = DayChange::Kind::Create;
      ids.push_back(new_uuid());
      change.values = Task{ids.back(),   "Remote task " + std::to_string(k),
                           "10:00",      "2026-12-15",
                           1500,         start + k,
                           std::nullopt, TaskStatus::Pending};
      change.fields = kAllTaskFields;
    } else {
      change.kind = DayChange::Kind::Set;
      change.values.id = ids[random() % ids.size()];
      change.values.title = "Edited " + std::to_string(k);
      change.values.duration = 300 * (1 + random() % 5);
      change.fields[static_cast<size_t>(TaskField::Title)] = true;
      change.fields[static_cast<size_t>(TaskField::Duration)] = random() % 2 == 0;
    }
    change.id = change.values.id;
    log += *change_line(change);
  }
  return log;
}

// Puts the remote computer's log into the app's sync folder and tells it.
void arrive(BenchApp& app, const std::string& log) {
  const auto folder = app.sync_folder() / kRemoteDevice;
  std::filesystem::create_directories(folder);
  if (!replace_file(FileSystem::real(), folder / "changes.jsonl", log))
    throw std::runtime_error("no log");
  app.os().change_files({folder, folder / "changes.jsonl"});
}

// One round of the sync loop taking in the 10,000 changes, into an app with
// 1,000 tasks of its own: read, parse, merge, the list of 2,000 saved and
// announced.
void BM_MergeTenThousandChanges(benchmark::State& state) {
  const std::string log = remote_log();
  for (auto _ : state) {
    state.PauseTiming();
    auto app = std::make_unique<BenchApp>(kTasks);
    arrive(*app, log);
    state.ResumeTiming();
    sync_tick(app->context());
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
  state.counters["log_kb"] = static_cast<double>(log.size()) / 1024.0;
}
BENCHMARK(BM_MergeTenThousandChanges)->Unit(benchmark::kMillisecond)->Iterations(10);

// How long "update_task" waits while the sync loop merges the 10,000
// changes on its own thread, against the same commands with the loop idle:
// the longest and the median wait of each.
void BM_CommandsDuringTheMerge(benchmark::State& state) {
  const std::string log = remote_log();
  std::vector<double> during;
  std::vector<double> idle;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    state.PauseTiming();
    BenchApp app(kTasks);
    const Json inputs[2] = {{{"input", {{"id", app.ids()[10]}, {"title", "Renamed once"}}}},
                            {{"input", {{"id", app.ids()[10]}, {"title", "Renamed twice"}}}}};
    const auto time_commands = [&](std::vector<double>& into, const std::atomic<bool>& until) {
      int k = 0;
      do {
        const auto started = Clock::now();
        app.invoke("update_task", inputs[k++ % 2]);
        into.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
      } while (!until.load());
    };
    std::atomic<bool> stop_now{false};
    for (int k = 0; k < 50; ++k) {
      std::atomic<bool> once{true};
      time_commands(idle, once);
    }
    arrive(app, log);
    state.ResumeTiming();
    std::atomic<bool> merged{false};
    std::thread loop([&] {
      sync_tick(app.context());
      merged.store(true);
    });
    time_commands(during, merged);
    loop.join();
    state.PauseTiming();
    app.forget_events();
    state.ResumeTiming();
  }
  state.counters["during_max_us"] = *std::ranges::max_element(during);
  state.counters["during_median_us"] = median(during);
  state.counters["idle_max_us"] = *std::ranges::max_element(idle);
  state.counters["idle_median_us"] = median(idle);
  state.counters["commands_during"] = static_cast<double>(during.size()) / state.iterations();
}
BENCHMARK(BM_CommandsDuringTheMerge)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vyn

BENCHMARK_MAIN();
