/*
 * Runs the start sequence against a headless platform and judges it by the files left on disk,
 * command results, recorded events and the error stream. Tests that need a special starting point
 * build HeadlessApp with start off, arrange the store file or the data folder, and only then call
 * start(), because start-up reads or creates the store straight away. The later tests run the real
 * background loops on their own threads, so they wait for events instead of expecting them at
 * once. The last one bypasses HeadlessApp's own start and hands Application a platform with a
 * substitute clipboard.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/os_files.h"
#include "support/test_support.h"
#include "support/wait_until.h"

namespace vyn {
namespace {

using testing::HeadlessApp;
using testing::read_file;
using testing::write_file;

TEST(StartupTest, FirstStartCreatesTheDataFolderAndDefaultStore) {
  HeadlessApp app;
  const auto store = app.data_folder() / "vyn_store.json";
  ASSERT_TRUE(std::filesystem::exists(store));
  EXPECT_EQ(read_file(store),
            "{\n  \"tasks\": [],\n  \"activeTaskId\": null,\n  \"timerState\": null,\n"
            "  \"floatingWindowPosition\": null,\n  \"lastSaved\": 0\n}");
  // Start-up only warns when a shortcut, the tray or the notes watch fails, so an empty stream
  // also shows that none of them did.
  EXPECT_EQ(app.errors.str(), "");
  // Only the main window shows at start.
  EXPECT_TRUE(app.os->window("main")->visible);
  for (const char* label : {"floating_timer", "quick_note", "clipboard_panel"}) {
    EXPECT_FALSE(app.os->window(label)->visible) << label;
  }
}

// The text lacks its closing brace and gives "tasks" a number. The position in it is well formed,
// yet the command returns null: nothing is salvaged from a store that does not parse. Because the
// file exists, prepare_store writes no default over it.
TEST(StartupTest, DamagedStoreStartsFromDefaultsAndIsLeftAlone) {
  HeadlessApp app(/*start=*/false);
  const auto store = app.data_folder() / "vyn_store.json";
  const std::string damaged = R"({"floatingWindowPosition": {"x": 1, "y": 2}, "tasks": 5)";
  write_file(store, damaged);
  ASSERT_TRUE(app.start()) << app.errors.str();
  EXPECT_EQ(app.ok("get_floating_window_position"), nullptr);
  EXPECT_EQ(read_file(store), damaged);
}

TEST(StartupTest, StoredPositionIsRestored) {
  HeadlessApp app(/*start=*/false);
  write_file(app.data_folder() / "vyn_store.json",
             R"({"floatingWindowPosition": {"x": -5, "y": 7}})");
  ASSERT_TRUE(app.start());
  EXPECT_EQ(app.ok("get_floating_window_position").dump(), R"({"x":-5,"y":7})");
}

// The working directory belongs to the whole process, so it must be put back for later tests. The
// checks in the inner block are EXPECT, not ASSERT, because an early return would skip that, and
// the block ends the application before the directory changes back.
TEST(StartupTest, UnresolvableFolderFallsBackToTheWorkingDirectory) {
  testing::TempDir working;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(working.path());
  {
    HeadlessApp app(/*start=*/false);
    app.os->set_application_data_folder(std::nullopt);
    EXPECT_TRUE(app.start()) << app.errors.str();
    EXPECT_EQ(app.app->data_folder(), working.path() / ".vyn_data");
    EXPECT_TRUE(std::filesystem::exists(working.path() / ".vyn_data" / "vyn_store.json"));
  }
  std::filesystem::current_path(previous);
}

TEST(StartupTest, UncreatableDataFolderIsFatal) {
  HeadlessApp app(/*start=*/false);
  // A plain file where the folder's parent should be.
  write_file(app.data_home.path() / "blocked", "file");
  app.os->set_application_data_folder(app.data_home.path() / "blocked" / "com.vyn.productivity");
  EXPECT_FALSE(app.start());
  ASSERT_TRUE(app.failure);
  EXPECT_TRUE(app.failure->message.starts_with(
      "Failed to initialize local JSON store: StorageError: Failed to create app data "
      "directory: "))
      << app.failure->message;
  EXPECT_NE(app.failure->exit_status, 0);
  // The stream holds the fatal line and nothing else, which ties the returned message to what was
  // printed.
  EXPECT_EQ(app.errors.str(), app.failure->message + "\n");
}

