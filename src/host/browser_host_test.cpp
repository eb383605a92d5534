// The browser host end to end: the real `vyn --serve` in a child process over
// a temporary data folder, spoken to over HTTP on 127.0.0.1.
#include "host/browser_host.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "support/serving_child.h"
#include "support/test_support.h"

namespace vyn::host {
namespace {

using namespace std::chrono_literals;
using testing::EventStream;
using testing::Headers;
using testing::http_request;
using testing::ServingChild;

// Gives a test its own running host over its own data folder, so windows, clipboard and stored
// files start fresh and tests can change them freely.
class BrowserHost : public ::testing::Test {
 protected:
  // Port 0 stands for a child that printed no usable ready line. The fatal assertion here keeps
  // the test body from running against a host that is not there, and shows the child's error
  // output instead.
  void SetUp() override {
    child = std::make_unique<ServingChild>(data_home.path());
    ASSERT_NE(child->port(), 0) << "ready line: '" << child->ready_line() << "'\n"
                                << child->standard_error();
  }

  // For calls the bridge accepts. A command that fails on its own terms still answers 200 with an
  // "err" member, so callers compare the whole JSON; only rejected calls have another status, and
  // those go through child->post.
  Json invoke_json(const std::string& command, const Json& args = Json::object()) {
    const auto reply = child->invoke(command, args);
    EXPECT_EQ(reply.status, 200) << command << ": " << reply.body;
    return reply.json();
  }

  // Declared before the child, so it is destroyed after it: the folder outlives the process that
  // writes to it.
  vyn::testing::TempDir data_home;
  std::unique_ptr<ServingChild> child;
};

TEST_F(BrowserHost, PrintsOneReadyLineWithAddressAndALongUrlSafeToken) {
  // regex_match must cover the whole line, so nothing may follow the token. The pattern asks for
  // at least 22 characters, which the 43 of a real token satisfy, and a port that does not start
  // with 0.
  static const std::regex kReady(
      R"(Vyn is serving at http://127\.0\.0\.1:[1-9][0-9]*/#token=[A-Za-z0-9_-]{22,})");
  EXPECT_TRUE(std::regex_match(child->ready_line(), kReady)) << child->ready_line();
  // Every run gets its own token.
  vyn::testing::TempDir other_home;
  // Runs while the fixture's child is still alive, so the two cannot hold the same port. It has
  // its own data folder, so the two hosts share no files.
  ServingChild other(other_home.path());
  EXPECT_NE(other.token(), child->token());
  EXPECT_NE(other.port(), child->port());
}

// Reads /proc/net/tcp{,6}: every listening socket on the host's port is on
// 127.0.0.1.
TEST_F(BrowserHost, ListensOnlyOnTheLoopbackAddress) {
  // Gathers addresses from both tables, so a second listener on the same port, over IPv4 or IPv6,
  // would make the list longer than the single entry expected.
  std::vector<std::string> listening;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream stream(table);
    std::string line;
    // The first line of the table holds column titles, not a socket.
    std::getline(stream, line);
    while (std::getline(stream, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      const size_t colon = local.rfind(':');
      // State 0A is LISTEN. The port follows the colon in hexadecimal, hence base 16: 1F90 reads
      // as 8080. Connections that are merely open on the port have another state and are skipped.
      if (state != "0A" || std::stoi(local.substr(colon + 1), nullptr, 16) != child->port()) {
        continue;
      }
      listening.push_back(local.substr(0, colon));
    }
  }
  EXPECT_EQ(listening, std::vector<std::string>{"0100007F"});
}

TEST_F(BrowserHost, EmbeddedFilesNeedNoTokenAndCarryTheirType) {
  // The query belongs to the page's own script; the server still answers with the same index page.
  const auto page = http_request(child->port(), "GET", "/?window=quick_note");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.headers.at("content-type"), "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("id=\"root\""), std::string::npos);

