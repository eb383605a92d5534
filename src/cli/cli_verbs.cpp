/*
 * Runs one verb from the command line to its exit status. run_verb finds the row for the words in
 * the table, read_invocation sorts the remaining arguments into words, values and flags, and the
 * row's handler gets both in a Run. A handler checks its options, sends commands through Run::call
 * and prints the answer as JSON or as a line for a person. Errors are written where they are
 * found, so a nullopt from call, text_of or find_task means the message is already out and the
 * handler just returns kFailed.
 */
#include "cli/cli_verbs.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "cli/cli_values.h"
#include "common/json_fields.h"
#include "error/app_error.h"
#include "services/reminder_service/reminder_service.h"
#include "text/unicode_text.h"
#include "tray/tray_countdown.h"

namespace vyn::cli {
namespace {

// A verb's options and words as given.
struct Invocation {
  std::vector<std::string> words;             // after the verb
  std::map<std::string, std::string> values;  // --name value
  std::vector<std::string> flags;             // --name
  bool has(std::string_view flag) const { return std::ranges::find(flags, flag) != flags.end(); }
  // nullopt means the option was not given; "--text=" is given, with an empty value.
  std::optional<std::string> value(const std::string& name) const {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
};

// Holds the bare problem; run_verb adds the "vyn: " prefix and the verb's usage line.
struct UsageError {
  std::string text;
};

class Run;
using VerbHandler = int (*)(Run& run);

struct OptionDefinition {
  std::string_view name;  // without the dashes
  // Decides whether read_invocation takes the following argument as the option's value.
  bool takes_value;
};

struct VerbDefinition {
  std::string_view group;
  std::string_view action;  // empty: the group is the verb ("show")
  std::string_view usage;   // the words after "vyn"
  std::string_view summary;
  std::vector<OptionDefinition> options;
  // Handlers that read words[0] do so without a check and rely on this being at least 1 in their
  // row.
  size_t min_words;
  size_t max_words;  // SIZE_MAX: any number
  VerbHandler handler;
};

constexpr size_t kAnyNumber = SIZE_MAX;

// What one verb needs while it runs: its invocation, the streams and the
// connection to the copy.
class Run {
 public:
  // The verb, the streams and the client are kept as references and must outlive the Run; the
  // invocation is moved in and owned.
  Run(const VerbDefinition& verb, Invocation invocation, CliIo& io, CommandClient& client)
      : verb(verb), invocation(std::move(invocation)), io(io), client_(client) {}

  // Runs a command; nullopt (with the one-line error written) when it failed.
  std::optional<Json> call(std::string_view name, const Json& args = Json::object()) {
    // Failure comes in two layers: no reply at all, or a reply that carries an error. Both end as
    // one line on the error stream, so callers need only test for nullopt.
    auto reply = client_.call(name, args);
    if (!reply) {
      io.err << "vyn: " << reply.error() << '\n';
      return std::nullopt;
    }
    switch (reply->kind) {
      case CommandReply::Kind::Ok:
        return std::move(reply->value);
      case CommandReply::Kind::Error:
        io.err << "vyn: " << error_display_text(reply->value) << '\n';
        return std::nullopt;
      case CommandReply::Kind::BridgeError:
        io.err << "vyn: the running copy refused " << name << ": "
               << error_display_text(reply->value) << '\n';
        return std::nullopt;
    }
    // The cases above return for the three kinds; this covers a value outside them.
    return std::nullopt;
  }
  // Writes the message and answers the exit status, so that a handler can return the call
  // directly.
  int usage_error(std::string_view problem) {
    io.err << "vyn: " << problem << "\nusage: vyn " << verb.usage << '\n';
    return kUsageError;
  }
  int fail(std::string_view problem) {
    io.err << "vyn: " << problem << '\n';
    return kFailed;
  }
  bool json() const { return invocation.has("json"); }
  // Prints `answer` as the command gave it.
  void print_json(const Json& answer) {
    // An indent of -1 keeps the answer on one line, and the replace handler substitutes invalid
    // UTF-8 where dump would otherwise throw.
    io.out << answer.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  }
  // The text an option names: "-" reads standard input.
  std::optional<std::string> text_of(const std::string& value) {
    if (value != "-") return value;
    auto input = io.read_input();
    if (!input) {
      io.err << "vyn: could not read standard input: " << input.error() << '\n';
      return std::nullopt;
    }
    return std::move(*input);
  }

