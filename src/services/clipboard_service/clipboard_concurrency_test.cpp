// The clipboard watcher ticking while the user copies text elsewhere and the
// interface runs clipboard commands from other threads: nothing deadlocks or
// poisons the service lock, and afterwards the history in memory, the file
// and a restarted application agree, with no two items of the same trimmed
// text and never more than the cap.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "services/clipboard_service/clipboard_service.h"
#include "services/clipboard_service/clipboard_watcher.h"
#include "support/test_support.h"
#include "support/watchdog.h"
#include "text/unicode_text.h"

namespace vyn::testing {
namespace {

constexpr int kCommandWorkers = 3;
constexpr int kCommandsPerWorker = 150;
constexpr int kCopies = 900;

// What the user copies: mostly new texts (enough to pass the cap), often one
// of a few recurring ones, sometimes with different surrounding blanks.
std::string copied_text(std::mt19937& random, int index) {
  static const char* const kRecurring[] = {"git status", "https://example.com/a", "me@example.com",
                                           "#ff8800", "Meeting notes"};
  switch (random() % 4) {
    case 0:
      return kRecurring[random() % std::size(kRecurring)];
    case 1:
      return std::string("  ") + kRecurring[random() % std::size(kRecurring)] + "\n";
    default:
      return "copied text number " + std::to_string(index);
  }
}

void run_commands(HeadlessApp& app, unsigned seed) {
  std::mt19937 random(seed);
  auto any_item_id = [&]() -> Json {
    const DispatchOutcome history = app.invoke("get_clipboard_history");
    const Json items = history.value.tree();
    if (items.empty()) return "missing";
    return items[random() % items.size()]["id"];
  };
  for (int i = 0; i < kCommandsPerWorker; ++i) {
    switch (random() % 10) {
      case 0:
        app.invoke("delete_clipboard_item", {{"id", any_item_id()}});
        break;
      case 1:
        app.invoke("update_clipboard_category", {{"id", any_item_id()}, {"category", "Saved"}});
        break;
      case 2:
        app.invoke("copy_to_clipboard", {{"content", "copied back " + std::to_string(seed)}});
        break;
      case 3:
        if (random() % 8 == 0) app.invoke("clear_clipboard_history");
        break;
      case 4:
        app.invoke("get_clipboard_history", {{"category", "Links"}});
        break;
      default:
        app.invoke("get_clipboard_history", {{"query", "number 1"}});
        break;
    }
  }
}

TEST(ClipboardConcurrencyTest, WatcherAndCommandsFromManyThreadsLeaveOneConsistentHistory) {
  HeadlessApp app;
  {
    Watchdog watchdog("clipboard watcher and commands", std::chrono::seconds(120));
    std::atomic<bool> copying{true};
    std::thread user([&] {
      std::mt19937 random(7);
      for (int index = 0; index < kCopies; ++index) {
        app.os->set_clipboard(copied_text(random, index));
        std::this_thread::yield();
      }
      copying.store(false);
    });
    std::thread watcher([&] {
      while (copying.load()) clipboard_watch_tick(app.app->context());
    });
    std::vector<std::thread> workers;
    for (int worker = 0; worker < kCommandWorkers; ++worker) {
      workers.emplace_back([&app, worker] { run_commands(app, 100 + worker); });
    }
    for (auto& thread : workers) thread.join();
    user.join();
    watcher.join();
  }
  // Whatever the user copied last is in the history once the watcher looks.
  clipboard_watch_tick(app.app->context());

  EXPECT_FALSE(app.app->state().clipboard.is_poisoned());
  const Json history = app.ok("get_clipboard_history");
  ASSERT_FALSE(history.empty());
  EXPECT_LE(history.size(), ClipboardService::kMaxItems);
  EXPECT_EQ(text::trim(history[0]["content"].get<std::string>()), text::trim(*app.os->clipboard()));

  std::set<std::string> seen;
  for (const Json& item : history) {
    const std::string trimmed(text::trim(item["content"].get<std::string>()));
    EXPECT_TRUE(seen.insert(trimmed).second) << "two items hold " << trimmed;
  }

  // No save failed, so the file holds exactly what memory holds, and a new
  // process reads it back.
  EXPECT_EQ(Json::parse(read_file(app.data_folder() / "clipboard.json")), history);
  app.restart();
  EXPECT_EQ(app.ok("get_clipboard_history"), history);
}

}  // namespace
}  // namespace vyn::testing
