// Benchmarks of the clipboard history: a watcher tick that finds nothing new,
// a capture into a full history of large items next to the bare cost of
// writing and renaming the same bytes, and a search over that history.
// Allocations are counted by replacing the global allocator in this program.
//
// Run: ninja -C build clipboard_bench && ./build/clipboard_bench
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>
#include <sstream>

#include "app/startup.h"
#include "common/files.h"
#include "common/uuid.h"
#include "models/clipboard/category.h"
#include "models/clipboard/preview.h"
#include "platform/application_id.h"
#include "platform/headless/headless_platform.h"
#include "services/clipboard_service/clipboard_watcher.h"
#include "text/unicode_text.h"

namespace {

std::atomic<size_t> allocation_count{0};
std::atomic<size_t> allocated_bytes{0};

}  // namespace

// g++ sees the inlined malloc/free pair inside these replacements and warns
// that they do not match; they do, since both come from here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  allocated_bytes.fetch_add(size, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace vyn {
namespace {

constexpr size_t kItemBytes = 10 * 1024;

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

// A whole application over a fresh data folder whose history holds `items`
// texts of `item_bytes`, every 100th of them containing "needle".
class Fixture {
 public:
  explicit Fixture(size_t items, size_t item_bytes = kItemBytes) {
    char pattern[] = "/tmp/vyn-bench-XXXXXX";
    home_ = mkdtemp(pattern);
    const std::filesystem::path folder = home_ / kApplicationId;
    std::filesystem::create_directories(folder);
    Json history = Json::array();
    for (size_t index = 0; index < items; ++index) {
      std::string content = filler_text(static_cast<uint32_t>(index), item_bytes);
      if (index % 100 == 7) content.replace(item_bytes / 2, 6, "needle");
      history.push_back({{"id", new_uuid()},
                         {"content", content},
                         {"category", categorize_text(content)},
                         {"createdAt", 1'765'000'000'000 - static_cast<int64_t>(index)},
                         {"charCount", text::code_point_count(content)},
                         {"preview", make_preview(content)}});
    }
    (void)replace_file(FileSystem::real(), folder / "clipboard.json", history.dump(2));
    newest_ = items == 0 ? std::string() : history[0]["content"].get<std::string>();

    os_ = std::make_unique<HeadlessPlatform>(clock_);
    os_->set_application_data_folder(folder);
    std::ostringstream errors;
    app_ = std::move(*Application::start(os_->platform(), errors, BackgroundLoops::Manual));
  }
  ~Fixture() {
    app_.reset();
    std::filesystem::remove_all(home_);
  }

  HeadlessPlatform& os() { return *os_; }
  Application& app() { return *app_; }
  const std::string& newest() const { return newest_; }
  std::filesystem::path history_file() const { return home_ / kApplicationId / "clipboard.json"; }

