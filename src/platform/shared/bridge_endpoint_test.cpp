// The core's end of the bridge with the backend's hooks faked: what each
// message is answered with under both transports, the order of events and
// answers, commands held until the core is there, and pages outside the
// interface, which are never answered.
#include "platform/shared/bridge_endpoint.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>

namespace vyn::shared {
namespace {

// Drives a real BridgeEndpoint from a single thread and compares what it did, as lines of text,
// with what is expected. A message enters through receive(); a fake hook answers, abandons or
// queues, and drain() plays the event loop. Answers, releases and delivered events all end in one
// log, so a single comparison checks content, count and order. The parameter runs each test under
// both transports, and the message() and reply() helpers hide the difference: only web messages
// carry a call number.
constexpr const char* kOrigin = "https://app.vyn.localhost";
constexpr const char* kPage = "https://app.vyn.localhost/index.html";

// Delivers events as a backend does: queued to the event-loop thread, into
// the same log as the answers, so their order shows.
class QueuedEvents final : public EventSink {
 public:
  QueuedEvents(std::deque<std::function<void()>>& main, std::vector<std::string>& log)
      : main_(main), log_(log) {}
  // The line is built at once, so it holds its own copy of the name and payload, but it is logged
  // only when the queued task runs. The event therefore takes its place among answers posted to
  // the same queue.
  void emit(std::string_view event, const CompactJson& payload) override {
    main_.push_back([this, line = "event " + std::string(event) + " " + payload.text()] {
      log_.push_back(line);
    });
  }

 private:
  std::deque<std::function<void()>>& main_;
  std::vector<std::string>& log_;
};

// Member order matters here. `events` keeps references to the queue and the log, so it is declared
// after them; `endpoint` keeps a reference to `events`, so it is declared last and destroyed
// first.
class BridgeEndpointTest : public ::testing::TestWithParam<BridgeTransport> {
 protected:
  // Built in the body, when every member the hooks and the endpoint refer to exists. No command
  // runner is set yet, so a test that needs commands to run calls set_runner() itself.
  BridgeEndpointTest() { endpoint.emplace(GetParam(), kOrigin, events, hooks()); }

  BridgeEndpoint::Hooks hooks() {
    BridgeEndpoint::Hooks hooks;
    hooks.reply = [this](const BridgeEndpoint::Caller& caller, const std::string& text) {
      log.push_back("reply " + caller.label + "#" + std::to_string(caller.mark) + " " + text);
    };
    hooks.abandon = [this](const BridgeEndpoint::Caller& caller) {
      log.push_back("abandon " + caller.label + "#" + std::to_string(caller.mark));
    };
    // Refusing with false is the hook's sign that the loop is closed; the endpoint then abandons
    // the caller of an emitted event instead of waiting for an answer that cannot arrive.
    hooks.post_to_main = [this](BridgeEndpoint::Task task) {
      if (main_closed) return false;
      main_queue.push_back(std::move(task));
      return true;
    };
    // The workers: the command runs at once; its answer is queued behind
    // what it emitted.
    hooks.run_in_background = [this](BridgeEndpoint::Task task) {
      if (background_stopped) return false;
      task();
      return true;
    };
    // Records the operation before choosing a result, so failing ones are listed too. The results
    // differ on purpose: false, true, a failure text and null each give a different envelope.
    hooks.window_operation = [this](std::string_view label,
                                    WindowOperation operation) -> Outcome<Json> {
      operations.emplace_back(std::string(label), operation);
      switch (operation) {
        case WindowOperation::kIsMaximized:
          return Json(false);
        case WindowOperation::kToggleMaximize:
          return Json(true);
        case WindowOperation::kStartDrag:
          return failure("no pointer to drag with");
        default:
          return Json(nullptr);
      }
    };
    return hooks;
  }

  // Runs what was queued for the event-loop thread, in order, until nothing is left.
  void drain() {
    // The limit of 1000 turns ends the loop even if tasks keep queueing new ones. Each task is
    // taken off the queue before it runs, so work it adds goes to the back and is still run in
    // this drain.
    for (int turn = 0; turn < 1000 && !main_queue.empty(); ++turn) {
      auto task = std::move(main_queue.front());
      main_queue.pop_front();
      task();
    }
  }