  const auto icon = http_request(child->port(), "GET", "/icon.png");
  EXPECT_EQ(icon.status, 200);
  EXPECT_EQ(icon.headers.at("content-type"), "image/png");
  // The escape ends at P, which is no hexadecimal digit, so the literal is the byte 89 followed by
  // PNG, the start of the PNG signature.
  EXPECT_TRUE(icon.body.starts_with("\x89PNG"));

  EXPECT_EQ(http_request(child->port(), "GET", "/no-such-file.js").status, 404);
  // The path exists but takes no POST, so the answer is 405 rather than the 404 of an unknown
  // path.
  EXPECT_EQ(http_request(child->port(), "POST", "/index.html", {}, "{}").status, 405);
}

TEST_F(BrowserHost, TokenAndOriginRules) {
  const std::string own_origin = "http://127.0.0.1:" + std::to_string(child->port());
  const Headers token = child->auth();
  // One character too many here and one too few in the next: a token that merely contains the
  // right one, or is contained in it, must not pass.
  const Headers wrong = {{"X-Vyn-Token", child->token() + "x"}};
  const Headers truncated = {{"X-Vyn-Token", child->token().substr(1)}};
  const Headers token_and_own_origin = {{"X-Vyn-Token", child->token()}, {"Origin", own_origin}};
  const Headers token_and_foreign_origin = {{"X-Vyn-Token", child->token()},
                                            {"Origin", "http://evil.example"}};
  const Headers token_and_other_port = {{"X-Vyn-Token", child->token()},
                                        {"Origin", "http://127.0.0.1:1"}};
  struct Case {
    std::string method, target;
    Headers headers;
    int status;
  };
  // An origin must match the host's own down to the port, and a foreign one is refused even with
  // the right token, or for the page that needs no token. The query token does not count for a
  // command. The last three cases carry the right token, so they get past the 403 and show the
  // answers for a wrong method and for unknown paths.
  const std::vector<Case> cases = {
      {"POST", "/invoke/get_floating_window_position", {}, 403},
      {"POST", "/invoke/get_floating_window_position", wrong, 403},
      {"POST", "/invoke/get_floating_window_position", truncated, 403},
      {"POST", "/invoke/get_floating_window_position", token, 200},
      {"POST", "/invoke/get_floating_window_position", token_and_own_origin, 200},
      {"POST", "/invoke/get_floating_window_position", token_and_foreign_origin, 403},
      {"POST", "/invoke/get_floating_window_position", token_and_other_port, 403},
      {"POST", "/invoke/get_floating_window_position?token=" + child->token(), {}, 403},
      {"GET", "/shell", {}, 403},
      {"GET", "/shell", token, 200},
      {"POST", "/emit/app:theme_changed", {}, 403},
      {"POST", "/window/main/isMaximized", {}, 403},
      {"POST", "/shell/clipboard", {}, 403},
      {"GET", "/events", {}, 403},
      {"GET", "/events?token=nope", {}, 403},
      {"GET", "/", {{"Origin", "http://evil.example"}}, 403},
      {"GET", "/", {{"Origin", own_origin}}, 200},
      {"GET", "/invoke/get_tasks", token, 405},
      {"POST", "/invoke", token, 404},
      {"POST", "/shell/nothing", token, 404},
  };
  for (const Case& test : cases) {
    const auto reply = http_request(child->port(), test.method, test.target, test.headers,
                                    test.method == "POST" ? "{}" : "");
    // Built only for the failure message, since many cases share a method and target and differ
    // just in their headers.
    std::string headers;
    for (const auto& [name, value] : test.headers) headers += name + "=" + value + " ";
    EXPECT_EQ(reply.status, test.status) << test.method << ' ' << test.target << ' ' << headers;
  }
  // The stream also takes the token as a query parameter.
  EventStream stream(child->port(), "/events?token=" + child->token());
  EXPECT_TRUE(stream.subscribed());
}

