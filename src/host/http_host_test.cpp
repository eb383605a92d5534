// The browser host's HTTP side in this process, with limits short enough to
// watch them act: the main loop runs on the test thread, the client on
// another.
#include "host/http_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/serving_child.h"
#include "support/test_support.h"

namespace vyn::host {
namespace {

using namespace std::chrono_literals;

// Runs the default main context on this thread until `done` is set or
// `limit` has passed.
void run_main_loop_until(const std::atomic<bool>& done, std::chrono::milliseconds limit) {
  // Wakes the loop now and then, so a `done` set by another thread is seen.
  const guint ticker = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
  }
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

}  // namespace
}  // namespace vyn::host