  // Commands already held by the endpoint run inside this call, before it returns; their answers
  // are only queued. Every call is noted in `ran`, including the one for an unknown name.
  void set_runner() {
    endpoint->set_command_runner([this](std::string_view name, const Json& args) {
      ran.emplace_back(std::string(name), args);
      if (name == "no_such_command") {
        return DispatchOutcome{DispatchOutcome::Kind::BridgeError,
                               "Unknown command: no_such_command"};
      }
      if (name == "resume_timer") {
        return DispatchOutcome{DispatchOutcome::Kind::Error, "TimerAlreadyRunning"};
      }
      // Emitted while the command runs, so the event enters the queue before the endpoint posts
      // the command's answer.
      if (name == "open_quick_note_window") events.emit("quick_note:opened", nullptr);
      return DispatchOutcome{DispatchOutcome::Kind::Ok, Json{{"x", 1}}};
    });
  }

  // A message as the page's bridge script writes it: with its call number
  // where the transport carries one.
  static std::string message(uint64_t id, Json body) {
    // `body` has to be a JSON object, since the number is added as a member. Under the other
    // transport `id` is dropped and the endpoint keeps the call number 0.
    if (GetParam() == BridgeTransport::kWebMessages) body["id"] = id;
    return body.dump();
  }

  // The log line of the answer `envelope` to call `id` of the caller main#`mark`.
  static std::string reply(uint64_t mark, uint64_t id, const Json& envelope) {
    const std::string text = GetParam() == BridgeTransport::kWebMessages
                                 ? reply_message_text(id, envelope.dump())
                                 : envelope.dump();
    return "reply main#" + std::to_string(mark) + " " + text;
  }

  static std::string abandoned(uint64_t mark) { return "abandon main#" + std::to_string(mark); }

  // The caller's window is fixed to "main"; a test for another window calls the endpoint directly.
  // `mark` returns in the log line, which shows which caller was served.
  void receive(uint64_t mark, std::string_view text, std::string_view page = kPage) {
    endpoint->receive({"main", mark}, page, text);
  }

