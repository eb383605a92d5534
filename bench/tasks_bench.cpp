// What the task list and the focus timer cost: the task commands with 1,000
// tasks in the list (whole cost: lock, change, save through the store,
// events), the task list's save alone, the bare write+rename of the same
// bytes as the floor any save must pay, and one tick of the timer loop.
//
// Run: ninja -C build tasks_bench && ./build/tasks_bench
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <sstream>

#include "app/startup.h"
#include "platform/headless/headless_platform.h"
#include "services/timer_service/tick_loop.h"

namespace vyn {
namespace {

constexpr int kTasks = 1000;

// The whole application on the in-memory platform over a fresh data folder
// under the system's temporary folder, with `kTasks` tasks and no loops.
class BenchApp {
 public:
  BenchApp() : os_(clock_) {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() /
              ("vyn-bench-" + std::to_string(random()) + std::to_string(random()));
    os_.set_application_data_folder(folder_);
    std::ostringstream errors;
    auto started = Application::start(os_.platform(), errors, BackgroundLoops::Manual);
    if (!started) throw std::runtime_error(started.error().message);
    app_ = std::move(*started);
    for (int i = 0; i < kTasks; ++i) {
      Json input = {{"title", "Task number " + std::to_string(i)},
                    {"scheduledTime", "09:30"},
                    {"scheduledDate", "2026-12-14"},
                    {"duration", 1500u}};
      ids_.push_back(invoke("create_task", {{"input", input}})["id"].get<std::string>());
    }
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
  BenchApp app;
  const std::string id = app.ids()[kTasks / 2];
  const Json inputs[2] = {{{"input", {{"id", id}, {"title", "Renamed once"}}}},
                          {{"input", {{"id", id}, {"title", "Renamed twice"}}}}};
  int64_t iteration = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(app.invoke("update_task", inputs[iteration % 2]));
    forget_events_now_and_then(app, ++iteration, state);
  }
}
BENCHMARK(BM_UpdateTask)->Unit(benchmark::kMicrosecond);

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
  StoreFileSystem& files = StoreFileSystem::real();
  for (auto _ : state) {
    if (!files.write_file(temporary, bytes) || !files.rename(temporary, app.store_path())) {
      state.SkipWithError("write or rename failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_WriteRenameFloor)->Unit(benchmark::kMicrosecond);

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