TEST(StartupTest, UnwritableDefaultStoreIsFatal) {
  HeadlessApp app(/*start=*/false);
  // A folder where the temporary file must go cannot be opened for writing.
  std::filesystem::create_directories(app.data_folder() / "vyn_store.tmp");
  // The data folder exists but vyn_store.json does not, so prepare_store gets past folder creation
  // and fails in the save of the default store.
  EXPECT_FALSE(app.start());
  EXPECT_TRUE(app.failure->message.starts_with(
      "Failed to initialize local JSON store: StorageError: Failed to create temporary store "
      "file: "));
}

}  // namespace
}  // namespace vyn

namespace vyn {
namespace {

// Whether the headless platform recorded `name` within a few seconds.
bool event_arrives(testing::HeadlessApp& app, std::string_view name) {
  // Events stay recorded until clear_events, so one from an earlier step satisfies this at once.
  // Clear them first when only a new event counts.
  return testing::wait_until([&] {
    return std::ranges::any_of(app.os->events(),
                               [&](const auto& event) { return event.name == name; });
  });
}

TEST(StartupTest, TheTimerLoopRestsWithoutASessionAndCountsDownOnceOneStartsOrResumes) {
  HeadlessApp app(false);
  app.loops = BackgroundLoops::Run;
  ASSERT_TRUE(app.start());
  const Json task = app.ok("create_task", {{"input", {{"title", "Write"}}}});
  app.ok("start_timer", {{"input", {{"taskId", task["id"]}, {"duration", 600u}}}});
  EXPECT_TRUE(event_arrives(app, "timer:tick"));

  app.ok("pause_timer");
  // Without this, a tick from the first countdown would pass the check below even if resuming
  // never woke the loop.
  app.os->clear_events();
  app.ok("resume_timer");
  EXPECT_TRUE(event_arrives(app, "timer:tick"));
}

TEST(StartupTest, ADataFolderAndNotesNamedOutsideAsciiRoundTrip) {
  // A data folder under a name that no ANSI code page spells, and a note
  // whose title is not ASCII either: everything is found again after a restart.
  testing::HeadlessApp app(false);
  // The last character lies beyond U+FFFF, so UTF-16 paths need a surrogate pair for it: U+1F4DD
  // becomes D83D DCDD.
  const std::filesystem::path folder = app.data_home.path() /
                                       os::path_from_utf8("Donn\u00e9es \u65e5\u672c \U0001F4DD") /
                                       "com.vyn.productivity";
  app.os->set_application_data_folder(folder);
  ASSERT_TRUE(app.start()) << app.errors.str();
  const Json task = app.ok("create_task", {{"input", {{"title", "caf\u00e9 \u65e5\u672c"}}}});
  const Json note =
      app.ok("create_note",
             {{"input", {{"title", "caf\u00e9 \u65e5\u672c"}, {"content", "\u00e9t\u00e9\n"}}}});
  app.restart();
  EXPECT_EQ(app.ok("get_task", {{"id", task["id"]}})["title"], "caf\u00e9 \u65e5\u672c");
  const Json read = app.ok("read_note", {{"id", note["id"]}});
  EXPECT_EQ(read["title"], "caf\u00e9 \u65e5\u672c");
  EXPECT_EQ(read["content"], "\u00e9t\u00e9\n");
  EXPECT_TRUE(std::filesystem::exists(folder / "vyn_store.json"));
  EXPECT_TRUE(std::filesystem::exists(folder / "notes" /
                                      os::path_from_utf8(read["fileName"].get<std::string>())));
  // Stored files keep their line ends as written, byte for byte.
  EXPECT_EQ(testing::read_file(folder / "vyn_store.json").find('\r'), std::string::npos);
}

// The headless clipboard, as a system that reports each new owner.
class ReportingClipboard final : public SystemClipboard {
 public:
  explicit ReportingClipboard(HeadlessPlatform& os) : os_(os) {}
  Outcome<std::optional<std::string>> read_text() override {
    // Counted before the read, so a failed read counts too.
    ++reads;
    return os_.read_text();
  }
  Status write_text(std::string_view text) override { return os_.write_text(text); }
  // True makes start() install a change handler and lengthen the clipboard loop's interval from
  // 500 ms to five minutes.
  bool reports_changes() const override { return true; }
  void set_change_handler(std::function<void()> changed) override {
    std::lock_guard lock(mutex_);
    changed_ = std::move(changed);
  }

