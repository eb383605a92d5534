#include "host/routes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyn::host {
namespace {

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

TEST(Routes, EachPathTakesItsMethods) {
  EXPECT_TRUE(method_allowed(RouteKind::Asset, "HEAD"));
  EXPECT_FALSE(method_allowed(RouteKind::Invoke, "GET"));
  EXPECT_FALSE(method_allowed(RouteKind::Events, "POST"));
  EXPECT_TRUE(method_allowed(RouteKind::Media, "GET"));
  EXPECT_FALSE(method_allowed(RouteKind::Media, "POST"));
}

}  // namespace
}  // namespace vyn::host
