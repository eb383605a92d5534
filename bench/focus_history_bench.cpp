// What the focus history costs as it fills up: recording one session (insert,
// limits, whole file written through a temporary file and a rename), opening
// the file at start-up, and answering a fortnight for the chart, with 100
// sessions, 2,400 (about a year of six sessions a working day) and 10,000
// (the cap), half an hour apart so that none is old enough to be dropped.
//
// Run: ninja -C build focus_history_bench && ./build/focus_history_bench
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "common/files.h"
#include "platform/headless/headless_platform.h"
#include "services/focus_history/focus_history.h"

namespace vyn {
namespace {

constexpr uint64_t kStart = 1'765'000'000'000;
constexpr uint64_t kHour = 3'600'000;

// A fresh folder holding a history of `count` sessions, one every half hour.
class BenchHistory {
 public:
  explicit BenchHistory(size_t count) : clock_(kStart + count * kHour / 2) {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() /
              ("vyn-bench-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    std::vector<FocusSession> sessions;
    for (size_t i = 0; i < count; ++i) sessions.push_back(session(kStart + i * kHour / 2));
    (void)replace_file(FileSystem::real(), file(), FocusHistory::serialize(sessions));
  }
  ~BenchHistory() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::filesystem::path file() const { return folder_ / FocusHistory::kFileName; }
  std::shared_ptr<FocusHistory> open() { return FocusHistory::open(file(), clock_, errors_); }
  static FocusSession session(uint64_t start) {
    return FocusSession{"3f1c2a4e-9b7d-4c1e-8f2a-6d5b4c3a2e1f",
                        "Write the quarterly report",
                        start,
                        start + 1'500'000,
                        1500,
                        FocusOutcome::Completed};
  }
  ManualClock clock_;

 private:
  std::filesystem::path folder_;
  std::ostringstream errors_;
};

void BM_RecordSession(benchmark::State& state) {
  BenchHistory bench(static_cast<size_t>(state.range(0)));
  auto history = bench.open();
  uint64_t at = bench.clock_.now_ms();
  for (auto _ : state) {
    // Recording the same session again rewrites it in place, so the history
    // keeps its size from one iteration to the next.
    benchmark::DoNotOptimize(history->record(BenchHistory::session(at)));
  }
}
BENCHMARK(BM_RecordSession)->Arg(100)->Arg(2400)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_OpenAtStartUp(benchmark::State& state) {
  BenchHistory bench(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(bench.open());
}
BENCHMARK(BM_OpenAtStartUp)->Arg(100)->Arg(2400)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_AFortnight(benchmark::State& state) {
  BenchHistory bench(static_cast<size_t>(state.range(0)));
  auto history = bench.open();
  const uint64_t to = bench.clock_.now_ms();
  for (auto _ : state) benchmark::DoNotOptimize(history->between(to - 14 * 24 * kHour, to));
}
BENCHMARK(BM_AFortnight)->Arg(100)->Arg(2400)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vyn

BENCHMARK_MAIN();