TEST_F(BrowserHost, InvokeAnswersOkErrOrBridgeError) {
  EXPECT_EQ(invoke_json("toggle_floating_window"), (Json{{"ok", true}}));
  // Null until a position has been set, although the window was just toggled.
  EXPECT_EQ(invoke_json("get_floating_window_position"), (Json{{"ok", nullptr}}));
  // A negative x and the largest 32-bit y are accepted and come back unchanged. One more,
  // 2147483648, is among the rejected bodies below.
  EXPECT_EQ(invoke_json("set_floating_window_position", {{"x", -40}, {"y", 2147483647}}),
            (Json{{"ok", nullptr}}));
  EXPECT_EQ(invoke_json("get_floating_window_position"),
            (Json{{"ok", {{"x", -40}, {"y", 2147483647}}}}));
  // Closing the main window makes the next command fail inside its handler. That shows the "err"
  // answer, which is a normal 200 reply and not a bridge error; asking whether the missing window
  // is maximized is still answered, with false.
  EXPECT_EQ(invoke_json("close_window"), (Json{{"ok", nullptr}}));
  EXPECT_EQ(invoke_json("show_main_window"),
            (Json{{"err", {{"WindowError", "Main window not found"}}}}));
  EXPECT_EQ(invoke_json("is_window_maximized"), (Json{{"ok", false}}));

  struct Case {
    std::string command, body;
  };
  // The first three fail on the name: wrong case, a trailing space once %20 is decoded, and an
  // unknown command. The others name a real command with a body that is no object, no JSON, empty,
  // short of y, of the wrong type, one past the 32-bit range, or followed by a second document.
  const std::vector<Case> rejected = {
      {"Show_main_window", "{}"},
      {"show_main_window%20", "{}"},
      {"no_such_command", "{}"},
      {"set_floating_window_position", "[1, 2]"},
      {"set_floating_window_position", "not json"},
      {"set_floating_window_position", ""},
      {"set_floating_window_position", R"({"x": 1})"},
      {"set_floating_window_position", R"({"x": 1, "y": "2"})"},
      {"set_floating_window_position", R"({"x": 1, "y": 2147483648})"},
      {"set_floating_window_position", R"({"x": 1, "y": 2} {})"},
  };
  for (const Case& test : rejected) {
    const auto reply = child->post("/invoke/" + test.command, test.body);
    EXPECT_EQ(reply.status, 400) << test.command << ' ' << test.body;
    // With exceptions off, an answer that is not JSON parses to a discarded value, which fails
    // is_object. The checks below run in order, so the member is read only once it is known to be
    // there.
    const Json answer = Json::parse(reply.body, nullptr, false);
    EXPECT_TRUE(answer.is_object() && answer.size() == 1 && answer.contains("bridgeError") &&
                answer["bridgeError"].is_string())
        << test.command << ' ' << test.body << ": " << reply.body;
  }
  // Rejected calls ran no handler: the stored position is unchanged.
  EXPECT_EQ(invoke_json("get_floating_window_position"),
            (Json{{"ok", {{"x", -40}, {"y", 2147483647}}}}));
}

TEST_F(BrowserHost, CommandEventsReachEveryStreamBeforeTheAnswer) {
  // One stream shows its token in a header and the other in the query. Both must be subscribed
  // before the command runs, because the host keeps no record of past events.
  EventStream first(child->port(), "/events", child->auth());
  EventStream second(child->port(), "/events?token=" + child->token());
  ASSERT_TRUE(first.subscribed());
  ASSERT_TRUE(second.subscribed());

  const std::string opened = "event: quick_note:opened\ndata: null\n\n";
  EXPECT_EQ(invoke_json("open_quick_note_window"), (Json{{"ok", nullptr}}));
  // The answer is complete; the event must already be on both connections.
  EXPECT_NE(first.received(0ms).find(opened), std::string::npos) << first.received(0ms);
  EXPECT_NE(second.received(0ms).find(opened), std::string::npos) << second.received(0ms);
}