 private:
  std::filesystem::path home_;
  ManualClock clock_;
  std::unique_ptr<HeadlessPlatform> os_;
  std::unique_ptr<Application> app_;
  std::string newest_;
};

ino_t inode_of(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_ino;
}

// The clipboard still holds the newest item's text: the tick reads it and
// compares it with the newest item, nothing more.
void BM_WatcherTickUnchanged(benchmark::State& state) {
  Fixture fixture(static_cast<size_t>(state.range(0)));
  fixture.os().set_clipboard(fixture.newest());
  const ino_t inode_before = inode_of(fixture.history_file());
  const size_t count_before = allocation_count.load();
  const size_t bytes_before = allocated_bytes.load();
  for (auto _ : state) clipboard_watch_tick(fixture.app().context());
  const double ticks = static_cast<double>(state.iterations());
  state.counters["allocs/tick"] =
      static_cast<double>(allocation_count.load() - count_before) / ticks;
  state.counters["alloc_bytes/tick"] =
      static_cast<double>(allocated_bytes.load() - bytes_before) / ticks;
  state.counters["file_rewritten"] = inode_of(fixture.history_file()) != inode_before;
}
BENCHMARK(BM_WatcherTickUnchanged)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// New 10 KB text into a history of 500 such items: dedupe scan, new item,
// oldest dropped, whole file rewritten, event sent.
void BM_CaptureIntoFullHistory(benchmark::State& state) {
  Fixture fixture(500);
  const std::string body = filler_text(10'000, kItemBytes);
  size_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A number in front makes every text new; the recorded events would grow
    // without bound over many runs.
    fixture.os().set_clipboard(std::to_string(round++) + " " + body);
    if (round % 256 == 0) fixture.os().clear_events();
    state.ResumeTiming();
    clipboard_watch_tick(fixture.app().context());
  }
  state.counters["file_bytes"] =
      static_cast<double>(std::filesystem::file_size(fixture.history_file()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(fixture.history_file())));
}
BENCHMARK(BM_CaptureIntoFullHistory)->Unit(benchmark::kMillisecond);

// The floor for a capture's save: writing the same bytes to a temporary file
// and renaming it over the history file.
void BM_WriteRenameFloor(benchmark::State& state) {
  Fixture fixture(500);
  const std::string bytes = *read_whole_file(fixture.history_file());
  for (auto _ : state)
    benchmark::DoNotOptimize(replace_file(FileSystem::real(), fixture.history_file(), bytes));
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_WriteRenameFloor)->Unit(benchmark::kMillisecond);

// A capture against the floor in the same run, interleaved: each iteration
// times one watcher tick that captures a new text of the history's item size
// into the full history (dedupe scan, new item, oldest dropped, file
// rewritten, event recorded) and one write + rename of the history file's
// bytes as they are. The counters are the medians in milliseconds and their
// ratio, the figure the target is set on.
void BM_CaptureAgainstFloor(benchmark::State& state) {
  const auto item_bytes = static_cast<size_t>(state.range(0));
  Fixture fixture(500, item_bytes);
  const std::string body = filler_text(10'000, item_bytes - 16);
  const std::filesystem::path copy = fixture.history_file().string() + ".floor";
  std::vector<double> capture_ms;
  std::vector<double> floor_ms;
  size_t round = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    state.PauseTiming();
    fixture.os().set_clipboard(std::to_string(round++) + " " + body);
    fixture.os().clear_events();
    state.ResumeTiming();
    const auto started = Clock::now();
    clipboard_watch_tick(fixture.app().context());
    const auto captured = Clock::now();
    state.PauseTiming();
    const std::string bytes = *read_whole_file(fixture.history_file());
    state.ResumeTiming();
    const auto floor_started = Clock::now();
    benchmark::DoNotOptimize(replace_file(FileSystem::real(), copy, bytes));
    const auto floor_done = Clock::now();
    capture_ms.push_back(std::chrono::duration<double, std::milli>(captured - started).count());
    floor_ms.push_back(
        std::chrono::duration<double, std::milli>(floor_done - floor_started).count());
  }
  const auto median = [](std::vector<double> values) {
    std::ranges::nth_element(values, values.begin() + static_cast<ptrdiff_t>(values.size() / 2));
    return values[values.size() / 2];
  };
  state.counters["capture_ms"] = median(capture_ms);
  state.counters["floor_ms"] = median(floor_ms);
  state.counters["ratio"] = median(capture_ms) / median(floor_ms);
  state.counters["file_mb"] =
      static_cast<double>(std::filesystem::file_size(fixture.history_file())) / 1e6;
}
BENCHMARK(BM_CaptureAgainstFloor)->Arg(10 * 1024)->Arg(50'000)->Unit(benchmark::kMillisecond);

// "get_clipboard_history" without a query: the whole history of 500 items
// of 10 KB as the answer's text.
void BM_WholeHistory(benchmark::State& state) {
  Fixture fixture(500);
  const Json args = {{"query", nullptr}, {"category", nullptr}};
  for (auto _ : state) {
    DispatchOutcome outcome = fixture.app().dispatcher().dispatch("get_clipboard_history", args);
    benchmark::DoNotOptimize(outcome.value.text().size());
  }
}
BENCHMARK(BM_WholeHistory)->Unit(benchmark::kMillisecond);

// "get_clipboard_history" searching 500 items of 10 KB; five of them match.
void BM_HistoryQuery(benchmark::State& state) {
  Fixture fixture(500);
  const Json args = {{"query", "Needle"}, {"category", nullptr}};
  for (auto _ : state) {
    DispatchOutcome outcome = fixture.app().dispatcher().dispatch("get_clipboard_history", args);
    benchmark::DoNotOptimize(outcome.value.text().size());
  }
  state.counters["matches"] = static_cast<double>(
      fixture.app().dispatcher().dispatch("get_clipboard_history", args).value.tree().size());
}
BENCHMARK(BM_HistoryQuery)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vyn

BENCHMARK_MAIN();
