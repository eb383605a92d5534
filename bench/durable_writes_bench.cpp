// What making every change durable costs: a task change ("update_task" with
// 1,000 tasks), a note's autosave ("update_note" of a 4 KB note among 1,000)
// and a clipboard capture (into a full history of 500 items of 1 KB and of
// 10 KB), each made in the same run by two apps over copies of the same
// data: one as it is (the temporary file synced before its rename, the
// folder after it), one whose syncs are dropped (as it wrote before). Next to
// them, the floor measured the same two ways: the bytes the change wrote,
// written to a temporary file and renamed over a copy, with the syncs (write
// + fdatasync + rename + fsync of the folder) and without. All four are
// timed once per iteration, interleaved, so they meet the same machine; the
// counters are medians in milliseconds. Reported in bench/README.md.
//
// Run: ninja -C build durable_writes_bench && ./build/durable_writes_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "common/files.h"
#include "common/uuid.h"
#include "models/clipboard/category.h"
#include "models/clipboard/preview.h"
#include "platform/headless/headless_platform.h"
#include "services/clipboard_service/clipboard_watcher.h"
#include "support/without_syncs_file_system.h"
#include "text/unicode_text.h"

namespace vyn {
namespace {

using Clock = std::chrono::steady_clock;

// About `bytes` of lines of lower-case words, different for every `seed`.
std::string filler_text(uint32_t seed, size_t bytes) {
  std::mt19937 random(seed);
  std::string text;
  text.reserve(bytes + 16);
  while (text.size() < bytes) {
    const size_t length = 2 + random() % 9;
    for (size_t index = 0; index < length; ++index) text += static_cast<char>('a' + random() % 26);
    text += (random() % 12 == 0) ? '\n' : ' ';
  }
  text.resize(bytes);
  return text;
}

// The data a change meets, written straight into `folder` (through the
// commands it would be rewritten once per item).
void write_tasks(const std::filesystem::path& folder) {
  StorageData data;
  for (int index = 0; index < 1000; ++index) {
    Task task;
    task.id = "task-" + std::to_string(index);
    task.title = "Task number " + std::to_string(index);
    task.scheduled_time = "09:30";
    task.scheduled_date = "2026-12-14";
    task.created_at = 1'765'000'000'000 + static_cast<uint64_t>(index);
    data.tasks.push_back(std::move(task));
  }
  if (!JsonStore(folder / "vyn_store.json").save(data)) std::exit(1);
}

void write_notes(const std::filesystem::path& folder) {
  const auto notes = folder / "notes";
  std::filesystem::create_directories(notes);
  Json entries = Json::array();
  for (int index = 0; index < 1000; ++index) {
    const std::string file_name = "note" + std::to_string(index) + ".md";
    const std::string text = filler_text(static_cast<uint32_t>(index), 4000);
    std::ofstream(notes / file_name, std::ios::binary) << text;
    entries.push_back({{"id", "id-" + std::to_string(index)},
                       {"title", "Note " + std::to_string(index)},
                       {"fileName", file_name},
                       {"createdAt", 1'765'000'000'000 + index},
                       {"updatedAt", 1'765'000'000'000 + index},
                       {"size", text.size()}});
  }
  std::ofstream(notes / "index.json", std::ios::binary) << Json{{"notes", entries}}.dump(2);
}

void write_history(const std::filesystem::path& folder, size_t item_bytes) {
  Json history = Json::array();
  for (size_t index = 0; index < 500; ++index) {
    const std::string content = filler_text(static_cast<uint32_t>(index), item_bytes);
    history.push_back({{"id", new_uuid()},
                       {"content", content},
                       {"category", categorize_text(content)},
                       {"createdAt", 1'765'000'000'000 - static_cast<int64_t>(index)},
                       {"charCount", text::code_point_count(content)},
                       {"preview", make_preview(content)}});
  }
  std::ofstream(folder / "clipboard.json", std::ios::binary) << history.dump(2);
}

// The whole app on the headless platform over `data_folder`, every change
// to its files going through `files`.
class App {
 public:
  App(const std::filesystem::path& data_folder, FileSystem& files) : os_(clock_, files) {
    os_.set_application_data_folder(data_folder);
    auto started = Application::start(os_.platform(), errors_, BackgroundLoops::Manual);
    if (!started) {
      std::cerr << "start-up failed: " << errors_.str() << "\n";
      std::exit(1);
    }
    app_ = std::move(*started);
  }
  ~App() { app_.reset(); }

  void invoke(std::string_view command, const Json& args) {
    if (app_->dispatcher().dispatch(command, args).kind != DispatchOutcome::Kind::Ok) {
      std::cerr << command << " failed\n";
      std::exit(1);
    }
  }
  void capture(const std::string& text) {
    os_.set_clipboard(text);
    (void)clipboard_watch_tick(app_->context());
  }
  void forget_events() { os_.clear_events(); }

