// Notes at scale: searching, listing and changing 5,000 and 50,000 notes of
// about 4 KB each (mostly ASCII words, with accented Latin, Greek, Cyrillic,
// CJK and emoji mixed in), each next to its reference measured in the same
// run on the same files: `grep -r -i -F -l` over the notes folder for a
// search, and writing the same note file and "index.json" through a
// temporary file and a rename for a change. Results are reported in
// bench/README.md.
//
// Run: build/notes_search_bench [--benchmark_repetitions=3]
//      (VYN_BENCH_NOTES=5000 leaves out the 50,000-note runs)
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
#include <thread>
#include <vector>

#include "app/startup.h"
#include "common/files.h"
#include "platform/headless/headless_platform.h"

namespace vyn {
namespace {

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

// A data folder with `count` notes written directly (creating them through
// the commands would rewrite the index once per note), and the core started
// over it on the headless platform.
class NotesFixture {
 public:
  explicit NotesFixture(int count) : count_(count) {
    folder_ = std::filesystem::temp_directory_path() /
              ("vyn-notes-bench-" + std::to_string(getpid()) + "-" + std::to_string(count));
    const auto notes = folder_ / "data" / "notes";
    std::filesystem::create_directories(notes);
    std::mt19937 random(42);
    Json entries = Json::array();
    for (int k = 0; k < count; ++k) {
      const std::string file_name = "note" + std::to_string(k) + ".md";
      const std::string text = make_text(random);
      notes_bytes_ += text.size();
      std::ofstream(notes / file_name, std::ios::binary) << text;
      entries.push_back({{"id", "id-" + std::to_string(k)},
                         {"title", "Note " + std::to_string(k)},
                         {"fileName", file_name},
                         {"createdAt", 1'765'000'000'000 + k},
                         {"updatedAt", 1'765'000'000'000 + (k * 7919) % count},
                         {"size", text.size()}});
    }
    std::ofstream(notes / "index.json", std::ios::binary) << Json{{"notes", entries}}.dump(2);
    // Notes are not all written in the last moment: files changed within
    // the last two seconds are read again at every search until their
    // times can be trusted.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    os_ = std::make_unique<HeadlessPlatform>(clock_);
    os_->set_application_data_folder(folder_ / "data");
    auto started = Application::start(os_->platform(), errors_, BackgroundLoops::Manual);
    if (!started) {
      std::cerr << "start-up failed: " << errors_.str() << "\n";
      std::exit(1);
    }
    app_ = std::move(*started);
    // The same notes for a core without a folder watcher, which looks at
    // every file's stamp before each search instead.
    unwatched_os_ = std::make_unique<HeadlessPlatform>(clock_);
    unwatched_os_->set_application_data_folder(folder_ / "data");
    unwatched_os_->fail_folder_watch("no watcher");
    auto unwatched =
        Application::start(unwatched_os_->platform(), errors_, BackgroundLoops::Manual);
    if (!unwatched) std::exit(1);
    unwatched_ = std::move(*unwatched);
    // The first search reads every note into the search cache; later ones
    // use it. Its cost is reported on its own.
    const auto start = std::chrono::steady_clock::now();
    run("search_notes", {{"query", "warm up"}});
    first_search_ms_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run_unwatched({{"query", "warm up"}});
  }
  ~NotesFixture() {
    unwatched_.reset();
    app_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Runs a command as the hosts do (answers written as text stay text) and
  // answers the answer's text.
  std::string run(std::string_view command, const Json& args) {
    DispatchOutcome outcome = app_->dispatcher().dispatch(command, args);
    if (outcome.kind != DispatchOutcome::Kind::Ok) {
      std::cerr << command << " failed: " << outcome.value.text() << "\n";
      std::exit(1);
    }
    return outcome.value.text();
  }
  void forget_events() { os_->clear_events(); }
  std::string run_unwatched(const Json& args) {
    DispatchOutcome outcome = unwatched_->dispatcher().dispatch("search_notes", args);
    return outcome.value.text();
  }

  int count() const { return count_; }
  std::filesystem::path notes_folder() const { return folder_ / "data" / "notes"; }
  size_t notes_bytes() const { return notes_bytes_; }
  double first_search_ms() const { return first_search_ms_; }
  size_t search_cache_bytes() {
    auto service = app_->state().notes.lock();
    return (*service)->search_cache_bytes();
  }

 private:
  int count_;
  std::filesystem::path folder_;
  size_t notes_bytes_ = 0;
  double first_search_ms_ = 0;
  ManualClock clock_;
  std::unique_ptr<HeadlessPlatform> os_;
  std::ostringstream errors_;
  std::unique_ptr<Application> app_;
  std::unique_ptr<HeadlessPlatform> unwatched_os_;
  std::unique_ptr<Application> unwatched_;
};

NotesFixture& fixture(int count) {
  // One folder at a time: the benchmarks of one size run together.
  static std::unique_ptr<NotesFixture> made;
  if (!made || made->count() != count) {
    made.reset();
    made = std::make_unique<NotesFixture>(count);
  }
  return *made;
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

size_t count_results(const std::string& answer) {
  size_t results = 0;
  for (size_t at = answer.find("{\"id\":"); at != std::string::npos;
       at = answer.find("{\"id\":", at + 1)) {
    ++results;
  }
  return results;
}

void BM_SearchNotes(benchmark::State& state) {
  NotesFixture& notes = fixture(static_cast<int>(state.range(0)));
  const std::string& query = queries()[static_cast<size_t>(state.range(1))];
  size_t results = 0;
  for (auto _ : state) {
    results = count_results(notes.run("search_notes", {{"query", query}}));
    benchmark::DoNotOptimize(results);
  }
  state.counters["first_search_ms"] = notes.first_search_ms();
  state.counters["cache_MB"] = static_cast<double>(notes.search_cache_bytes()) / 1e6;
  state.counters["notes_MB"] = static_cast<double>(notes.notes_bytes()) / 1e6;
  state.SetLabel(query + " -> " + std::to_string(results) + " notes");
}

// The same search in a core with no folder watcher: every note file's
// stamp is looked at first.
void BM_SearchNotesNoWatcher(benchmark::State& state) {
  NotesFixture& notes = fixture(static_cast<int>(state.range(0)));
  const std::string& query = queries()[static_cast<size_t>(state.range(1))];
  size_t results = 0;
  for (auto _ : state) {
    results = count_results(notes.run_unwatched({{"query", query}}));
    benchmark::DoNotOptimize(results);
  }
  state.SetLabel(query + " -> " + std::to_string(results) + " notes, stamps checked");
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
  NotesFixture& notes = fixture(static_cast<int>(state.range(0)));
  const std::string& query = queries()[static_cast<size_t>(state.range(1))];
  const std::string command =
      "grep -r -i -F -l -e '" + query + "' '" + notes.notes_folder().string() + "' | wc -l";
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
  NotesFixture& notes = fixture(static_cast<int>(state.range(0)));
  size_t count = 0;
  for (auto _ : state) {
    count = count_results(notes.run("list_notes", Json::object()));
    benchmark::DoNotOptimize(count);
  }
  state.SetLabel(std::to_string(count) + " notes");
}

// "update_note" with new content for one note: the note file and the index
// written, "notes:changed" sent, the answer made.
void BM_UpdateNote(benchmark::State& state) {
  NotesFixture& notes = fixture(static_cast<int>(state.range(0)));
  std::mt19937 random(7);
  const std::string texts[2] = {make_text(random), make_text(random)};
  int round = 0;
  for (auto _ : state) {
    const std::string id = "id-" + std::to_string(round % notes.count());
    benchmark::DoNotOptimize(
        notes.run("update_note", {{"input", {{"id", id}, {"content", texts[round % 2]}}}}));
    ++round;
    state.PauseTiming();
    notes.forget_events();
    state.ResumeTiming();
  }
}

// The floor of a note change: the same note text and the index's current
// bytes, each written to a temporary file and renamed over its file.
void BM_WriteRenameFloor(benchmark::State& state) {
  NotesFixture& notes = fixture(static_cast<int>(state.range(0)));
  const auto folder = notes.notes_folder();
  const std::string index = *read_whole_file(folder / "index.json");
  std::mt19937 random(7);
  const std::string text = make_text(random);
  for (auto _ : state) {
    if (!replace_file(FileSystem::real(), folder / "floor-note.md", text) ||
        !replace_file(FileSystem::real(), folder / "floor-index.json", index)) {
      state.SkipWithError("write failed");
      break;
    }
  }
  state.counters["index_MB"] = static_cast<double>(index.size()) / 1e6;
}

int size_wanted() {
  const char* only = std::getenv("VYN_BENCH_NOTES");
  return only != nullptr ? std::atoi(only) : 0;
}

// Registered size by size, so each folder is made once: every benchmark of
// 5,000 notes runs before the first of 50,000.
void register_benchmarks() {
  for (int count : {5000, 50000}) {
    if (size_wanted() != 0 && size_wanted() != count) continue;
    for (int query = 0; query < 5; ++query) {
      benchmark::RegisterBenchmark("BM_SearchNotes", BM_SearchNotes)
          ->Args({count, query})
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark("BM_GrepRecursive", BM_GrepRecursive)
          ->Args({count, query})
          ->Unit(benchmark::kMillisecond);
    }
    for (int query : {0, 3}) {
      benchmark::RegisterBenchmark("BM_SearchNotesNoWatcher", BM_SearchNotesNoWatcher)
          ->Args({count, query})
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_ListNotes", BM_ListNotes)
        ->Args({count})
        ->Unit(benchmark::kMillisecond);
    // Interleaved, so both meet the same state of the machine.
    for (int round = 0; round < 2; ++round) {
      benchmark::RegisterBenchmark("BM_UpdateNote", BM_UpdateNote)
          ->Args({count})
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark("BM_WriteRenameFloor", BM_WriteRenameFloor)
          ->Args({count})
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace
}  // namespace vyn

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vyn::register_benchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