TEST_F(BrowserHost, ConcurrentCommandsEachAnswerAfterTheirEvents) {
  EventStream stream(child->port(), "/events", child->auth());
  ASSERT_TRUE(stream.subscribed());
  // 4 clients with 25 calls each make 100 answers and, at the end, 100 events.
  constexpr int kClients = 4;
  constexpr int kCallsEach = 25;
  std::vector<std::thread> clients;
  // The threads only count; the assertions run on the test's own thread after the joins.
  std::atomic<int> answered_ok{0};
  for (int client = 0; client < kClients; ++client) {
    clients.emplace_back([&] {
      for (int call = 0; call < kCallsEach; ++call) {
        const auto reply = child->invoke("open_quick_note_window");
        if (reply.status == 200 && reply.body == R"({"ok":null})") ++answered_ok;
      }
    });
  }
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(answered_ok.load(), kClients * kCallsEach);
  // Every answer is in, so every event is already on the stream.
  const std::string& received = stream.received(0ms);
  size_t events = 0;
  // Each search starts one past the last match, so the loop ends when no further event is found.
  // The exact total catches lost events as well as doubled ones.
  for (size_t at = received.find("event: quick_note:opened\n"); at != std::string::npos;
       at = received.find("event: quick_note:opened\n", at + 1)) {
    ++events;
  }
  EXPECT_EQ(events, static_cast<size_t>(kClients * kCallsEach));
}

TEST_F(BrowserHost, EmittedEventsGoToEveryStreamInOrder) {
  EventStream stream(child->port(), "/events", child->auth());
  ASSERT_TRUE(stream.subscribed());
  // The colon in the event name may come plain, as here, or as %3A, as in the third call; both
  // reach the stream under the same name. The command in between mixes in an event from the core
  // to check the order across both sources.
  EXPECT_EQ(child->post("/emit/app:theme_changed", R"("dark")").json(), (Json{{"ok", nullptr}}));
  EXPECT_EQ(invoke_json("open_quick_note_window"), (Json{{"ok", nullptr}}));
  EXPECT_EQ(child->post("/emit/app%3Atheme_changed", R"({"theme": "light", "n": [1, 2]})").json(),
            (Json{{"ok", nullptr}}));
  // Payloads are written out again without spaces but with their keys in the order sent: theme
  // stays before n.
  const std::string expected =
      "event: app:theme_changed\ndata: \"dark\"\n\n"
      "event: quick_note:opened\ndata: null\n\n"
      "event: app:theme_changed\ndata: {\"theme\":\"light\",\"n\":[1,2]}\n\n";
  // "light" occurs only in the last event, so once it has arrived the two before it must be there
  // too.
  ASSERT_TRUE(stream.wait_for("light"));
  std::string events;
  std::istringstream lines(stream.received(0ms));
  // Keeps just the event and data lines, without a trailing carriage return, and puts a blank line
  // back after the data. Whatever else arrived between them does not disturb the comparison.
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("event: ") || line.starts_with("data: ")) events += line + "\n";
    if (line.starts_with("data: ")) events += "\n";
  }
  EXPECT_EQ(events, expected);

  // The name is fine but the body is broken JSON, hence 400; the refused name below answers 404.
  EXPECT_EQ(child->post("/emit/app:theme_changed", "{").status, 400);
  // A name that would break the stream's framing is refused.
  EXPECT_EQ(child->post("/emit/x%0Aevent:%20forged", "1").status, 404);
}