 private:
  ManualClock clock_;
  HeadlessPlatform os_;
  std::ostringstream errors_;
  std::unique_ptr<Application> app_;
};

// Two copies of the same data, one app over each: synced and not.
class Pair {
 public:
  explicit Pair(const std::function<void(const std::filesystem::path&)>& prepare)
      : without_syncs_(FileSystem::real()) {
    char pattern[] = "/tmp/vyn-durable-bench-XXXXXX";
    home_ = mkdtemp(pattern);
    for (const char* name : {"synced", "unsynced"}) {
      std::filesystem::create_directories(home_ / name);
      prepare(home_ / name);
    }
    synced_ = std::make_unique<App>(home_ / "synced", FileSystem::real());
    unsynced_ = std::make_unique<App>(home_ / "unsynced", without_syncs_);
    std::filesystem::create_directories(home_ / "floor");
  }
  ~Pair() {
    synced_.reset();
    unsynced_.reset();
    std::filesystem::remove_all(home_);
  }

  // Runs `change` on each app, then writes `written` (the files the change
  // wrote, in the synced app's folder) to copies of their own, with syncs
  // and without, timing each of the four.
  void measure(const std::function<void(App&)>& change,
               const std::vector<std::filesystem::path>& written) {
    const auto timed = [](const std::function<void()>& work) {
      const auto started = Clock::now();
      work();
      return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    };
    synced_ms_.push_back(timed([&] { change(*synced_); }));
    unsynced_ms_.push_back(timed([&] { change(*unsynced_); }));
    synced_->forget_events();
    unsynced_->forget_events();
    std::vector<std::string> bytes;
    for (const auto& path : written) bytes.push_back(*read_whole_file(home_ / "synced" / path));
    file_bytes_ = 0;
    for (const std::string& file : bytes) file_bytes_ += file.size();
    const auto floor = [&](FileSystem& files) {
      for (size_t index = 0; index < bytes.size(); ++index) {
        const auto copy = home_ / "floor" / ("copy-" + std::to_string(index));
        if (!replace_file(files, copy, bytes[index])) std::exit(1);
      }
    };
    floor_synced_ms_.push_back(timed([&] { floor(FileSystem::real()); }));
    floor_unsynced_ms_.push_back(timed([&] { floor(without_syncs_); }));
  }

  void report(benchmark::State& state) const {
    const auto median = [](std::vector<double> values) {
      std::ranges::nth_element(values, values.begin() + static_cast<ptrdiff_t>(values.size() / 2));
      return values[values.size() / 2];
    };
    const double synced = median(synced_ms_);
    const double unsynced = median(unsynced_ms_);
    const double floor_synced = median(floor_synced_ms_);
    const double floor_unsynced = median(floor_unsynced_ms_);
    state.counters["change_ms"] = synced;
    state.counters["change_nosync_ms"] = unsynced;
    state.counters["floor_ms"] = floor_synced;
    state.counters["floor_nosync_ms"] = floor_unsynced;
    state.counters["ratio"] = synced / floor_synced;
    state.counters["written_kb"] = static_cast<double>(file_bytes_) / 1024.0;
  }

 private:
  std::filesystem::path home_;
  testing::WithoutSyncs without_syncs_;
  std::unique_ptr<App> synced_;
  std::unique_ptr<App> unsynced_;
  std::vector<double> synced_ms_, unsynced_ms_, floor_synced_ms_, floor_unsynced_ms_;
  size_t file_bytes_ = 0;
};

void BM_TaskChange(benchmark::State& state) {
  Pair pair(write_tasks);
  const std::string id = "task-500";
  int round = 0;
  for (auto _ : state) {
    const Json args = {
        {"input", {{"id", id}, {"title", round++ % 2 ? "Renamed once" : "Renamed twice"}}}};
    pair.measure([&](App& app) { app.invoke("update_task", args); }, {"vyn_store.json"});
  }
  pair.report(state);
}
BENCHMARK(BM_TaskChange)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_NoteAutosave(benchmark::State& state) {
  Pair pair(write_notes);
  const std::string texts[2] = {filler_text(1'000'001, 4000), filler_text(1'000'002, 4000)};
  int round = 0;
  for (auto _ : state) {
    const std::string& text = texts[round++ % 2];
    pair.measure(
        [&](App& app) {
          app.invoke("update_note", {{"input", {{"id", "id-500"}, {"content", text}}}});
        },
        {"notes/note500.md", "notes/index.json"});
  }
  pair.report(state);
}
BENCHMARK(BM_NoteAutosave)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_ClipboardCapture(benchmark::State& state) {
  const auto item_bytes = static_cast<size_t>(state.range(0));
  Pair pair([&](const std::filesystem::path& folder) { write_history(folder, item_bytes); });
  const std::string body = filler_text(2'000'000, item_bytes - 16);
  int round = 0;
  for (auto _ : state) {
    const std::string text = std::to_string(round++) + " " + body;
    pair.measure([&](App& app) { app.capture(text); }, {"clipboard.json"});
  }
  pair.report(state);
}
BENCHMARK(BM_ClipboardCapture)
    ->Arg(1024)
    ->Arg(10 * 1024)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vyn

BENCHMARK_MAIN();
