// The browser host's pure parts: its command line, token, paths and access
// rule, the stream's wire form and the simulated desktop's answers.
#include "host/routes.h"

#include <gtest/gtest.h>

#include <set>

#include "host/access_token.h"
#include "host/event_broadcaster.h"
#include "host/host_options.h"
#include "host/shell_simulator.h"

namespace vyn::host {
namespace {

TEST(HostOptions, ReadsThePort) {
  struct Case {
    std::vector<std::string_view> args;
    std::optional<uint16_t> port;  // nullopt: refused
  };
  const std::vector<Case> cases = {
      {{"--serve"}, 0},
      {{"--serve", "--port", "8123"}, 8123},
      {{"--port=0", "--serve"}, 0},
      {{"--serve", "--port", "65535"}, 65535},
      {{"--serve", "--port", "65536"}, std::nullopt},
      {{"--serve", "--port", "-1"}, std::nullopt},
      {{"--serve", "--port", "80x"}, std::nullopt},
      {{"--serve", "--port", ""}, std::nullopt},
      {{"--serve", "--port"}, std::nullopt},
      {{"--serve", "--port", "1", "--port", "2"}, std::nullopt},
      {{"--serve", "--host", "0.0.0.0"}, std::nullopt},
  };
  for (const Case& test : cases) {
    auto options = parse_host_options(test.args);
    std::string joined;
    for (auto arg : test.args) joined += std::string(arg) + " ";
    ASSERT_EQ(options.has_value(), test.port.has_value()) << joined;
    if (options) EXPECT_EQ(options->port, *test.port) << joined;
  }
}

TEST(HostOptions, ReadsTheClockStart) {
  struct Case {
    std::vector<std::string_view> args;
    bool accepted;
    std::optional<uint64_t> clock_start_ms;
  };
  const std::vector<Case> cases = {
      {{"--serve"}, true, std::nullopt},
      {{"--serve", "--clock-start", "1798790340000"}, true, 1'798'790'340'000},
      {{"--clock-start=0", "--serve", "--port", "8123"}, true, 0},
      {{"--serve", "--clock-start=18446744073709551615"}, true, 18'446'744'073'709'551'615u},
      {{"--serve", "--clock-start=18446744073709551616"}, false, std::nullopt},
      {{"--serve", "--clock-start", "-1"}, false, std::nullopt},
      {{"--serve", "--clock-start", "2026-12-31"}, false, std::nullopt},
      {{"--serve", "--clock-start", ""}, false, std::nullopt},
      {{"--serve", "--clock-start"}, false, std::nullopt},
      {{"--serve", "--clock-start=1", "--clock-start=2"}, false, std::nullopt},
      {{"--serve", "--clock-startx=1"}, false, std::nullopt},
  };
  for (const Case& test : cases) {
    auto options = parse_host_options(test.args);
    std::string joined;
    for (auto arg : test.args) joined += std::string(arg) + " ";
    ASSERT_EQ(options.has_value(), test.accepted) << joined;
    if (options) {
      EXPECT_EQ(options->clock_start_ms, test.clock_start_ms) << joined;
    }
  }
  auto refused =
      parse_host_options(std::vector<std::string_view>{"--serve", "--clock-start", "soon"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "invalid clock start: 'soon' (expected milliseconds since 1970-01-01 UTC)");
}

TEST(AccessToken, IsLongUrlSafeAndFresh) {
  std::set<std::string> seen;
  for (int round = 0; round < 50; ++round) {
    auto token = new_access_token();
    ASSERT_TRUE(token);
    EXPECT_EQ(token->size(), 43u);  // 256 bits in base64url
    EXPECT_EQ(token->find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_TRUE(seen.insert(*token).second);
  }
  EXPECT_TRUE(same_token("abc", "abc"));
  EXPECT_FALSE(same_token("abd", "abc"));
  EXPECT_FALSE(same_token("ab", "abc"));
  EXPECT_FALSE(same_token("", "abc"));
}

TEST(Routes, ReadsTheProtocolPaths) {
  struct Case {
    std::string_view path;
    RouteKind kind;
    std::string name = "";
    std::string operation = "";
  };
  const std::vector<Case> cases = {
      {"/", RouteKind::Asset},
      {"/index.html", RouteKind::Asset},
      {"/assets/index-1a2b.js", RouteKind::Asset},
      {"/invoke/get_tasks", RouteKind::Invoke, "get_tasks"},
      {"/invoke/Get_Tasks", RouteKind::Invoke, "Get_Tasks"},
      {"/invoke/", RouteKind::NotFound},
      {"/invoke", RouteKind::NotFound},
      {"/invoke/a/b", RouteKind::NotFound},
      {"/invoke/get%5ftasks", RouteKind::Invoke, "get_tasks"},
      {"/invoke/bad%2", RouteKind::NotFound},
      {"/invoke/a%2Fb", RouteKind::NotFound},
      {"/emit/app:theme_changed", RouteKind::Emit, "app:theme_changed"},
      {"/emit/app%3Atheme_changed", RouteKind::Emit, "app:theme_changed"},
      {"/emit/a%0Ab", RouteKind::NotFound},
      {"/emit/a%0Db", RouteKind::NotFound},
      {"/events", RouteKind::Events},
      {"/events/x", RouteKind::NotFound},
      {"/window/main/minimize", RouteKind::Window, "main", "minimize"},
      {"/window/main", RouteKind::NotFound},
      {"/window/main/", RouteKind::NotFound},
      {"/window/main/close/now", RouteKind::NotFound},
      {"/shell", RouteKind::Shell},
      {"/shell/clipboard", RouteKind::ShellClipboard},
      {"/shell/hotkey", RouteKind::ShellHotkey},
      {"/shell/tray", RouteKind::ShellTray},
      {"/shell/other", RouteKind::NotFound},
      {"/media/clipboard/x.png", RouteKind::Media},
      {"/media/notes/attachments/x.png", RouteKind::Media},
      {"/media", RouteKind::NotFound},
  };
  for (const Case& test : cases) {
    const Route route = route_for(test.path);
    EXPECT_EQ(route.kind, test.kind) << test.path;
    EXPECT_EQ(route.name, test.name) << test.path;
    EXPECT_EQ(route.operation, test.operation) << test.path;
  }
}

TEST(Routes, AccessNeedsTheTokenAndTheOwnOrigin) {
  const std::string_view origin = "http://127.0.0.1:4000";
  const std::string_view token = "secret";
  struct Case {
    RouteKind kind;
    RequestFacts request;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {RouteKind::Asset, {}, true},
      {RouteKind::Asset, {origin, std::nullopt, std::nullopt}, true},
      {RouteKind::Asset, {"http://127.0.0.1:4001", std::nullopt, std::nullopt}, false},
      {RouteKind::Asset, {"null", std::nullopt, std::nullopt}, false},
      {RouteKind::Invoke, {}, false},
      {RouteKind::Invoke, {std::nullopt, "secret", std::nullopt}, true},
      {RouteKind::Invoke, {origin, "secret", std::nullopt}, true},
      {RouteKind::Invoke, {"http://localhost:4000", "secret", std::nullopt}, false},
      {RouteKind::Invoke, {std::nullopt, "Secret", std::nullopt}, false},
      {RouteKind::Invoke, {std::nullopt, "", std::nullopt}, false},
      {RouteKind::Invoke, {std::nullopt, std::nullopt, "secret"}, false},
      {RouteKind::Events, {std::nullopt, std::nullopt, "secret"}, true},
      {RouteKind::Events, {std::nullopt, std::nullopt, "secre"}, false},
      {RouteKind::Events, {std::nullopt, "wrong", "secret"}, false},
      {RouteKind::Shell, {std::nullopt, "secret", std::nullopt}, true},
      {RouteKind::Media, {}, false},
      {RouteKind::Media, {std::nullopt, std::nullopt, "secret"}, true},
      {RouteKind::Media, {origin, "secret", std::nullopt}, true},
      {RouteKind::Media, {std::nullopt, std::nullopt, "secre"}, false},
      {RouteKind::Media, {"http://127.0.0.1:4001", std::nullopt, "secret"}, false},
      {RouteKind::NotFound, {}, false},
  };
  for (size_t index = 0; index < cases.size(); ++index) {
    const Case& test = cases[index];
    EXPECT_EQ(access_allowed(test.kind, test.request, origin, token), test.allowed)
        << "case " << index;
  }
  EXPECT_TRUE(method_allowed(RouteKind::Asset, "HEAD"));
  EXPECT_FALSE(method_allowed(RouteKind::Invoke, "GET"));
  EXPECT_FALSE(method_allowed(RouteKind::Events, "POST"));
  EXPECT_TRUE(method_allowed(RouteKind::Media, "GET"));
  EXPECT_FALSE(method_allowed(RouteKind::Media, "POST"));
}

TEST(Routes, OnlyTheHostsOwnNamesPassAndBodiesAreJudgedByTheirHead) {
  struct HostCase {
    std::optional<std::string_view> host;
    bool allowed;
  };
  const std::vector<HostCase> hosts = {
      {"127.0.0.1:4000", true},
      {"localhost:4000", true},
      {"LOCALHOST:4000", true},
      {std::nullopt, false},
      {"", false},
      {"127.0.0.1", false},
      {"127.0.0.1:40000", false},
      {"127.0.0.1:400", false},
      {"evil.example:4000", false},
      {"xlocalhost:4000", false},
      {"127.0.0.1.:4000", false},
      {"[::1]:4000", false},
  };
  for (const HostCase& test : hosts) {
    EXPECT_EQ(host_allowed(test.host, 4000), test.allowed) << test.host.value_or("(none)");
  }

  const std::string_view origin = "http://127.0.0.1:4000";
  auto verdict = [&](std::string_view method, std::string_view path,
                     std::optional<std::string_view> host, std::optional<std::string_view> token,
                     std::optional<uint64_t> length) {
    RequestHead head{method, path, host, {std::nullopt, token, std::nullopt}, length};
    auto refusal = refusal_for(head, origin, "secret", 4000);
    return refusal ? refusal->status : 0;
  };
  EXPECT_EQ(verdict("POST", "/invoke/get_tasks", "127.0.0.1:4000", "secret", 2), 0);
  EXPECT_EQ(verdict("POST", "/invoke/get_tasks", "127.0.0.1:4000", "secret", std::nullopt), 0);
  EXPECT_EQ(verdict("POST", "/invoke/get_tasks", "127.0.0.1:4000", "secret", kMaxRequestBodyBytes),
            0);
  EXPECT_EQ(
      verdict("POST", "/invoke/get_tasks", "127.0.0.1:4000", "secret", kMaxRequestBodyBytes + 1),
      413);
  // The token and the Host are judged before the size.
  EXPECT_EQ(verdict("POST", "/invoke/get_tasks", "127.0.0.1:4000", "wrong", 1'000'000'000), 403);
  EXPECT_EQ(verdict("POST", "/invoke/get_tasks", "evil.example", "secret", 2), 403);
  EXPECT_EQ(verdict("GET", "/", "evil.example", std::nullopt, 0), 403);
  EXPECT_EQ(verdict("GET", "/", "localhost:4000", std::nullopt, 0), 0);
  EXPECT_EQ(verdict("GET", "/invoke/get_tasks", "127.0.0.1:4000", "secret", 0), 405);
}

TEST(EventStreamFormat, OneCompactJsonLinePerEvent) {
  EXPECT_EQ(format_event("quick_note:opened", nullptr), "event: quick_note:opened\ndata: null\n\n");
  EXPECT_EQ(format_event("tasks:changed", Json::parse(R"([{"title": "a\nb"}])")),
            "event: tasks:changed\ndata: [{\"title\":\"a\\nb\"}]\n\n");
  // Text that is not UTF-8 is replaced rather than ending the stream.
  EXPECT_EQ(format_event("clipboard:captured", Json(std::string("\xff"))),
            "event: clipboard:captured\ndata: \"\xEF\xBF\xBD\"\n\n");
}

TEST(ShellSimulator, AnswersOnTheHeadlessPlatform) {
  ManualClock clock;
  HeadlessPlatform os(clock);
  EXPECT_EQ(window_operation(os, "main", "isMaximized").body.tree(), (Json{{"ok", false}}));
  EXPECT_EQ(window_operation(os, "main", "toggleMaximize").body.tree(), (Json{{"ok", true}}));
  EXPECT_EQ(window_operation(os, "main", "toggleMaximize").body.tree(), (Json{{"ok", false}}));
  EXPECT_EQ(window_operation(os, "main", "minimize").body.tree(), (Json{{"ok", nullptr}}));
  EXPECT_TRUE(os.window("main")->minimized);
  os.fail("main", "maximize", "refused by the window manager");
  EXPECT_EQ(window_operation(os, "main", "maximize").body.tree(),
            (Json{{"err", "refused by the window manager"}}));
  EXPECT_EQ(window_operation(os, "elsewhere", "minimize").status, 400);
  EXPECT_EQ(window_operation(os, "main", "explode").status, 400);

  // Without a tray installed there is nothing to click.
  EXPECT_EQ(simulate_tray(os, {{"menu", "quit"}}).body.tree(), (Json{{"ok", false}}));
  EXPECT_EQ(simulate_tray(os, Json::array()).status, 400);
  EXPECT_EQ(simulate_hotkey(os, {{"shortcut", "shift+control+Space"}}).status, 400);
  EXPECT_EQ(simulate_clipboard(os, Json::object()).status, 400);
  EXPECT_EQ(simulate_clipboard(os, {{"text", "x"}}).body.tree(), (Json{{"ok", nullptr}}));
  EXPECT_EQ(os.clipboard(), "x");
}

}  // namespace
}  // namespace vyn::host
