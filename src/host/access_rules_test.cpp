/*
 * Runs the access rules on tables of requests, for a host at port 4000 whose token is "secret".
 * The first test calls access_allowed() directly with a route kind; the second covers
 * host_allowed() and then refusal_for(), which derives the kind from the path. Some of its
 * requests break two rules at once, which shows the order of the checks.
 */
#include "host/access_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyn::host {
namespace {

TEST(AccessRules, AccessNeedsTheTokenAndTheOwnOrigin) {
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
}

TEST(AccessRules, OnlyTheHostsOwnNamesPassAndBodiesAreJudgedByTheirHead) {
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
  // Gives the refusal's status, or 0 when the request may go on. The token goes in as the header
  // token, and no Origin is sent.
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
  // The limit is 8388608 bytes, so 8388609 is the first length refused.
  EXPECT_EQ(
      verdict("POST", "/invoke/get_tasks", "127.0.0.1:4000", "secret", kMaxRequestBodyBytes + 1),
      413);
  // The token and the Host are judged before the size.
  EXPECT_EQ(verdict("POST", "/invoke/get_tasks", "127.0.0.1:4000", "wrong", 1'000'000'000), 403);
  EXPECT_EQ(verdict("POST", "/invoke/get_tasks", "evil.example", "secret", 2), 403);
  // An embedded file needs no token, yet the Host is still checked for it.
  EXPECT_EQ(verdict("GET", "/", "evil.example", std::nullopt, 0), 403);
  EXPECT_EQ(verdict("GET", "/", "localhost:4000", std::nullopt, 0), 0);
  // Host and token are right here, so the method decides.
  EXPECT_EQ(verdict("GET", "/invoke/get_tasks", "127.0.0.1:4000", "secret", 0), 405);
}

}  // namespace
}  // namespace vyn::host
