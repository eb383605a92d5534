/*
 * Runs the verbs in this process against a headless app and compares their output, errors and exit
 * status with the app's own answers. InProcessClient stands in for the connection but still passes
 * each call through the real request and reply lines, so their format is exercised too. The
 * fixture fixes the clock and the time zone, which makes "today" and the timer's remaining time
 * exact. The client also records command names, so tests can show that nothing was sent. The last
 * test checks the channel alone with a runner that counts.
 */
#include "cli/cli_verbs.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/shared/command_channel.h"
#include "services/clipboard_service/clipboard_watcher.h"
#include "support/os_test_support.h"
#include "support/test_support.h"

namespace vyn::cli {
namespace {

using testing::HeadlessApp;

// The running copy in this process, reached through the channel's own
// request and answer lines.
class InProcessClient final : public CommandClient {
 public:
  explicit InProcessClient(HeadlessApp& app) : app_(app) {}
  Outcome<CommandReply> call(std::string_view name, const Json& args) override {
    // Recorded before the unreachable check, so a call that fails to connect is listed too.
    names.emplace_back(name);
    if (unreachable) return failure("no copy of vyn answers");
    std::string request = request_line(name, args);
    // The one line feed must be the last character, because a line is the unit of the channel; it
    // is then removed, as a reader of lines would do.
    EXPECT_EQ(request.find('\n'), request.size() - 1);
    request.pop_back();
    std::string answer = shared::answer_command_request(
        request, [&](std::string_view command, const Json& arguments) {
          return app_.invoke(command, arguments);
        });
    answer.pop_back();
    auto reply = read_reply_line(answer);
    if (!reply) return failure(reply.error());
    return *reply;
  }
  std::vector<std::string> names;
  // Set by a test to make every later call fail as if no copy were running.
  bool unreachable = false;

 private:
  HeadlessApp& app_;
};

// 2027-01-05 09:00 in a zone two hours ahead of UTC.
constexpr uint64_t kMorning = 1'799'100'000'000 + 9 * 3'600'000;

class CliTest : public ::testing::Test {
 protected:
  // kMorning is local midnight plus nine hours. Midnight two hours ahead of UTC is 22:00 UTC on 4
  // January, so a day computed in UTC at midnight would be off by one.
  CliTest() { app.clock.set(kMorning); }

  struct Result {
    int status;
    std::string out;
    std::string err;
  };
  // Fresh streams on each call keep one verb's output out of the next result. The input stands for
  // all of standard input and is empty by default.
  Result run(std::vector<std::string_view> args, std::string input = {}) {
    std::ostringstream out;
    std::ostringstream err;
    CliIo io{out, err, [&] { return std::expected<std::string, std::string>(input); },
             [&] { return app.clock.now_ms(); }};
    const int status = run_verb(args, io, client);
    return {status, out.str(), err.str()};
  }
  Json json_of(const Result& result) { return Json::parse(result.out); }