TEST_F(BrowserHost, ShellShowsTheSimulatedDesktop) {
  const Json shell = child->get("/shell").json();
  ASSERT_TRUE(shell.contains("windows")) << shell.dump();
  for (const char* label : {"main", "floating_timer", "quick_note", "clipboard_panel"}) {
    // Hidden windows are listed with the same fields as visible ones, so the loop covers the four
    // windows alike.
    const Json& window = shell["windows"][label];
    for (const char* key :
         {"exists", "visible", "minimized", "maximized", "focused", "alwaysOnTop"}) {
      EXPECT_TRUE(window[key].is_boolean()) << label << ' ' << key;
    }
    EXPECT_TRUE(window["position"].is_object()) << label;
    EXPECT_TRUE(window["size"]["width"].is_number_integer()) << label;
  }
  EXPECT_TRUE(shell["windows"]["main"]["visible"]);
  EXPECT_FALSE(shell["windows"]["quick_note"]["visible"]);
  EXPECT_EQ(shell["windows"]["main"]["size"], (Json{{"width", 1000}, {"height", 720}}));
  EXPECT_EQ(shell["notifications"], Json::array());
  EXPECT_TRUE(shell["requests"].is_array());
  EXPECT_TRUE(shell["clipboard"].is_null());

  // Closing destroys the main window instead of hiding it: exists turns false and the position
  // becomes null. The request log appends, so the close is its last entry.
  invoke_json("close_window");
  const Json closed = child->get("/shell").json();
  EXPECT_FALSE(closed["windows"]["main"]["exists"]);
  EXPECT_TRUE(closed["windows"]["main"]["position"].is_null());
  EXPECT_EQ(closed["requests"].back(), (Json{{"window", "main"}, {"op", "close"}}));
}

TEST_F(BrowserHost, SimulatedClipboardHotKeysAndTray) {
  EXPECT_EQ(child->post("/shell/clipboard", R"({"text": "copied élsewhere"})").json(),
            (Json{{"ok", nullptr}}));
  EXPECT_EQ(child->get("/shell").json()["clipboard"], "copied élsewhere");
  // A null text empties the clipboard, while a value that is neither text nor null is refused.
  EXPECT_EQ(child->post("/shell/clipboard", R"({"text": null})").status, 200);
  EXPECT_TRUE(child->get("/shell").json()["clipboard"].is_null());
  EXPECT_EQ(child->post("/shell/clipboard", R"({"text": 5})").status, 400);

  // A press opens the clipboard panel. The next pair shows that a release does nothing: quick_note
  // stays hidden until its own shortcut is reported as pressed.
  EXPECT_EQ(
      child->post("/shell/hotkey", R"({"shortcut": "shift+control+V", "state": "pressed"})").status,
      200);
  EXPECT_TRUE(child->get("/shell").json()["windows"]["clipboard_panel"]["visible"]);
  EXPECT_EQ(
      child->post("/shell/hotkey", R"({"shortcut": "shift+control+Space", "state": "released"})")
          .status,
      200);
  EXPECT_FALSE(child->get("/shell").json()["windows"]["quick_note"]["visible"]);
  EXPECT_EQ(
      child->post("/shell/hotkey", R"({"shortcut": "shift+control+Space", "state": "pressed"})")
          .status,
      200);
  EXPECT_TRUE(child->get("/shell").json()["windows"]["quick_note"]["visible"]);
  // An unknown key name and, below, an unknown state are refused as malformed requests.
  EXPECT_EQ(child->post("/shell/hotkey", R"({"shortcut": "hyper+Q", "state": "pressed"})").status,
            400);
  EXPECT_EQ(
      child->post("/shell/hotkey", R"({"shortcut": "shift+control+V", "state": "held"})").status,
      400);

  // The main window is visible at this point, so the click hides it and the menu entry after it
  // shows it again.
  EXPECT_EQ(child->post("/shell/tray", R"({"click": {"button": "left", "state": "up"}})").json(),
            (Json{{"ok", true}}));
  EXPECT_FALSE(child->get("/shell").json()["windows"]["main"]["visible"]);
  EXPECT_EQ(child->post("/shell/tray", R"({"menu": "toggle_main"})").json(), (Json{{"ok", true}}));
  EXPECT_TRUE(child->get("/shell").json()["windows"]["main"]["visible"]);
  EXPECT_EQ(child->post("/shell/tray", R"({"click": {"button": "left"}})").status, 400);

  // toggleMaximize answers with the new state, and isMaximized then reads the same.
  EXPECT_EQ(child->post("/window/main/toggleMaximize", "").json(), (Json{{"ok", true}}));
  EXPECT_EQ(child->post("/window/main/isMaximized", "").json(), (Json{{"ok", true}}));
  EXPECT_EQ(child->post("/window/main/unmaximize", "").json(), (Json{{"ok", nullptr}}));
  EXPECT_EQ(child->post("/window/main/startDrag", "").json(), (Json{{"ok", nullptr}}));
  // An unknown operation and an unknown window are both refused with 400, unlike closing a window
  // that is gone, which answers with "err".
  EXPECT_EQ(child->post("/window/main/fly", "").status, 400);
  EXPECT_EQ(child->post("/window/desktop/minimize", "").status, 400);
  // The hot key above opened this window, so the first close succeeds; the second finds nothing
  // left to close.
  EXPECT_EQ(child->post("/window/quick_note/close", "").json(), (Json{{"ok", nullptr}}));
  EXPECT_TRUE(child->post("/window/quick_note/close", "").json().contains("err"));
}

