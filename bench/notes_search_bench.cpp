// Searching and listing 5,000 notes of about 4 KB each (mostly ASCII words,
// with accented Latin, Greek, Cyrillic, CJK and emoji mixed in), next to
// `grep -r -i -F -l` over the same folder, run in the same process so both
// meet the same machine state. Results are reported in bench/README.md.
//
// Run: build/notes_search_bench [--benchmark_repetitions=3]
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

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
#include "platform/headless/headless_platform.h"

namespace vyn {
namespace {

constexpr int kNotes = 5000;
constexpr size_t kNoteBytes = 4000;

std::string make_text(std::mt19937& random) {
  static const std::vector<std::string> ascii = {
      "the",  "focus",   "session", "planner", "markdown", "note",   "clipboard", "history",
      "task", "timer",   "quick",   "brown",   "fox",      "jumps",  "over",      "lazy",
      "dog",  "Meeting", "agenda",  "Review",  "draft",    "budget", "release",   "notes"};
  static const std::vector<std::string> other = {
      "caf\u00e9",
      "na\u00efve",
      "Stra\u00dfe",
      "\u00c4rger",
      "\u00dcber",
      "\u0130stanbul",
      "\u03a9\u03bc\u03ad\u03b3\u03b1",
      "\u03a3\u03af\u03c3\u03c5\u03c6\u03bf\u03c2",  // a capital sigma: lower-cased whole
      "\u041f\u0440\u0438\u0432\u0435\u0442",
      "\u043c\u0438\u0440",
      "\u6771\u4eac",
      "\u65e5\u672c\u8a9e",
      "\U0001F4DD",
      "\u2014",
      "\u201cquoted\u201d"};
  std::string text;
  text.reserve(kNoteBytes + 32);
  while (text.size() < kNoteBytes) {
    const bool non_ascii = random() % 100 < 12;
    // A capital sigma in a small share of the notes only, as in real text.
    std::string word = non_ascii ? other[random() % other.size()] : ascii[random() % ascii.size()];
    if (word.starts_with("\u03a3") && random() % 20 != 0) word = "\u03c3\u03bf\u03c6\u03af\u03b1";
    text += word;
    text += random() % 12 == 0 ? '\n' : ' ';
  }
  return text;
}

// A data folder with 5,000 notes written directly (creating them through
// the commands would rewrite the index 5,000 times).
class NotesFixture {
 public:
  NotesFixture() {
    folder_ =
        std::filesystem::temp_directory_path() / ("vyn-notes-bench-" + std::to_string(getpid()));
    const auto notes = folder_ / "data" / "notes";
    std::filesystem::create_directories(notes);
    std::mt19937 random(42);
    Json entries = Json::array();
    for (int k = 0; k < kNotes; ++k) {
      const std::string file_name = "note" + std::to_string(k) + ".md";
      const std::string text = make_text(random);
      std::ofstream(notes / file_name, std::ios::binary) << text;
      entries.push_back({{"id", "id-" + std::to_string(k)},
                         {"title", "Note " + std::to_string(k)},
                         {"fileName", file_name},
                         {"createdAt", 1'765'000'000'000 + k},
                         {"updatedAt", 1'765'000'000'000 + (k * 7919) % kNotes},
                         {"size", text.size()}});
    }
    std::ofstream(notes / "index.json", std::ios::binary) << Json{{"notes", entries}}.dump(2);
    os_ = std::make_unique<HeadlessPlatform>(clock_);
    os_->set_application_data_folder(folder_ / "data");
    auto started = Application::start(os_->platform(), errors_, BackgroundLoops::Manual);
    if (!started) {
      std::cerr << "start-up failed: " << errors_.str() << "\n";
      std::exit(1);
    }
    app_ = std::move(*started);
  }
  ~NotesFixture() {
    app_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  Json run(std::string_view command, const Json& args) {
    DispatchOutcome outcome = app_->dispatcher().dispatch(command, args);
    if (outcome.kind != DispatchOutcome::Kind::Ok) {
      std::cerr << command << " failed: " << outcome.value.text() << "\n";
      std::exit(1);
    }
    return outcome.value.tree();
  }
  std::filesystem::path notes_folder() const { return folder_ / "data" / "notes"; }

 private:
  std::filesystem::path folder_;
  ManualClock clock_;
  std::unique_ptr<HeadlessPlatform> os_;
  std::ostringstream errors_;
  std::unique_ptr<Application> app_;
};

NotesFixture& fixture() {
  static NotesFixture notes;
  return notes;
}

const std::vector<std::string>& queries() {
  static const std::vector<std::string> all = {
      "zebra crossing",                        // in no note: every text searched to its end
      "Lazy Dog",                              // in most notes, early
      "STRASSE",                               // nowhere, but "Stra\u00dfe" is everywhere
      "\u043f\u0440\u0438\u0432\u0435\u0442",  // Cyrillic, in most notes
      "\u0130stanbul caf",                     // lower-cases to another length
  };
  return all;
}

void BM_SearchNotes(benchmark::State& state) {
  const std::string& query = queries()[static_cast<size_t>(state.range(0))];
  size_t results = 0;
  for (auto _ : state) {
    results = fixture().run("search_notes", {{"query", query}}).size();
    benchmark::DoNotOptimize(results);
  }
  state.SetLabel(query + " -> " + std::to_string(results) + " notes");
}

// User and system time of the finished child processes (shell, grep, wc).
double children_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_GrepRecursive(benchmark::State& state) {
  const std::string& query = queries()[static_cast<size_t>(state.range(0))];
  const std::string command =
      "grep -r -i -F -l -e '" + query + "' '" + fixture().notes_folder().string() + "' | wc -l";
  size_t results = 0;
  const double children_before = children_cpu_seconds();
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr || fscanf(pipe, "%zu", &results) != 1) results = 0;
    if (pipe != nullptr) pclose(pipe);
  }
  // The CPU column counts this process only; grep's own time is the children's.
  state.counters["grep_cpu_ms"] =
      (children_cpu_seconds() - children_before) * 1000.0 / static_cast<double>(state.iterations());
  state.SetLabel(query + " -> " + std::to_string(results) + " files");
}

void BM_ListNotes(benchmark::State& state) {
  size_t count = 0;
  for (auto _ : state) {
    count = fixture().run("list_notes", Json::object()).size();
    benchmark::DoNotOptimize(count);
  }
  state.SetLabel(std::to_string(count) + " notes");
}

BENCHMARK(BM_SearchNotes)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepRecursive)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListNotes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vyn

BENCHMARK_MAIN();
