// The browser host's HTTP side in this process, with limits short enough to
// watch them act: the main loop runs on the test thread, the client on
// another.
#include "host/http_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "support/serving_child.h"
#include "support/test_support.h"
#include "support/wait_until.h"

namespace vyn::host {
namespace {

using namespace std::chrono_literals;
using testing::parse_http_reply;

// Runs the default main context on this thread until `done` is set or
// `limit` has passed.
void run_main_loop_until(const std::atomic<bool>& done, std::chrono::milliseconds limit) {
  // Wakes the loop now and then, so a `done` set by another thread is seen.
  const guint ticker = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  vyn::testing::wait_until([&] { return done.load(); }, limit,
                           [] { g_main_context_iteration(nullptr, TRUE); });
  g_source_remove(ticker);
}

TEST(HttpHostTest, AnEventStreamOutlivesTheDeadlineOfAnOrdinaryExchange) {
  vyn::testing::HeadlessApp app;
  EventBroadcaster events;
  ConnectionListener::Limits limits;
  limits.exchange_deadline = 300ms;
  const std::string token = "a-test-token";
  auto host = HttpHost::listen(app.app->dispatcher(), *app.os, events, 0, token, limits);
  ASSERT_TRUE(host) << host.error();
  const int port = (*host)->port();
  const testing::Headers auth = {{"X-Vyn-Token", token}};

  std::atomic<bool> done = false;
  bool subscribed = false;
  int emitted = 0;
  bool delivered = false;
  std::thread client([&] {
    testing::EventStream stream(port, "/events", auth);
    subscribed = stream.subscribed();
    std::this_thread::sleep_for(1000ms);  // more than three deadlines
    emitted = testing::http_request(port, "POST", "/emit/later", auth, "1").status;
    delivered = stream.wait_for("event: later\n");
    done = true;
  });
  run_main_loop_until(done, 40s);
  client.join();

  EXPECT_TRUE(subscribed);
  EXPECT_EQ(emitted, 200);
  EXPECT_TRUE(delivered);
  (*host)->shutdown();
  events.close();
}

// A host in this process whose main loop runs on the test thread while
// `client` runs on another.
class LimitedHost : public ::testing::Test {
 protected:
  void run(ConnectionListener::Limits limits, const std::function<void(int port)>& client) {
    auto host = HttpHost::listen(app.app->dispatcher(), *app.os, events, 0, token, limits);
    ASSERT_TRUE(host) << host.error();
    std::atomic<bool> done = false;
    std::thread thread([&, port = (*host)->port()] {
      client(port);
      done = true;
    });
    run_main_loop_until(done, 60s);
    thread.join();
    // As `vyn --serve` ends: the streams while their connections still stand.
    events.close();
    (*host)->shutdown();
  }

  std::string head(int port, const std::string& method, const std::string& target,
                   const std::string& extra_headers) const {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nX-Vyn-Token: " + token + "\r\n" + extra_headers + "\r\n";
  }

  vyn::testing::HeadlessApp app;
  EventBroadcaster events;
  const std::string token = "a-test-token";
  const testing::Headers auth = {{"X-Vyn-Token", token}};
};

TEST_F(LimitedHost, AtTheCapConnectionsWithoutTheTokenGiveWayNeverOnesWithIt) {
  ConnectionListener::Limits limits;
  limits.max_connections = 16;
  limits.max_event_streams = 4;
  limits.give_way_after = 50ms;
  // Only making room can close the idle connections during the test.
  limits.request_deadline = 60s;
  int command = 0;
  int streams_with_event = 0;
  int slow_request = 0;
  int idle_closed = 0;
  run(limits, [&](int port) {
    std::vector<std::unique_ptr<testing::EventStream>> streams;
    for (int index = 0; index < 4; ++index) {
      streams.push_back(std::make_unique<testing::EventStream>(port, "/events", auth));
      if (!streams.back()->subscribed()) return;
    }
    // Showed the token; its body comes later.
    testing::RawConnection slow(port);
    slow.send(head(port, "POST", "/invoke/get_tasks", "Content-Length: 2\r\n") + "{");
    std::this_thread::sleep_for(100ms);
    // Far more idle connections than there is room for.
    std::vector<std::unique_ptr<testing::RawConnection>> idle;
    for (int index = 0; index < 40; ++index) {
      idle.push_back(std::make_unique<testing::RawConnection>(port));
    }
    command = testing::http_request(port, "POST", "/invoke/get_tasks", auth, "{}").status;
    testing::http_request(port, "POST", "/emit/after", auth, "1");
    for (auto& stream : streams) {
      if (stream->wait_for("event: after\n")) ++streams_with_event;
    }
    slow.send("}");
    slow_request = parse_http_reply(slow.read_to_end(10s)).status;
    for (auto& connection : idle) {
      if (connection->closed_by_host(20ms)) ++idle_closed;
    }
  });
  EXPECT_EQ(command, 200);
  EXPECT_EQ(streams_with_event, 4);
  EXPECT_EQ(slow_request, 200);
  // Room was made by closing idle connections, oldest first.
  EXPECT_GT(idle_closed, 0);
}

TEST_F(LimitedHost, EventStreamsHaveABudgetThatRefusedAttemptsDoNotTouch) {
  ConnectionListener::Limits limits;
  limits.max_event_streams = 2;
  std::vector<int> refused;
  bool first = false;
  bool second = false;
  int over_budget = 0;
  bool after_one_went = false;
  run(limits, [&](int port) {
    // Held open, never read.
    std::vector<std::unique_ptr<testing::RawConnection>> attempts;
    for (int index = 0; index < 30; ++index) {
      attempts.push_back(std::make_unique<testing::RawConnection>(port));
      attempts.back()->send("GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                            "\r\n\r\n");
    }
    for (auto& attempt : attempts) {
      refused.push_back(parse_http_reply(attempt->read_to_end(300ms)).status);
    }
    auto one = std::make_unique<testing::EventStream>(port, "/events", auth);
    testing::EventStream two(port, "/events?token=" + token);
    first = one->subscribed();
    second = two.subscribed();
    over_budget = testing::http_request(port, "GET", "/events", auth).status;
    // A stream that goes frees its place once the host notices, at a write
    // that fails (the first one after a clean close may still succeed).
    one.reset();
    for (int attempt = 0; attempt < 20 && !after_one_went; ++attempt) {
      testing::http_request(port, "POST", "/emit/tick", auth, "1");
      auto three = std::make_unique<testing::EventStream>(port, "/events", auth);
      after_one_went = three->received(100ms).starts_with("HTTP/1.1 200") && three->subscribed();
      if (after_one_went) continue;
      three.reset();
      std::this_thread::sleep_for(50ms);
    }
  });
  EXPECT_EQ(refused, std::vector<int>(30, 403));
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(over_budget, 503);
  EXPECT_TRUE(after_one_went);
}

}  // namespace
}  // namespace vyn::host