TEST_F(BrowserHost, ACopiedImageIsServedToTheTokenOnly) {
  const std::string png = vyn::testing::solid_png(320, 200, 0x3366CC);
  const Json copy = {
      {"image", vyn::testing::base64_of(png)}, {"type", "image/png"}, {"text", nullptr}};
  EXPECT_EQ(child->post("/shell/clipboard", copy.dump()).json(), (Json{{"ok", nullptr}}));
  // "!" is not base64, so this copy is refused, and the history below must hold the first picture
  // alone.
  EXPECT_EQ(child->post("/shell/clipboard", R"({"image": "!", "type": "image/png"})").status, 400);
  // The watcher reads twice a second.
  Json items;
  // Up to 100 tries 50 ms apart, about five seconds, which leaves room for several readings on a
  // slow machine. The loop ends as soon as an item appears.
  for (int attempt = 0; attempt < 100 && items.empty(); ++attempt) {
    items = invoke_json("get_clipboard_history")["ok"];
    if (items.empty()) std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(items.size(), 1u);
  const std::string file = items[0]["image"]["file"];
  // The first 64 characters of the file name are shared with the thumbnail, whose address is built
  // from them below.
  const std::string hash = file.substr(0, 64);

  // The headers are empty, so the token in the query is what admits this request; the same address
  // without it, or with a wrong one, answers 403 below.
  const auto picture = http_request(child->port(), "GET",
                                    "/media/clipboard/" + file + "?token=" + child->token(), {});
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.body, png);
  EXPECT_EQ(picture.headers.at("content-type"), "image/png");
  EXPECT_EQ(picture.headers.at("x-content-type-options"), "nosniff");
  EXPECT_EQ(http_request(child->port(), "GET",
                         "/media/clipboard/" + hash + ".thumbnail.png?token=" + child->token(), {})
                .status,
            200);
  EXPECT_EQ(http_request(child->port(), "GET", "/media/clipboard/" + file, {}).status, 403);
  EXPECT_EQ(
      http_request(child->port(), "GET", "/media/clipboard/" + file + "?token=wrong", {}).status,
      403);
  // A name of the right shape that belongs to no stored picture.
  EXPECT_EQ(child->get("/media/clipboard/" + std::string(64, 'f') + ".png").status, 404);
  // Refused by the server itself or by the picture's rules.
  EXPECT_GE(child->get("/media/clipboard/..%2Fclipboard.json").status, 400);
  // Decodes to "..", which names the parent folder and no picture.
  EXPECT_EQ(child->get("/media/clipboard/%2e%2e").status, 404);

  EXPECT_EQ(invoke_json("copy_clipboard_image", {{"id", items[0]["id"]}, {"closePanel", false}}),
            (Json{{"ok", nullptr}}));
  // The byte count equals the original's, so the full picture was put on the clipboard, not its
  // thumbnail.
  EXPECT_EQ(child->get("/shell").json()["clipboardImage"],
            (Json{{"offeredAs", "image/png"}, {"bytes", png.size()}}));
}