  // Another program takes the clipboard with `text`.
  void copy(const std::string& text) {
    // The text must be in place before the handler runs, or the woken loop could read the old text
    // and then not look again for minutes. The handler runs under the lock, so it must not call
    // back into this class's locking methods; the one start() installs only wakes the loop.
    os_.set_clipboard(text);
    std::lock_guard lock(mutex_);
    if (changed_) changed_();
  }
  bool has_handler() {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(changed_);
  }

  // Atomic because the clipboard loop's thread increments it while the test thread reads it.
  std::atomic<int> reads = 0;

 private:
  HeadlessPlatform& os_;
  std::mutex mutex_;
  std::function<void()> changed_;
};

TEST(StartupTest, WhereNewClipboardOwnersAreReportedTheWatcherReadsOnlyWhenTold) {
  HeadlessApp app(false);
  // Declared before `started`, so it is destroyed after the application, whose destructor may
  // still call set_change_handler on it.
  ReportingClipboard clipboard(*app.os);
  Platform base = app.os->platform();
  Platform platform{base.windows, base.events, base.notifier, clipboard,   base.hot_keys,
                    base.tray,    base.shell,  base.clock,    base.folders};
  std::ostringstream errors;
  auto started = Application::start(platform, errors, BackgroundLoops::Run);
  ASSERT_TRUE(started) << errors.str();
  EXPECT_TRUE(clipboard.has_handler());

  // The first read at start, then none while nothing is copied.
  testing::wait_until([&] { return clipboard.reads > 0; });
  // Long enough to expose polling: a loop ticking every 500 ms would read again at about 500 and
  // 1000 ms, making three reads instead of one.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(clipboard.reads.load(), 1);

  clipboard.copy("copied elsewhere");
  EXPECT_TRUE(event_arrives(app, "clipboard:captured"));
  EXPECT_EQ(clipboard.reads.load(), 2);

  // Deleting the newest item while the clipboard still holds its text: the
  // watcher looks again at once and captures it again, as a watcher reading
  // every half second would.
  const Json captured =
      (*started)
          ->dispatcher()
          .dispatch("get_clipboard_history", {{"query", nullptr}, {"category", nullptr}})
          .value.tree();
  ASSERT_EQ(captured.size(), 1u);
  // Drops the capture event of the copy, so the wait below can only be met by a second capture.
  app.os->clear_events();
  ASSERT_EQ(
      (*started)->dispatcher().dispatch("delete_clipboard_item", {{"id", captured[0]["id"]}}).kind,
      DispatchOutcome::Kind::Ok);
  EXPECT_TRUE(event_arrives(app, "clipboard:captured"));
  // One read at start, one for the copy and one for the deletion, which wakes the loop although no
  // new owner was reported.
  EXPECT_EQ(clipboard.reads.load(), 3);

  (*started)->stop_background_loops();
  // The handler refers to the clipboard loop, so it has to be gone before that loop is destroyed.
  // The destructor stops everything a second time, which is harmless.
  EXPECT_FALSE(clipboard.has_handler());
}

}  // namespace
}  // namespace vyn