  const VerbDefinition& verb;
  const Invocation invocation;
  CliIo& io;

 private:
  // Private, so that handlers send commands through call() and failures are reported in one way.
  CommandClient& client_;
};

// --- What people read ------------------------------------------------------------

std::string text_field(const Json& object, const char* key) {
  // A null pointer here becomes empty text, which lets the line builders below test for empty()
  // alone.
  const std::string* text = string_member(object, key);
  return text != nullptr ? *text : std::string();
}

std::string padded(std::string text, size_t width) {
  // Counts code points, not bytes, so that letters of several bytes do not shorten the padding.
  // Text longer than the width is kept whole, not cut.
  const size_t length = text::code_point_count(text);
  if (length < width) text.append(width - length, ' ');
  return text;
}

// "3f2a9c1e  pending      2027-01-05 14:30  45 min  Write report".
std::string task_line(const Json& task) {
  std::string status = text_field(task, "status");
  if (status == "in_progress") status = "in progress";
  std::string when = text_field(task, "scheduledDate");
  const std::string time = text_field(task, "scheduledTime");
  // The space goes in only after a date, so a task with just a time shows "14:30" with no gap
  // before it.
  if (!time.empty()) when += (when.empty() ? "" : " ") + time;
  if (when.empty()) when = "-";
  const uint64_t duration = non_negative_integer_member(task, "duration").value_or(0);
  // Eight characters of the id are enough to type back, since find_task accepts a unique start of
  // four or more. The widths fit the longest usual texts: "in progress" is 11 characters and
  // "2027-01-05 14:30" is 16.
  return text_field(task, "id").substr(0, 8) + "  " + padded(status, 11) + "  " + padded(when, 16) +
         "  " + padded(duration_text(duration), 8) + "  " + text_field(task, "title");
}

// The timer's state for a person: the tray's text while a session runs.
std::string timer_line(const Json& state) {
  const std::string status = text_field(state, "status");
  const std::string title = text_field(state, "taskTitle");
  if (status == "running" || status == "paused") {
    // Rebuilds just the fields filled in here from the JSON, so that the wording comes from the
    // tray's own function and is not repeated.
    TimerState timer;
    timer.status = status == "running" ? TimerStatus::Running : TimerStatus::Paused;
    if (!title.empty()) timer.task_title = title;
    timer.remaining_secs = state.value("remainingSecs", uint64_t{0});
    return tray::status_for(timer).text;
  }
  // A completed session is worded here; whatever other status arrives, "idle" included, falls
  // through to the last line.
  if (status == "completed") return title.empty() ? "Completed" : "Completed · " + title;
  return "No focus session";
}

// `format` with {remaining}, {minutes}, {seconds}, {task} and {status}
// filled in ({{ and }} for braces); nullopt names the first unknown field.
std::expected<std::string, std::string> formatted_timer(std::string_view format,
                                                        const Json& state) {
  // On failure the error holds the offending piece as typed, such as "{left}"; a brace that is
  // never closed gives the rest of the format from that brace on.
  const std::string status = text_field(state, "status");
  const bool in_session = status == "running" || status == "paused";
  const uint64_t seconds = in_session ? state.value("remainingSecs", uint64_t{0}) : 0;
  // Outside a session the three time fields are empty, not zero. Minutes round up: 1122 seconds
  // give (1122 + 59) / 60 = 19, and exactly 1200 give 20. The transparent std::less<> lets find
  // take a string_view without building a string.
  const std::map<std::string, std::string, std::less<>> fields = {
      {"remaining", in_session ? tray::countdown_text(seconds) : ""},
      {"minutes", in_session ? std::to_string((seconds + 59) / 60) : ""},
      {"seconds", in_session ? std::to_string(seconds) : ""},
      {"task", text_field(state, "taskTitle")},
      {"status", status},
  };
  std::string text;
  for (size_t at = 0; at < format.size(); ++at) {
    const char c = format[at];
    // Doubled braces must be tested before a field. "{{{status}}}" then reads as a literal brace,
    // the field, and a literal brace, giving "{running}". A single closing brace outside a field
    // is copied as it stands.
    if ((c == '{' || c == '}') && at + 1 < format.size() && format[at + 1] == c) {
      text += c;
      ++at;
    } else if (c == '{') {
      const size_t close = format.find('}', at);
      if (close == std::string_view::npos) return std::unexpected(std::string(format.substr(at)));
      auto field = fields.find(format.substr(at + 1, close - at - 1));
      if (field == fields.end()) {
        return std::unexpected(std::string(format.substr(at, close - at + 1)));
      }
      text += field->second;
      // Stops on the closing brace; the loop's own step moves past it.
      at = close;
    } else {
      text += c;
    }
  }
  return text;
}

// --- Finding a task by what the user typed ------------------------------------------

// The id of the task `given` names: its id, a unique start of ids (at least
// four characters, as the list shows eight), or its title (exactly, then
// whatever the letter case). nullopt (with the error written) when none or
// several match.
std::optional<std::string> find_task(Run& run, const std::string& given) {
  auto tasks = run.call("get_tasks");
  if (!tasks) return std::nullopt;
  if (!tasks->is_array()) {
    run.fail("the running copy answered something unexpected");
    return std::nullopt;
  }
  // Collects the ids of the tasks that satisfy one test, so that each round can tell none, one and
  // several apart.
  const auto pick = [&](auto matches) -> std::vector<std::string> {
    std::vector<std::string> ids;
    for (const Json& task : *tasks) {
      if (matches(task)) ids.push_back(text_field(task, "id"));
    }
    return ids;
  };
  // Only the title rounds use the trimmed text; the id rounds compare what was given unchanged.
  const std::string trimmed(text::trim(given));
  const std::string lower = text::to_lower(trimmed);
  // Ordered from the strictest match to the loosest. With tasks titled "report" and "Report",
  // typing "report" finds the first in the exact round and the looser round is not consulted.
  const std::vector<std::vector<std::string>> rounds = {
      pick([&](const Json& task) { return text_field(task, "id") == given; }),
      given.size() >= 4
          ? pick([&](const Json& task) { return text_field(task, "id").starts_with(given); })
          : std::vector<std::string>{},
      pick([&](const Json& task) { return text_field(task, "title") == trimmed; }),
      pick([&](const Json& task) { return text::to_lower(text_field(task, "title")) == lower; }),
  };
  for (const auto& ids : rounds) {
    if (ids.size() == 1) return ids.front();
    // Several matches end the search at once, because a later round could otherwise settle on a
    // task the user did not mean.
    if (ids.size() > 1) {
      run.fail(std::to_string(ids.size()) + " tasks match \"" + given + "\"; name one by its id");
      return std::nullopt;
    }
  }
  run.fail("no task matches \"" + given + "\"");
  return std::nullopt;
}

// --- The verbs -----------------------------------------------------------------------

int print_answer(Run& run, const Json& answer, const std::string& line) {
  // --json takes precedence over the line. An empty line prints nothing, which is why show and the
  // clip verbs that copy are silent on success.
  if (run.json()) {
    run.print_json(answer);
  } else if (!line.empty()) {
    run.io.out << line << '\n';
  }
  return kSucceeded;
}

// The options are parsed before create_task is sent, so a bad one leaves no task behind. Fields
// whose option was not given are left out of the input, except for the date.
int task_add(Run& run) {
  Json input = {{"title", run.invocation.words[0]}};
  if (auto at = run.invocation.value("at")) {
    auto time = parse_time(*at);
    if (!time)
      return run.usage_error("--at takes a time of day such as 14:30, not \"" + *at + "\"");
    input["scheduledTime"] = *time;
  }
  if (auto length = run.invocation.value("for")) {
    auto seconds = parse_length(*length);
    if (!seconds)
      return run.usage_error("--for takes a length such as 45m or 1h30m, not \"" + *length + "\"");
    // The command takes seconds: "45m" is sent as 2700.
    input["duration"] = *seconds;
  }
  // Without --date the task is planned for today, as the planner plans it.
  const std::string date = run.invocation.value("date").value_or("today");
  // The default goes through the same parser as a typed day, so "today" is resolved against the
  // injected clock.
  auto day = parse_date(date, run.io.now_ms());
  if (!day) return run.usage_error("--date takes a day such as 2027-01-05, not \"" + date + "\"");
  input["scheduledDate"] = *day;
  auto task = run.call("create_task", {{"input", input}});
  if (!task) return kFailed;
  return print_answer(run, *task, task_line(*task));
}

int task_list(Run& run) {
  auto tasks = run.call("get_tasks");
  if (!tasks) return kFailed;
  // The JSON form passes the array on as answered, even when it is empty; the text form prints
  // nothing for an empty list.
  if (run.json()) return print_answer(run, *tasks, {});
  for (const Json& task : *tasks) run.io.out << task_line(task) << '\n';
  return kSucceeded;
}

int task_done(Run& run) {
  // Looks the task up first because complete_task takes a full id, while the user may have typed a
  // title or the start of an id.
  auto id = find_task(run, run.invocation.words[0]);
  if (!id) return kFailed;
  auto task = run.call("complete_task", {{"id", *id}});
  if (!task) return kFailed;
  return print_answer(run, *task, task_line(*task));
}

int timer_start(Run& run) {
  // Stays null without --for, so no length is chosen here and the command gets an explicit null.
  Json duration = nullptr;
  // Checked before find_task, which already sends a command; a bad length has to fail without
  // contacting the copy.
  if (auto length = run.invocation.value("for")) {
    auto seconds = parse_length(*length);
    if (!seconds)
      return run.usage_error("--for takes a length such as 25m, not \"" + *length + "\"");
    duration = *seconds;
  }
  auto id = find_task(run, run.invocation.words[0]);
  if (!id) return kFailed;
  auto state = run.call("start_timer", {{"input", {{"taskId", *id}, {"duration", duration}}}});
  if (!state) return kFailed;
  return print_answer(run, *state, timer_line(*state));
}

// One body serves pause, resume and stop. Each instantiation is a plain function taking only the
// Run, as VerbHandler requires.
template <const char* Command>
int timer_change(Run& run) {
  auto state = run.call(Command);
  if (!state) return kFailed;
  return print_answer(run, *state, timer_line(*state));
}
// Named arrays, because a string literal cannot be a template argument for a const char*
// parameter.
constexpr char kPauseTimer[] = "pause_timer";
constexpr char kResumeTimer[] = "resume_timer";
constexpr char kStopTimer[] = "stop_timer";

int timer_status(Run& run) {
  const std::optional<std::string> format = run.invocation.value("format");
  // Refused before asking for the state, as the conflict is visible from the options alone.
  if (format && run.json()) return run.usage_error("--json and --format cannot go together");
  auto state = run.call("get_timer_state");
  if (!state) return kFailed;
  if (format) {
    // An unknown field comes to light only here, after get_timer_state has answered, but still
    // counts as a usage error with status 2.
    auto text = formatted_timer(*format, *state);
    if (!text) {
      return run.usage_error(
          "--format knows {remaining}, {minutes}, {seconds}, {task} and "
          "{status}, not " +
          text.error());
    }
    run.io.out << *text << '\n';
    return kSucceeded;
  }
  return print_answer(run, *state, timer_line(*state));
}

int note_new(Run& run) {
  Json input = {{"title", run.invocation.words[0]}};
  if (auto text = run.invocation.value("text")) {
    // Read before create_note is sent, so that a failed read of standard input makes no note.
    auto content = run.text_of(*text);
    if (!content) return kFailed;
    input["content"] = std::move(*content);
  }
  auto note = run.call("create_note", {{"input", input}});
  if (!note) return kFailed;
  return print_answer(run, *note, text_field(*note, "id") + "  " + text_field(*note, "title"));
}

int note_search(Run& run) {
  std::string query;
  // Joins the words with single spaces: oat milk typed as two arguments searches like "oat milk"
  // in quotes.
  for (const std::string& word : run.invocation.words) query += (query.empty() ? "" : " ") + word;
  auto results = run.call("search_notes", {{"query", query}});
  if (!results) return kFailed;
  if (run.json()) return print_answer(run, *results, {});
  for (const Json& result : *results) {
    std::string line = text_field(result, "id") + "  " + text_field(result, "title");
    const std::string snippet = text_field(result, "snippet");
    if (!snippet.empty()) line += "  · " + snippet;
    run.io.out << line << '\n';
  }
  return kSucceeded;
}

int clip_list(Run& run) {
  Json args = Json::object();
  // Left out of the arguments when not given, so that the command sees no category rather than an
  // empty one.
  if (auto category = run.invocation.value("category")) args["category"] = *category;
  auto items = run.call("get_clipboard_history", args);
  if (!items) return kFailed;
  if (run.json()) return print_answer(run, *items, {});
  // Numbers start at 1, the form clip_copy takes.
  size_t number = 0;
  for (const Json& item : *items) {
    run.io.out << ++number << "  " << padded(text_field(item, "category"), 8) << "  "
               << text_field(item, "preview") << '\n';
  }
  return kSucceeded;
}

int clip_copy(Run& run) {
  const std::string& given = run.invocation.words[0];
  // The order matters: stoul throws on empty text and accepts a sign, so both are ruled out before
  // it is reached. Six digits at most keep it in range, and "0" or "000" is refused because items
  // count from 1.
  if (given.empty() || given.size() > 6 ||
      given.find_first_not_of("0123456789") != std::string::npos || std::stoul(given) == 0) {
    return run.usage_error("clip copy takes an item's number as clip list shows it, not \"" +
                           given + "\"");
  }
  const size_t number = std::stoul(given);
  auto items = run.call("get_clipboard_history");
  if (!items) return kFailed;
  // An answer that is not an array is treated like an empty history and reported as holding 0
  // items.
  if (!items->is_array() || number > items->size()) {
    return run.fail("the clipboard history has no item " + given + " (it holds " +
                    std::to_string(items->is_array() ? items->size() : 0) + ")");
  }
  // Item 2 is element 1 of the array. The content field goes back to the clipboard, not the
  // preview that clip_list prints.
  auto copied =
      run.call("copy_to_clipboard",
               {{"content", text_field((*items)[number - 1], "content")}, {"closePanel", false}});
  if (!copied) return kFailed;
  return print_answer(run, *copied, {});
}

int clip_add(Run& run) {
  // The dash is required so that text typed as an argument gets a usage error instead of being
  // ignored.
  if (run.invocation.words[0] != "-") {
    return run.usage_error("clip add reads the text from standard input: vyn clip add -");
  }
  auto text = run.text_of("-");
  if (!text) return kFailed;
  // Written to the system clipboard, so the history records it as it
  // records any copy (and leaves it out as it would leave that out).
  auto copied =
      run.call("copy_to_clipboard", {{"content", std::move(*text)}, {"closePanel", false}});
  if (!copied) return kFailed;
  return print_answer(run, *copied, {});
}

int show(Run& run) {
  // Maps the words a user types to command names. A new window needs an entry here and its word in
  // the error below and in the table's usage text.
  static const std::map<std::string, std::string, std::less<>> kWindows = {
      {"main", "show_main_window"},
      {"quick-note", "open_quick_note_window"},
      {"clipboard-panel", "open_clipboard_panel"},
      {"timer", "open_floating_window"},
  };
  auto window = kWindows.find(run.invocation.words[0]);
  if (window == kWindows.end()) {
    return run.usage_error("show takes main, quick-note, clipboard-panel or timer, not \"" +
                           run.invocation.words[0] + "\"");
  }
  auto shown = run.call(window->second);
  if (!shown) return kFailed;
  return print_answer(run, *shown, {});
}

// Shared by the rows that can print JSON. In a row without it, --json is an unknown option, so
// Run::json() is false there.
const OptionDefinition kJson{"json", false};

// A new verb is a row here plus its handler. Row order is the order in the help and in the list of
// actions run_verb prints. A row with an empty action must be alone in its group, since run_verb
// picks it by group only. The table is built on the first call and then stays put, so references
// into it remain valid.
const std::vector<VerbDefinition>& verbs() {
  static const std::vector<VerbDefinition> table = {
      {"task",
       "add",
       "task add TITLE [--at HH:MM] [--for LENGTH] [--date DAY] [--json]",
       "plan a task (for today unless --date says otherwise)",
       {{"at", true}, {"for", true}, {"date", true}, kJson},
       1,
       1,
       task_add},
      {"task", "list", "task list [--json]", "list the tasks", {kJson}, 0, 0, task_list},
      {"task", "done", "task done ID|TITLE [--json]", "complete a task", {kJson}, 1, 1, task_done},
      {"timer",
       "start",
       "timer start ID|TITLE [--for LENGTH] [--json]",
       "start a focus session on a task",
       {{"for", true}, kJson},
       1,
       1,
       timer_start},
      {"timer",
       "pause",
       "timer pause [--json]",
       "pause the session",
       {kJson},
       0,
       0,
       timer_change<kPauseTimer>},
      {"timer",
       "resume",
       "timer resume [--json]",
       "resume the paused session",
       {kJson},
       0,
       0,
       timer_change<kResumeTimer>},
      {"timer",
       "stop",
       "timer stop [--json]",
       "stop the session",
       {kJson},
       0,
       0,
       timer_change<kStopTimer>},
      {"timer",
       "status",
       "timer status [--json | --format TEXT]",
       "the session now; --format fills {remaining} {minutes} {seconds} {task} {status}",
       {{"format", true}, kJson},
       0,
       0,
       timer_status},
      {"note",
       "new",
       "note new TITLE [--text TEXT|-] [--json]",
       "make a note (--text -: its text from standard input)",
       {{"text", true}, kJson},
       1,
       1,
       note_new},
      {"note",
       "search",
       "note search WORDS... [--json]",
       "search the notes",
       {kJson},
       1,
       kAnyNumber,
       note_search},
      {"clip",
       "list",
       "clip list [--category NAME] [--json]",
       "the clipboard history, newest first, numbered",
       {{"category", true}, kJson},
       0,
       0,
       clip_list},
      {"clip",
       "copy",
       "clip copy N",
       "copy item N of clip list back to the clipboard",
       {},
       1,
       1,
       clip_copy},
      {"clip",
       "add",
       "clip add -",
       "copy standard input, as if copied in another program",
       {},
       1,
       1,
       clip_add},
      {"show", "", "show main|quick-note|clipboard-panel|timer", "show a window", {}, 1, 1, show},
  };
  return table;
}

// Reads the options of `verb` from `args`; words stay in order.
std::expected<Invocation, UsageError> read_invocation(const VerbDefinition& verb,
                                                      std::span<const std::string_view> args) {
  Invocation invocation;
  bool options_end = false;
  for (size_t at = 0; at < args.size(); ++at) {
    const std::string_view arg = args[at];
    // A lone "-" is a word, meaning standard input to the verbs that accept it, and so is anything
    // with a single dash. After "--" even text that begins with two dashes is a word, which allows
    // a title such as "--draft".
    if (options_end || arg == "-" || !arg.starts_with("--")) {
      invocation.words.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    std::string_view name = arg.substr(2);
    std::optional<std::string> inline_value;
    // Splits at the first equals sign, so "--text=a=b" gives the value "a=b".
    if (const size_t equals = name.find('='); equals != std::string_view::npos) {
      inline_value = std::string(name.substr(equals + 1));
      name = name.substr(0, equals);
    }
    auto option = std::ranges::find(verb.options, name, &OptionDefinition::name);
    if (option == verb.options.end()) {
      return std::unexpected(UsageError{"unknown option --" + std::string(name)});
    }
    if (!option->takes_value) {
      if (inline_value)
        return std::unexpected(UsageError{"--" + std::string(name) + " takes no value"});
      invocation.flags.emplace_back(name);
      continue;
    }
    if (!inline_value) {
      if (at + 1 >= args.size()) {
        return std::unexpected(UsageError{"--" + std::string(name) + " needs a value"});
      }
      // Takes the next argument whatever it looks like, which is what makes "--text -" work;
      // advancing the index keeps the loop from reading it again.
      inline_value = std::string(args[++at]);
    }
    // A second value would silently replace the first, so it is refused. A repeated flag is
    // harmless and accepted.
    if (invocation.values.contains(std::string(name))) {
      return std::unexpected(UsageError{"--" + std::string(name) + " is given twice"});
    }
    invocation.values[std::string(name)] = std::move(*inline_value);
  }
  // Counted after the loop, because options may stand before, between or after the words.
  if (invocation.words.size() < verb.min_words) {
    return std::unexpected(UsageError{
        "missing " +
        std::string(verb.min_words - invocation.words.size() == 1 ? "an argument" : "arguments")});
  }
  if (verb.max_words != kAnyNumber && invocation.words.size() > verb.max_words) {
    // Index max_words is the first word too many: "task add a b" allows one, so the message names
    // "b".
    return std::unexpected(
        UsageError{"too many arguments (\"" + invocation.words[verb.max_words] + "\")"});
  }
  return invocation;
}

}  // namespace

bool is_verb(std::string_view word) {
  return std::ranges::any_of(verbs(),
                             [&](const VerbDefinition& verb) { return verb.group == word; });
}

std::string verbs_usage() {
  std::string text;
  for (const VerbDefinition& verb : verbs()) {
    // Seven spaces are the width of "usage: ", so the lines align under a first line that begins
    // with it.
    std::string line = "       vyn " + std::string(verb.usage);
    text += line + '\n';
    text += "           " + std::string(verb.summary) + '\n';
  }
  return text;
}

int run_verb(std::span<const std::string_view> args, CliIo& io, CommandClient& client) {
  // The emptiness test must come first, as it guards args[0]. Past this point the group is known
  // to have a row.
  if (args.empty() || !is_verb(args[0])) {
    io.err << "vyn: unknown verb\n";
    return kUsageError;
  }
  const std::string_view group = args[0];
  // Tells groups that need an action, such as task, from a verb that stands alone, such as show.
  const bool grouped = std::ranges::any_of(verbs(), [&](const VerbDefinition& verb) {
    return verb.group == group && !verb.action.empty();
  });
  const VerbDefinition* verb = nullptr;
  std::span<const std::string_view> rest = args.subspan(1);
  if (grouped) {
    if (!rest.empty()) {
      for (const VerbDefinition& candidate : verbs()) {
        if (candidate.group == group && candidate.action == rest[0]) verb = &candidate;
      }
    }
    // Covers both a missing and an unknown action: "task" alone prints "vyn: task takes add, list,
    // done", and "task remove" adds what was typed.
    if (verb == nullptr) {
      io.err << "vyn: " << group << " takes ";
      std::string actions;
      for (const VerbDefinition& candidate : verbs()) {
        if (candidate.group == group)
          actions += (actions.empty() ? "" : ", ") + std::string(candidate.action);
      }
      io.err << actions << (rest.empty() ? "" : ", not \"" + std::string(rest[0]) + "\"") << '\n';
      return kUsageError;
    }
    // Drops the action, so that words[0] is the first argument after it.
    rest = rest.subspan(1);
  } else {
    // Dereferenced without a check because is_verb has already found a row with this group.
    verb = &*std::ranges::find(verbs(), group, &VerbDefinition::group);
  }
  // Looked for before the options are read, so help works even when required arguments are
  // missing, and no command is sent.
  if (std::ranges::find(rest, std::string_view("--help")) != rest.end()) {
    io.out << "usage: vyn " << verb->usage << "\n       " << verb->summary << '\n';
    return kSucceeded;
  }
  auto invocation = read_invocation(*verb, rest);
  if (!invocation) {
    io.err << "vyn: " << invocation.error().text << "\nusage: vyn " << verb->usage << '\n';
    return kUsageError;
  }
  Run run(*verb, std::move(*invocation), io, client);
  return verb->handler(run);
}

}  // namespace vyn::cli