  std::deque<BridgeEndpoint::Task> main_queue;
  bool main_closed = false;
  bool background_stopped = false;
  std::vector<std::string> log;
  std::vector<std::pair<std::string, WindowOperation>> operations;
  std::vector<std::pair<std::string, Json>> ran;
  QueuedEvents events{main_queue, log};
  std::optional<BridgeEndpoint> endpoint;
};

// Each TEST_P below runs once per transport. The lambda supplies the suffix of the test's name,
// which googletest accepts only if it is unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Transports, BridgeEndpointTest,
                         ::testing::Values(BridgeTransport::kScriptMessageWithReply,
                                           BridgeTransport::kWebMessages),
                         [](const auto& info) {
                           return info.param == BridgeTransport::kWebMessages
                                      ? std::string("WebMessages")
                                      : std::string("ScriptMessageWithReply");
                         });

TEST_P(BridgeEndpointTest, EachMessageIsAnsweredWithItsEnvelope) {
  set_runner();
  struct Case {
    Json body;
    Json envelope;
  };
  // Refusals come from two places. The unknown command reaches the runner, which reports it,
  // whereas array arguments, a numeric name, "spin" and the last two bodies are turned down while
  // the request is read.
  const Case cases[] = {
      {{{"kind", "invoke"}, {"name", "get_floating_window_position"}, {"args", Json::object()}},
       {{"ok", {{"x", 1}}}}},
      {{{"kind", "invoke"}, {"name", "resume_timer"}}, {{"err", "TimerAlreadyRunning"}}},
      {{{"kind", "invoke"}, {"name", "no_such_command"}, {"args", Json::object()}},
       {{"bridgeError", "Unknown command: no_such_command"}}},
      {{{"kind", "invoke"}, {"name", "get_tasks"}, {"args", Json::array({1, 2})}},
       {{"bridgeError", "arguments must be an object"}}},
      {{{"kind", "invoke"}, {"name", 7}}, {{"bridgeError", "command name must be a string"}}},
      {{{"kind", "windowOp"}, {"op", "isMaximized"}}, {{"ok", false}}},
      {{{"kind", "windowOp"}, {"op", "toggleMaximize"}}, {{"ok", true}}},
      {{{"kind", "windowOp"}, {"op", "startDrag"}}, {{"err", "no pointer to drag with"}}},
      {{{"kind", "windowOp"}, {"op", "spin"}}, {{"bridgeError", "unknown window operation: spin"}}},
      {{{"name", "get_tasks"}}, {{"bridgeError", "malformed bridge message"}}},
      {{{"kind", "launch"}}, {{"bridgeError", "unknown bridge message: launch"}}},
  };
  uint64_t id = 0;
  for (const Case& c : cases) {
    ++id;
    log.clear();
    receive(id, message(id, c.body));
    drain();
    // Comparing the whole log with one line also proves that the message was answered exactly once
    // and that nothing was abandoned.
    EXPECT_EQ(log, std::vector<std::string>{reply(id, id, c.envelope)}) << c.body.dump();
  }
  // The arguments reached the command as sent; an absent object is empty.
  ASSERT_EQ(ran.size(), 3u);
  EXPECT_EQ(ran[1], (std::pair<std::string, Json>{"resume_timer", Json::object()}));
  // "spin" is missing from this list because a name that cannot be read as an operation is refused
  // before the hook is called.
  EXPECT_EQ(operations, (std::vector<std::pair<std::string, WindowOperation>>{
                            {"main", WindowOperation::kIsMaximized},
                            {"main", WindowOperation::kToggleMaximize},
                            {"main", WindowOperation::kStartDrag}}));
}

TEST_P(BridgeEndpointTest, APageOutsideTheInterfaceIsNeverAnsweredNorHeard) {
  set_runner();
  const std::string invoke =
      message(1, {{"kind", "invoke"}, {"name", "get_tasks"}, {"args", Json::object()}});
  const std::string emit = message(2, {{"kind", "emit"}, {"name", "app:theme_changed"}});
  const std::string close = message(3, {{"kind", "windowOp"}, {"op", "close"}});
  // The second page begins with the whole text of the origin but continues the host name, so a
  // plain prefix comparison would wrongly accept it. The third differs in its scheme only.
  for (const char* page : {"https://example.com/", "https://app.vyn.localhost.example/index.html",
                           "http://app.vyn.localhost/index.html", "about:blank", ""}) {
    log.clear();
    // The broken text "{" gets the same treatment as the valid messages because the page is
    // checked before the text is parsed. Four messages thus give four releases and no answer.
    for (const std::string& text : {invoke, emit, close, std::string("{")}) {
      receive(7, text, page);
    }
    drain();
    EXPECT_EQ(log, std::vector<std::string>(4, abandoned(7))) << page;
  }
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(operations.empty());
}

TEST_P(BridgeEndpointTest, TextThatIsNotAMessageIsRefusedOrWhereNobodyCanBeToldDropped) {
  struct Case {
    const char* text;
    Json refusal;  // the answer where the transport needs no call number; null: none yet
  };
  // No runner is set in this test. The last text is a valid command except for its id, a string
  // instead of a number: web messages drop it, while the other transport ignores the id and holds
  // the command, leaving the log empty.
  const Case cases[] = {
      {"{", {{"bridgeError", "malformed bridge message"}}},
      {"", {{"bridgeError", "malformed bridge message"}}},
      {"[1, 2]", {{"bridgeError", "malformed bridge message"}}},
      {"\"invoke\"", {{"bridgeError", "malformed bridge message"}}},
      {R"({"kind": "invoke", "id": -1})", {{"bridgeError", "command name must be a string"}}},
      {R"({"kind": "invoke", "id": "1", "name": "get_tasks"})", nullptr},
  };
  for (const Case& c : cases) {
    log.clear();
    receive(1, c.text);
    drain();
    if (GetParam() == BridgeTransport::kWebMessages) {
      // A web message's answer finds its promise by the call's number:
      // without one there is nobody to tell.
      EXPECT_EQ(log, std::vector<std::string>{abandoned(1)}) << c.text;
    } else if (c.refusal.is_null()) {
      EXPECT_TRUE(log.empty()) << c.text;  // a command, waiting for the core
    } else {
      // The call number 0 has no effect here, since reply() uses it only for web messages.
      EXPECT_EQ(log, std::vector<std::string>{reply(1, 0, c.refusal)}) << c.text;
    }
  }
}

TEST_P(BridgeEndpointTest, CommandsWaitForTheCoreAndThenRunInTheirOrder) {
  receive(1, message(1, {{"kind", "invoke"}, {"name", "get_tasks"}}));
  receive(2, message(2, {{"kind", "invoke"}, {"name", "resume_timer"}}));
  drain();
  EXPECT_TRUE(log.empty());
  set_runner();
  // Setting the runner has already run both commands, but their answers sit in the queue until
  // this second drain.
  drain();
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_EQ(ran[0].first, "get_tasks");
  EXPECT_EQ(ran[1].first, "resume_timer");
  EXPECT_EQ(log, (std::vector<std::string>{reply(1, 1, {{"ok", {{"x", 1}}}}),
                                           reply(2, 2, {{"err", "TimerAlreadyRunning"}})}));
}

TEST_P(BridgeEndpointTest, EventsComeBeforeTheAnswerOfWhatCausedThem) {
  set_runner();
  // A command's events, then its answer.
  receive(1, message(1, {{"kind", "invoke"}, {"name", "open_quick_note_window"}}));
  drain();
  // An event a page emits reaches every window before the page's promise settles.
  receive(2, message(2, {{"kind", "emit"},
                         {"name", "app:theme_changed"},
                         {"payload", {{"theme", "dark"}}}}));
  drain();
  EXPECT_EQ(log,
            (std::vector<std::string>{
                "event quick_note:opened null", reply(1, 1, {{"ok", {{"x", 1}}}}),
                "event app:theme_changed {\"theme\":\"dark\"}", reply(2, 2, {{"ok", nullptr}})}));
}

TEST_P(BridgeEndpointTest, AWindowIsClosedOnlyAfterThePageHasItsAnswer) {
  receive(1, message(1, {{"kind", "windowOp"}, {"op", "close"}}));
  // Checked before any drain: the answer is given within receive(), while the close itself is
  // still queued.
  EXPECT_EQ(log, std::vector<std::string>{reply(1, 1, {{"ok", nullptr}})});
  EXPECT_TRUE(operations.empty());
  drain();
  EXPECT_EQ(
      operations,
      (std::vector<std::pair<std::string, WindowOperation>>{{"main", WindowOperation::kClose}}));
  // An operation always goes to the caller's own window.
  endpoint->receive({"floating_timer", 2}, kPage,
                    message(2, {{"kind", "windowOp"}, {"op", "isMaximized"}}));
  EXPECT_EQ(operations.back(), (std::pair<std::string, WindowOperation>{
                                   "floating_timer", WindowOperation::kIsMaximized}));
  // Spelled out by hand because reply() writes lines for the window "main" only.
  const std::string expected = GetParam() == BridgeTransport::kWebMessages
                                   ? reply_message_text(2, R"({"ok":false})")
                                   : R"({"ok":false})";
  EXPECT_EQ(log.back(), "reply floating_timer#2 " + expected);
}

TEST_P(BridgeEndpointTest, WithoutWindowOperationsThePageIsToldSo) {
  BridgeEndpoint::Hooks without = hooks();
  without.window_operation = nullptr;
  // Replaces the endpoint the fixture built; the old one is destroyed first. The operation is a
  // known one, so the refusal comes from the empty hook and not from reading the request.
  endpoint.emplace(GetParam(), kOrigin, events, std::move(without));
  receive(1, message(1, {{"kind", "windowOp"}, {"op", "minimize"}}));
  EXPECT_EQ(log, std::vector<std::string>{
                     reply(1, 1, {{"bridgeError", "window operations are not available"}})});
}

TEST_P(BridgeEndpointTest, CallsThatCanNoLongerBeAnsweredAreReleased) {
  set_runner();
  // The workers have stopped: the command is not run.
  background_stopped = true;
  receive(1, message(1, {{"kind", "invoke"}, {"name", "get_tasks"}}));
  EXPECT_EQ(log, std::vector<std::string>{abandoned(1)});
  // The event loop is closing: the emitter's answer cannot be queued.
  log.clear();
  main_closed = true;
  // The event still enters the queue, as QueuedEvents does not go through the closed hook. Without
  // a drain it is not logged, so the release of the caller is the only line.
  receive(2, message(2, {{"kind", "emit"}, {"name", "app:theme_changed"}}));
  EXPECT_EQ(log, std::vector<std::string>{abandoned(2)});
  EXPECT_TRUE(ran.empty());
}

TEST_P(BridgeEndpointTest, WorkQueuedForAnEndpointThatIsGoneDoesNothing) {
  set_runner();
  receive(1, message(1, {{"kind", "invoke"}, {"name", "get_tasks"}}));
  receive(2, message(2, {{"kind", "emit"}, {"name", "app:theme_changed"}}));
  receive(3, message(3, {{"kind", "windowOp"}, {"op", "close"}}));
  // Drops the answer to the close, which was given at once. Still queued are the command's answer,
  // the event, the emitter's answer and the close.
  log.clear();
  endpoint.reset();
  drain();
  EXPECT_EQ(ran.size(), 1u);  // the command ran before the endpoint went
  // The event survives because its task belongs to `events`, not to the endpoint. The other three
  // tasks find the endpoint's `alive_` mark gone and do nothing.
  EXPECT_EQ(log, std::vector<std::string>{"event app:theme_changed null"});
  EXPECT_TRUE(operations.empty());
}

}  // namespace
}  // namespace vyn::shared