TEST_F(BrowserHost, QuitFromTheTrayEndsTheProcessWithStatusZero) {
  // Held open across the exit, so the host has to end a live stream on its way out.
  EventStream stream(child->port(), "/events", child->auth());
  ASSERT_TRUE(stream.subscribed());
  // The answer still arrives although it asks for the exit: the main loop is told to quit only
  // after a grace of 200 ms.
  EXPECT_EQ(child->post("/shell/tray", R"({"menu": "quit"})").json(), (Json{{"ok", true}}));
  EXPECT_EQ(child->wait_for_exit(), 0) << child->standard_error();
}

TEST_F(BrowserHost, TerminationSignalsEndTheProcessCleanly) {
  // Stored before the signal, to be read back by the second run over the same folder.
  invoke_json("set_floating_window_position", {{"x", 12}, {"y", 34}});
  EventStream stream(child->port(), "/events", child->auth());
  ASSERT_TRUE(stream.subscribed());
  ASSERT_EQ(::kill(child->pid(), SIGTERM), 0);
  // Also makes sure the first process is gone before another one opens its data folder.
  EXPECT_EQ(child->wait_for_exit(), 0) << child->standard_error();
  // No library complained on the way out (a stream written after its
  // connection was gone, a source left behind).
  EXPECT_EQ(child->standard_error().find("CRITICAL"), std::string::npos) << child->standard_error();
  EXPECT_EQ(child->standard_error().find("WARNING"), std::string::npos) << child->standard_error();

  // The next run starts from what the last one stored, and SIGINT ends it too.
  child = std::make_unique<ServingChild>(data_home.path());
  // A fatal check, because the process id and port used below need a running child.
  ASSERT_NE(child->port(), 0) << child->standard_error();
  EXPECT_EQ(invoke_json("get_floating_window_position"), (Json{{"ok", {{"x", 12}, {"y", 34}}}}));
  ASSERT_EQ(::kill(child->pid(), SIGINT), 0);
  EXPECT_EQ(child->wait_for_exit(), 0) << child->standard_error();
}

TEST(BrowserHostStartup, AFatalStartupEndsWithItsLineAndNoReadyLine) {
  vyn::testing::TempDir home;
  // The data folder's parent is a file, so the folder cannot be made.
  vyn::testing::write_file(home / "blocked", "not a folder");
  ServingChild child(home / "blocked");
  // The ready line is printed only after startup and listening have both succeeded, so a failed
  // start leaves it empty.
  EXPECT_EQ(child.ready_line(), "");
  EXPECT_EQ(child.wait_for_exit(), 1);
}

TEST_F(BrowserHost, APortInUseIsReportedAndEndsTheProcess) {
  vyn::testing::TempDir other_home;
  // Its own data folder leaves the port as the only thing the two hosts compete for.
  ServingChild second(other_home.path(), {"--port", std::to_string(child->port())});
  EXPECT_EQ(second.ready_line(), "");
  EXPECT_EQ(second.wait_for_exit(), 1);
  EXPECT_NE(second.standard_error().find("cannot listen on 127.0.0.1:"), std::string::npos)
      << second.standard_error();
  // This failure comes after the application has started, so its loops and signal sources must be
  // taken down without a complaint from GLib.
  EXPECT_EQ(second.standard_error().find("CRITICAL"), std::string::npos) << second.standard_error();
}

TEST(BrowserHostStartup, BadArgumentsAreRefused) {
  vyn::testing::TempDir home;
  // In turn: a port above 65535, an option without its value, an unknown option, and a clock start
  // that is no number. Arguments are parsed before anything else starts, so the cases can share
  // one folder, and status 2 tells them from a failed startup's 1.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--port", "70000"}, {"--port"}, {"--bind", "0.0.0.0"}, {"--clock-start", "tomorrow"}}) {
    ServingChild child(home.path(), args);
    EXPECT_EQ(child.ready_line(), "") << args.back();
    EXPECT_EQ(child.wait_for_exit(), 2) << args.back();
  }
}

}  // namespace
}  // namespace vyn::host
