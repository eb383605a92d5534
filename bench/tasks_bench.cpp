// What the task list and the focus timer cost: the task commands with 1,000
// tasks in the list (whole cost: lock, change, save through the store,
// events), the task list's save alone, the bare write+rename of the same
// bytes as the floor any save must pay, and one tick of the timer loop.
//
// Run: ninja -C build tasks_bench && ./build/tasks_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>

#include "app/startup.h"
#include "common/files.h"
#include "common/uuid.h"
#include "platform/headless/headless_platform.h"
#include "services/timer_service/tick_loop.h"

namespace vyn {
namespace {

constexpr int kTasks = 1000;

// The whole application on the in-memory platform over a fresh data folder
// under the system's temporary folder, with `tasks` tasks and no loops.
class BenchApp {
 public:
  explicit BenchApp(int tasks = kTasks) : os_(clock_) {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() /
              ("vyn-bench-" + std::to_string(random()) + std::to_string(random()));
    os_.set_application_data_folder(folder_);
    // The list is written as "create_task" would have left it, then loaded
    // by start-up as after a restart.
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
    data.last_saved = clock_.now_ms();
    if (!JsonStore(store_path()).save(data)) throw std::runtime_error("cannot write the store");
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

  Json invoke(std::string_view command, const Json& args = Json::object()) {
    DispatchOutcome outcome = app_->dispatcher().dispatch(command, args);
    if (outcome.kind != DispatchOutcome::Kind::Ok) {
      throw std::runtime_error(std::string(command) + ": " + outcome.value.text());
    }
    return outcome.value.tree();
  }

  // The recorded events would grow without bound over millions of runs.
  void forget_events() { os_.clear_events(); }

  AppContext& context() { return app_->context(); }
  AppState& state() { return app_->state(); }
  ManualClock& clock() { return clock_; }
  const std::vector<std::string>& ids() const { return ids_; }
  std::filesystem::path store_path() const { return folder_ / "vyn_store.json"; }

 private:
  ManualClock clock_;
  HeadlessPlatform os_;
  std::filesystem::path folder_;
  std::unique_ptr<Application> app_;
  std::vector<std::string> ids_;
};

void forget_events_now_and_then(BenchApp& app, int64_t iteration, benchmark::State& state) {
  if (iteration % 256 != 0) return;
  state.PauseTiming();
  app.forget_events();
  state.ResumeTiming();
}

void BM_CreateTask(benchmark::State& state) {
  BenchApp app;
  const Json input = {{"input", {{"title", "  A new task  "}, {"scheduledTime", "10:00"}}}};
  int64_t iteration = 0;
  for (auto _ : state) {
    const Json task = app.invoke("create_task", input);
    // The list stays at 1,000 tasks: the extra one goes outside the timing.
    state.PauseTiming();
    app.invoke("delete_task", {{"id", task["id"]}});
    app.forget_events();
    state.ResumeTiming();
    ++iteration;
  }
}
BENCHMARK(BM_CreateTask)->Unit(benchmark::kMicrosecond);

void BM_UpdateTask(benchmark::State& state) {
  BenchApp app(static_cast<int>(state.range(0)));
  const std::string id = app.ids()[app.ids().size() / 2];
  const Json inputs[2] = {{{"input", {{"id", id}, {"title", "Renamed once"}}}},
                          {{"input", {{"id", id}, {"title", "Renamed twice"}}}}};
  int64_t iteration = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(app.invoke("update_task", inputs[iteration % 2]));
    forget_events_now_and_then(app, ++iteration, state);
  }
}
BENCHMARK(BM_UpdateTask)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The task list's save alone: the store's cycle (the unchanged file is known
// from its last save, so it is not read again), serialising, write, rename.
void BM_PersistTaskList(benchmark::State& state) {
  BenchApp app;
  auto tasks = app.state().tasks.lock();
  for (auto _ : state) {
    auto saved = (*tasks)->persist();
    if (!saved) state.SkipWithError(saved.error().describe().c_str());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(app.store_path())));
}
BENCHMARK(BM_PersistTaskList)->Unit(benchmark::kMicrosecond);

// Serialising the record with 1,000 tasks, without touching the disk.
void BM_SerializeTaskList(benchmark::State& state) {
  BenchApp app;
  auto loaded = JsonStore(app.store_path()).load();
  for (auto _ : state) benchmark::DoNotOptimize(JsonStore::serialize(*loaded));
}
BENCHMARK(BM_SerializeTaskList)->Unit(benchmark::kMicrosecond);

// The floor: the same bytes written to the temporary file and renamed over
// the store file, with nothing else.
void BM_WriteRenameFloor(benchmark::State& state) {
  BenchApp app;
  const std::string bytes = JsonStore::serialize(*JsonStore(app.store_path()).load());
  const std::filesystem::path temporary = JsonStore(app.store_path()).temporary_path();
  for (auto _ : state) {
    if (!replace_file(FileSystem::real(), app.store_path(), bytes, temporary)) {
      state.SkipWithError("write or rename failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_WriteRenameFloor)->Unit(benchmark::kMicrosecond);

// "update_task" against the floor in the same run, interleaved: each
// iteration times one command (lock, change, save, both events recorded by
// the headless platform, the answer) and one write + rename of the store
// file's bytes as they are, so both see the same machine load. The counters
// are the medians in microseconds and their ratio, the figure the target is
// set on.
void BM_UpdateTaskAgainstFloor(benchmark::State& state) {
  BenchApp app(static_cast<int>(state.range(0)));
  const std::string id = app.ids()[app.ids().size() / 2];
  const Json inputs[2] = {{{"input", {{"id", id}, {"title", "Renamed once"}}}},
                          {{"input", {{"id", id}, {"title", "Renamed twice"}}}}};
  const std::filesystem::path temporary = JsonStore(app.store_path()).temporary_path();
  const std::filesystem::path copy = app.store_path().string() + ".floor";
  std::vector<double> command_us;
  std::vector<double> floor_us;
  int64_t iteration = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto started = Clock::now();
    benchmark::DoNotOptimize(app.invoke("update_task", inputs[iteration % 2]));
    const auto updated = Clock::now();
    state.PauseTiming();
    const std::string bytes = *read_whole_file(app.store_path());
    app.forget_events();
    state.ResumeTiming();
    const auto floor_started = Clock::now();
    if (!replace_file(FileSystem::real(), copy, bytes, temporary))
      state.SkipWithError("write or rename failed");
    const auto floor_done = Clock::now();
    command_us.push_back(std::chrono::duration<double, std::micro>(updated - started).count());
    floor_us.push_back(
        std::chrono::duration<double, std::micro>(floor_done - floor_started).count());
    ++iteration;
  }
  const auto median = [](std::vector<double> values) {
    std::ranges::nth_element(values, values.begin() + static_cast<ptrdiff_t>(values.size() / 2));
    return values[values.size() / 2];
  };
  const double command = median(command_us);
  const double floor = median(floor_us);
  state.counters["command_us"] = command;
  state.counters["floor_us"] = floor;
  state.counters["ratio"] = command / floor;
  state.counters["file_kb"] =
      static_cast<double>(std::filesystem::file_size(app.store_path())) / 1024.0;
}
BENCHMARK(BM_UpdateTaskAgainstFloor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TickIdle(benchmark::State& state) {
  BenchApp app;
  for (auto _ : state) timer_tick(app.context());
}
BENCHMARK(BM_TickIdle);

// A running session far from its end: one clock read, one state copy, one
// "timer:tick" event (the headless platform records it).
void BM_TickRunning(benchmark::State& state) {
  BenchApp app;
  app.invoke("start_timer", {{"input", {{"taskId", app.ids()[0]}, {"duration", 86400u}}}});
  int64_t iteration = 0;
  for (auto _ : state) {
    timer_tick(app.context());
    forget_events_now_and_then(app, ++iteration, state);
  }
}
BENCHMARK(BM_TickRunning);

}  // namespace
}  // namespace vyn

BENCHMARK_MAIN();