  // POSIX writes offsets west of UTC as positive, so "XYZ-2" is two hours east. Declared before
  // the app so that the zone is set when the app is built and outlives it.
  testing::ScopedTimeZone zone{"XYZ-2"};
  HeadlessApp app;
  // Holds a reference to app and so has to be declared after it.
  InProcessClient client{app};
};

TEST_F(CliTest, TasksAreAddedListedAndCompletedByIdOrTitle) {
  const Result added =
      run({"task", "add", "Write report", "--at", "14:30", "--for", "45m", "--date", "2027-01-06"});
  ASSERT_EQ(added.status, kSucceeded) << added.err;
  const Json tasks = app.ok("get_tasks");
  ASSERT_EQ(tasks.size(), 1u);
  const std::string id = tasks[0]["id"];
  EXPECT_EQ(tasks[0]["scheduledTime"], "14:30");
  EXPECT_EQ(tasks[0]["scheduledDate"], "2027-01-06");
  // 45 minutes in seconds: 45 * 60.
  EXPECT_EQ(tasks[0]["duration"], 2700);
  // "45 min" is padded to 8 characters and followed by the two-space gap, hence four spaces before
  // the title.
  EXPECT_EQ(added.out,
            id.substr(0, 8) + "  pending      2027-01-06 14:30  45 min    Write report\n");

  // Without --date: today, as the planner plans; --json is the command's answer.
  const Result second = run({"task", "add", "Call Anna", "--json", "--at=9:05"});
  // Also covers the "--at=" form and the padding of "9:05" to two-digit hours.
  ASSERT_EQ(second.status, kSucceeded) << second.err;
  EXPECT_EQ(json_of(second), app.ok("get_tasks")[1]);
  EXPECT_EQ(json_of(second)["scheduledDate"], "2027-01-05");
  EXPECT_EQ(json_of(second)["scheduledTime"], "09:05");

  const Result listed = run({"task", "list"});
  // The first listed line must equal the line that adding the task printed, as both come from
  // task_line.
  EXPECT_EQ(listed.out.substr(0, listed.out.find('\n') + 1), added.out);
  EXPECT_EQ(json_of(run({"task", "list", "--json"})), app.ok("get_tasks"));

  // The title differs in letter case, so it is found only by find_task's last round.
  EXPECT_EQ(run({"task", "done", "call anna"}).status, kSucceeded);  // any letter case
  // Six characters of the id exercise the round that matches the start of an id.
  EXPECT_EQ(run({"task", "done", id.substr(0, 6), "--json"}).status, kSucceeded);
  for (const Json& task : app.ok("get_tasks")) EXPECT_EQ(task["status"], "completed");
  EXPECT_EQ(app.err("get_task", {{"id", "x"}}), (Json{{"TaskNotFound", "x"}}));
}

TEST_F(CliTest, ATaskNamedByTitleMustBeOneTask) {
  run({"task", "add", "Same"});
  run({"task", "add", "Same"});
  const Result several = run({"task", "done", "Same"});
  EXPECT_EQ(several.status, kFailed);
  // Ambiguity is a failure with status 1, not a usage error, since it depends on the tasks that
  // exist.
  EXPECT_EQ(several.err, "vyn: 2 tasks match \"Same\"; name one by its id\n");
  const Result none = run({"task", "done", "Other"});
  EXPECT_EQ(none.status, kFailed);
  EXPECT_EQ(none.err, "vyn: no task matches \"Other\"\n");
}

TEST_F(CliTest, TheTimerIsDrivenAndReadAsTheTrayShowsIt) {
  run({"task", "add", "Write report", "--for", "45m"});
  EXPECT_EQ(run({"timer", "status"}).out, "No focus session\n");
  // With no session {remaining} and {task} are empty, while {status} still names the state.
  EXPECT_EQ(run({"timer", "status", "--format", "[{remaining}|{task}|{status}]"}).out,
            "[||idle]\n");

  const Result started = run({"timer", "start", "Write report", "--for", "25m"});
  ASSERT_EQ(started.status, kSucceeded) << started.err;
  EXPECT_EQ(started.out, "25:00 left · Write report\n");
  // 6 min 18 s is 378 s, so 1500 - 378 = 1122 s remain, shown as 18:42.
  app.clock.advance(6 * 60'000 + 18'000);
  EXPECT_EQ(run({"timer", "status"}).out, "18:42 left · Write report\n");
  EXPECT_EQ(run({"timer", "status", "--format", "{remaining} {task}"}).out, "18:42 Write report\n");
  // 1122 s round up to 19 minutes, and the outer pairs of braces print as single ones around the
  // status.
  EXPECT_EQ(run({"timer", "status", "--format", "{minutes}m {{{status}}} {seconds}"}).out,
            "19m {running} 1122\n");
  EXPECT_EQ(json_of(run({"timer", "status", "--json"})), app.ok("get_timer_state"));

  EXPECT_EQ(run({"timer", "pause"}).out, "Paused · 18:42 left · Write report\n");
  // The refusal comes from the command itself, so it ends with status 1 and the command's own
  // wording.
  const Result again = run({"timer", "pause"});
  EXPECT_EQ(again.status, kFailed);
  EXPECT_EQ(again.err, "vyn: Timer is already paused\n");
  EXPECT_EQ(run({"timer", "resume"}).out, "18:42 left · Write report\n");
  EXPECT_EQ(run({"timer", "stop"}).out, "No focus session\n");
  // Events go to the windows as for any command.
  bool stopped = false;
  // Other events may be in the list as well, so one match anywhere is enough.
  for (const auto& event : app.os->events()) stopped |= event.name == "timer:stopped";
  EXPECT_TRUE(stopped);
}

TEST_F(CliTest, NotesAreMadeFromStandardInputAndSearched) {
  const Result made =
      run({"note", "new", "Groceries", "--text", "-"}, "# Groceries\n\nbuy oat milk\n");
  ASSERT_EQ(made.status, kSucceeded) << made.err;
  const Json notes = app.ok("list_notes");
  std::string id;
  // Searches by title instead of taking the first note, since the list may hold others.
  for (const Json& note : notes) {
    if (note["title"] == "Groceries") id = note["id"];
  }
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(made.out, id + "  Groceries\n");
  EXPECT_NE(app.ok("read_note", {{"id", id}})["content"].get<std::string>().find("buy oat milk"),
            std::string::npos);

  const Result found = run({"note", "search", "oat", "milk"});
  EXPECT_EQ(found.status, kSucceeded);
  // Only the start is compared, because a snippet may follow the title.
  EXPECT_TRUE(found.out.starts_with(id + "  Groceries")) << found.out;
  EXPECT_EQ(json_of(run({"note", "search", "oat", "milk", "--json"})),
            app.ok("search_notes", {{"query", "oat milk"}}));
}

TEST_F(CliTest, ClipAddCopiesStandardInputAndTheHistoryRecordsItAsAnyCopy) {
  // 1,048,576 bytes, below kMaxInputBytes, so a verb may read it in full.
  const std::string megabyte(1 << 20, 'x');
  const Result large = run({"clip", "add", "-"}, megabyte);
  ASSERT_EQ(large.status, kSucceeded) << large.err;
  EXPECT_EQ(app.os->clipboard(), megabyte);
  // The test drives the watcher by hand. A tick is needed after each copy, before the next one
  // overwrites the clipboard.
  clipboard_watch_tick(app.app->context());
  // Larger than any copy the history records.
  EXPECT_EQ(run({"clip", "list"}).out, "");

  ASSERT_EQ(run({"clip", "add", "-"}, "https://example.com/a").status, kSucceeded);
  clipboard_watch_tick(app.app->context());
  ASSERT_EQ(run({"clip", "add", "-"}, "plain words").status, kSucceeded);
  clipboard_watch_tick(app.app->context());
  // Newest first, with the category padded to 8 characters plus a two-space gap.
  EXPECT_EQ(run({"clip", "list"}).out,
            "1  Text      plain words\n2  Links     https://example.com/a\n");
  EXPECT_EQ(run({"clip", "list", "--category", "Links"}).out,
            "1  Links     https://example.com/a\n");
  EXPECT_EQ(json_of(run({"clip", "list", "--json"})), app.ok("get_clipboard_history"));

  ASSERT_EQ(run({"clip", "copy", "2"}).status, kSucceeded);
  EXPECT_EQ(app.os->clipboard(), "https://example.com/a");
  // No tick follows the copy of item 2, so the history still holds two items and 3 is just past
  // the end.
  const Result missing = run({"clip", "copy", "3"});
  EXPECT_EQ(missing.status, kFailed);
  EXPECT_EQ(missing.err, "vyn: the clipboard history has no item 3 (it holds 2)\n");
}

TEST_F(CliTest, ShowOpensEachWindow) {
  // Pairs the word given to show with the label of the window it must open.
  const std::pair<std::string_view, std::string_view> windows[] = {
      {"quick-note", "quick_note"},
      {"clipboard-panel", "clipboard_panel"},
      {"timer", "floating_timer"},
      {"main", "main"},
  };
  // Hidden first, so that finding it visible later is the work of "show main".
  app.ok("hide_main_window");
  for (const auto& [name, label] : windows) {
    EXPECT_EQ(run({"show", name}).status, kSucceeded) << name;
    EXPECT_TRUE(app.os->window(label)->visible) << name;
  }
}

TEST_F(CliTest, UsageErrorsExitWithTwoBeforeAnyCommandRuns) {
  // Covers the separate checks: actions, word counts, options and their values. "1h30" ends in a
  // number with no unit, "m" is a unit with no number, and 30 February is not a day.
  const std::vector<std::vector<std::string_view>> cases = {
      {"task"},
      {"task", "remove", "x"},
      {"task", "add"},
      {"task", "add", "a", "b"},
      {"task", "add", "a", "--at", "25:00"},
      {"task", "add", "a", "--at"},
      {"task", "add", "a", "--for", "1h30"},
      {"task", "add", "a", "--for", "half an hour"},
      {"task", "add", "a", "--date", "2027-02-30"},
      {"task", "list", "--verbose"},
      {"task", "list", "--json=yes"},
      {"timer", "start", "a", "--for", "m"},
      {"timer", "status", "--json", "--format", "{task}"},
      {"timer", "status", "--format", "{left}"},
      {"clip", "copy", "0"},
      {"clip", "copy", "first"},
      {"clip", "add", "some text"},
      {"show", "settings"},
      {"show"},
  };
  for (const auto& args : cases) {
    // Cleared for each case, so that the names seen afterwards belong to this run.
    client.names.clear();
    const Result result = run(args);
    std::string joined;
    for (std::string_view arg : args) joined += std::string(arg) + ' ';
    EXPECT_EQ(result.status, kUsageError) << joined << result.err;
    EXPECT_TRUE(result.err.starts_with("vyn: ")) << joined << result.err;
    EXPECT_EQ(result.out, "") << joined;
    // --format is checked against the answer; everything else before asking.
    if (args[1] != "status") EXPECT_TRUE(client.names.empty()) << joined;
  }
  // Confirms that none of the refused "task add" cases created a task.
  EXPECT_TRUE(app.ok("get_tasks").empty());
}

TEST_F(CliTest, HelpForAVerbAndAnUnreachableCopy) {
  const Result help = run({"timer", "status", "--help"});
  EXPECT_EQ(help.status, kSucceeded);
  EXPECT_TRUE(help.out.starts_with("usage: vyn timer status")) << help.out;
  // Help is answered from the table alone, so it needs no running copy.
  EXPECT_TRUE(client.names.empty());

  client.unreachable = true;
  const Result result = run({"task", "list"});
  // An unreachable copy gives status 1, the same as a command that failed.
  EXPECT_EQ(result.status, kFailed);
  EXPECT_EQ(result.err, "vyn: no copy of vyn answers\n");
}

TEST(CommandChannelTest, OnlyWellFormedCommandsRun) {
  // Counts how often the runner is reached, to show that refused requests never get that far.
  int runs = 0;
  const shared::CommandRunner runner = [&](std::string_view, const Json&) {
    ++runs;
    return DispatchOutcome{DispatchOutcome::Kind::Ok, Json(nullptr)};
  };
  EXPECT_EQ(
      shared::answer_command_request(R"({"kind":"invoke","name":"get_tasks","args":{}})", runner),
      "{\"ok\":null}\n");
  // Empty text, broken JSON, a non-object, other message kinds and a name that is not a string
  // must each get a bridgeError answer.
  for (const char* request :
       {"", "not json", "[1]", R"({"kind":"emit","name":"tasks:changed","payload":[]})",
        R"({"kind":"windowOp","op":"close"})", R"({"kind":"invoke","name":3})"}) {
    const std::string answer = shared::answer_command_request(request, runner);
    EXPECT_TRUE(answer.starts_with("{\"bridgeError\":")) << request << " → " << answer;
  }
  // The single run is the well-formed request above.
  EXPECT_EQ(runs, 1);
  auto reply = read_reply_line(R"({"err":{"TaskNotFound":"x"}})");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->kind, CommandReply::Kind::Error);
  // A reply holding both "ok" and "err" is ambiguous and must not be read as either.
  EXPECT_FALSE(read_reply_line(R"({"ok":1,"err":2})"));
}

}  // namespace
}  // namespace vyn::cli
