// The browser host against requests no well-behaved page sends: deep and wide
// bodies, oversized bodies, a foreign Host, connections that never finish or
// never read, and running out of descriptors. The real `vyn --serve` runs in
// a child process over a temporary data folder.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "host/access_rules.h"
#include "support/serving_child.h"
#include "support/test_support.h"

namespace vyn::host {
namespace {

using namespace std::chrono_literals;
using testing::EventStream;
using testing::Headers;
using testing::http_request;
using testing::parse_http_reply;
using testing::RawConnection;
using testing::ServingChild;

std::string nested_arrays(size_t depth, std::string_view inside) {
  return std::string(depth, '[') + std::string(inside) + std::string(depth, ']');
}

std::string wide_object(size_t members) {
  std::string text = "{";
  for (size_t index = 0; index < members; ++index) {
    if (index > 0) text += ',';
    text += "\"k" + std::to_string(index) + "\":" + std::to_string(index);
  }
  return text + "}";
}

class HostileRequests : public ::testing::Test {
 protected:
  void SetUp() override { start(); }

  void start() {
    child = std::make_unique<ServingChild>(data_home.path());
    ASSERT_NE(child->port(), 0) << child->standard_error();
  }

  // The head of a request with the token and the host's own Host.
  std::string head(const std::string& method, const std::string& target,
                   const std::string& extra_headers) const {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(child->port()) +
           "\r\nX-Vyn-Token: " + child->token() + "\r\n" + extra_headers + "\r\n";
  }

  // The host still answers an ordinary command.
  void expect_alive() {
    const auto reply = child->invoke("get_tasks");
    EXPECT_EQ(reply.status, 200) << reply.body << child->standard_error();
  }

  vyn::testing::TempDir data_home;
  std::unique_ptr<ServingChild> child;
};

TEST_F(HostileRequests, DeepBodiesAreBridgeErrorsAndTheHostLivesOn) {
  struct Case {
    std::string path;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"/invoke/get_task", "{\"id\": " + nested_arrays(50'000, "\"x\"") + "}"},
      {"/invoke/create_task",
       "{\"input\": {\"title\": \"t\", \"extra\": " + nested_arrays(20'000, "1") + "}}"},
      {"/emit/x", nested_arrays(50'000, "")},
      {"/emit/x", "{\"a\": " + nested_arrays(1'000, "") + "}"},
      {"/shell/clipboard", "{\"text\": " + nested_arrays(50'000, "") + "}"},
  };
  for (const Case& test : cases) {
    const auto reply = child->post(test.path, test.body);
    EXPECT_EQ(reply.status, 400) << test.path;
    EXPECT_NE(reply.body.find("nesting deeper than"), std::string::npos)
        << test.path << ": " << reply.body.substr(0, 200);
    expect_alive();
  }
  // Depth a real record never reaches, but inside the limit, still works.
  EXPECT_EQ(child->post("/emit/x", nested_arrays(200, "")).status, 200);
}

TEST_F(HostileRequests, AWideBodyIsReadInProportionToItsSize) {
  // 200,000 members, about 2.5 MB. Read member by member with a look-up of
  // every key, this took more than a minute and held up every other request;
  // the client's patience is ten seconds.
  std::vector<std::thread> others;
  std::atomic<int> answered{0};
  const std::string wide = wide_object(200'000);
  std::thread reader([&] {
    const auto reply = child->post("/invoke/get_tasks", wide);
    EXPECT_EQ(reply.status, 200) << reply.body.substr(0, 200);
    EXPECT_EQ(reply.body, R"({"ok":[]})");
  });
  for (int client = 0; client < 2; ++client) {
    others.emplace_back([&] {
      for (int call = 0; call < 5; ++call) {
        if (child->invoke("get_timer_state").status == 200) ++answered;
      }
    });
  }
  reader.join();
  for (std::thread& other : others) other.join();
  EXPECT_EQ(answered.load(), 10);
}

TEST_F(HostileRequests, DeepDataFilesAreDamagedNotFatal) {
  child.reset();
  const auto folder = data_home / "com.vyn.productivity";
  std::filesystem::create_directories(folder / "notes");
  const std::string deep = nested_arrays(100'000, "");
  vyn::testing::write_file(folder / "vyn_store.json", "{\"tasks\": " + deep + "}");
  vyn::testing::write_file(folder / "clipboard.json", deep);
  vyn::testing::write_file(folder / "notes" / "index.json", "{\"notes\": " + deep + "}");
  // Reading these took close to a minute; the ready line is awaited for ten
  // seconds.
  start();
  EXPECT_EQ(child->invoke("get_tasks").json(), (Json{{"ok", Json::array()}}));
  EXPECT_EQ(child->invoke("create_task", {{"input", {{"title", "after"}}}}).status, 200);
  // The damaged store was kept aside before it was replaced.
  bool kept = false;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    kept = kept || entry.path().filename().string().starts_with("vyn_store.damaged-");
  }
  EXPECT_TRUE(kept);
}

TEST_F(HostileRequests, OversizedBodiesAreRefusedBeforeTheyAreRead) {
  const std::string huge = "Content-Length: 1000000000\r\n";
  struct Case {
    std::string name;
    std::string request;
    int status;
  };
  const std::string port = std::to_string(child->port());
  const std::vector<Case> cases = {
      {"with the token", head("POST", "/invoke/create_note", huge), 413},
      {"an embedded file",
       "POST /index.html HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n" + huge + "\r\n", 405},
      {"without a token",
       "POST /invoke/create_note HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n" + huge + "\r\n",
       403},
      {"with a wrong token",
       "POST /invoke/create_note HTTP/1.1\r\nHost: 127.0.0.1:" + port +
           "\r\nX-Vyn-Token: nope\r\n" + huge + "\r\n",
       403},
      {"just over the limit",
       head("POST", "/emit/x",
            "Content-Length: " + std::to_string(kMaxRequestBodyBytes + 1) + "\r\n"),
       413},
      {"waiting to continue",
       head("POST", "/invoke/create_note", huge + "Expect: 100-continue\r\n"), 413},
  };
  const size_t before = child->resident_kib();
  for (const Case& test : cases) {
    RawConnection connection(child->port());
    ASSERT_TRUE(connection.send(test.request)) << test.name;
    // A megabyte of the body follows; the answer must not wait for the rest.
    connection.send(std::string(1 << 20, 'x'));
    auto reply = parse_http_reply(connection.read_to_end(5s));
    EXPECT_EQ(reply.status, test.status) << test.name;
    EXPECT_EQ(reply.headers["connection"], "close") << test.name;
  }
  EXPECT_LT(child->resident_kib(), before + 32 * 1024);
  expect_alive();
}

TEST_F(HostileRequests, AChunkedBodyIsCutOffAtTheLimit) {
  RawConnection connection(child->port());
  ASSERT_TRUE(
      connection.send(head("POST", "/invoke/create_note", "Transfer-Encoding: chunked\r\n")));
  const std::string chunk_data(64 * 1024, 'x');
  char size_line[32];
  std::snprintf(size_line, sizeof size_line, "%zx\r\n", chunk_data.size());
  const std::string chunk = size_line + chunk_data + "\r\n";
  // Up to twice the limit, unless the host stops taking it first.
  for (uint64_t sent = 0; sent < 2 * kMaxRequestBodyBytes; sent += chunk_data.size()) {
    if (!connection.send(chunk)) break;
  }
  EXPECT_EQ(parse_http_reply(connection.read_to_end(5s)).status, 413);
  expect_alive();

  // A body inside the limit is read whole.
  const std::string content(3 * 1024 * 1024, 'n');
  const auto reply = child->invoke("create_note", {{"input", {{"content", content}}}});
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.json()["ok"]["content"].get<std::string>().size(), content.size());
}

TEST_F(HostileRequests, OnlyTheHostsOwnNamesAreServed) {
  const std::string port = std::to_string(child->port());
  struct Case {
    std::string host;
    int status;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1:" + port, 200},    {"localhost:" + port, 200},
      {"LocalHost:" + port, 200},    {"evil.example", 403},
      {"evil.example:" + port, 403}, {"127.0.0.1", 403},
      {"127.0.0.1:1", 403},          {"localhost.evil.example:" + port, 403},
      {"127.0.0.2:" + port, 403},    {"[::1]:" + port, 403},
  };
  for (const Case& test : cases) {
    const Headers host = {{"Host", test.host}};
    EXPECT_EQ(http_request(child->port(), "GET", "/", host).status, test.status) << test.host;
    Headers with_token = host;
    with_token.emplace_back("X-Vyn-Token", child->token());
    EXPECT_EQ(http_request(child->port(), "POST", "/invoke/get_tasks", with_token, "{}").status,
              test.status)
        << test.host;
    EXPECT_EQ(http_request(child->port(), "GET", "/shell", with_token).status, test.status)
        << test.host;
    if (test.status == 403) {
      EXPECT_EQ(http_request(child->port(), "GET", "/events?token=" + child->token(), host).status,
                403)
          << test.host;
    } else {
      EventStream stream(child->port(), "/events?token=" + child->token(), host);
      EXPECT_TRUE(stream.subscribed()) << test.host;
    }
  }
}

TEST_F(HostileRequests, AStalledStreamIsDroppedAndCommandsKeepTheirPace) {
  // A round trip with nothing in the way, for comparison.
  auto slowest_of = [&](int calls) {
    auto slowest = 0ms;
    for (int call = 0; call < calls; ++call) {
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(child->invoke("get_tasks").status, 200);
      slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - start));
    }
    return slowest;
  };
  const auto normal = slowest_of(10);

  EventStream reading(child->port(), "/events", child->auth());
  ASSERT_TRUE(reading.subscribed());
  // Subscribes, then never reads; its socket buffers are small.
  RawConnection stalled(child->port(), 4096);
  ASSERT_TRUE(stalled.send(head("GET", "/events", "")));
  std::this_thread::sleep_for(200ms);

  // Far more event text than any stream may hold back.
  const std::string payload = Json(std::string(512 * 1024, 'e')).dump();
  for (int round = 0; round < 24; ++round) {
    EXPECT_EQ(child->post("/emit/big", payload).status, 200);
    reading.received(0ms);
  }
  const auto after = slowest_of(20);
  // Before, every command waited on the stalled stream for seconds.
  EXPECT_LT(after, normal + 500ms) << "normal " << normal.count() << " ms";
  EXPECT_TRUE(stalled.closed_by_host(10s));
  // The reading stream got everything.
  ASSERT_TRUE(reading.wait_for("event: big\n"));
  EXPECT_EQ(child->post("/emit/last", "1").status, 200);
  EXPECT_TRUE(reading.wait_for("event: last\n"));
}

TEST_F(HostileRequests, AStreamThatStopsTakingEventsIsLetGoWithinSeconds) {
  auto slowest_normal = 0ms;
  for (int call = 0; call < 10; ++call) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(child->invoke("get_tasks").status, 200);
    slowest_normal = std::max(slowest_normal, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now() - start));
  }
  EventStream reading(child->port(), "/events", child->auth());
  ASSERT_TRUE(reading.subscribed());
  RawConnection stalled(child->port(), 4096);
  ASSERT_TRUE(stalled.send(head("GET", "/events", "")));
  std::this_thread::sleep_for(200ms);
  // Less than a stream may hold back, more than the sockets take.
  const std::string payload = Json(std::string(64 * 1024, 's')).dump();
  auto slowest = 0ms;
  int slow = 0;
  for (int round = 0; round < 30; ++round) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(child->post("/emit/some", payload).status, 200);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    slowest = std::max(slowest, took);
    // An answer that waited for the stalled stream took the host's patience
    // (half a second) more than a normal round trip.
    if (took > slowest_normal + 300ms) ++slow;
    reading.received(0ms);
  }
  // One answer waits for the stalled stream; the ones after it do not.
  EXPECT_LE(slow, 1) << "slowest " << slowest.count() << " ms";
  // Taking nothing for two seconds while events wait, it is let go at the
  // next event.
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(child->post("/emit/later", "1").status, 200);
  EXPECT_TRUE(stalled.closed_by_host(10s));
  EXPECT_TRUE(reading.wait_for("event: later\n"));
}

TEST_F(HostileRequests, AStreamIdleForAWhileIsNotTakenForStalledByItsNextLargeEvent) {
  EventStream reading(child->port(), "/events", child->auth());
  ASSERT_TRUE(reading.subscribed());
  // Longer than a stream may take nothing while it has events to take.
  std::this_thread::sleep_for(2500ms);
  // More than the sockets hold: the host still has some of it when the
  // answer's patience runs out, because this reader looks only afterwards.
  const std::string payload = Json(std::string(2 * 1024 * 1024, 'b')).dump();
  EXPECT_EQ(child->post("/emit/big", payload).status, 200);
  EXPECT_TRUE(reading.wait_for("event: big\n"));
  EXPECT_EQ(child->post("/emit/after", "1").status, 200);
  EXPECT_TRUE(reading.wait_for("event: after\n"));
}

TEST_F(HostileRequests, NothingTheHostKeepsGrowsWithTheEvents) {
  EventStream stream(child->port(), "/events", child->auth());
  ASSERT_TRUE(stream.subscribed());
  const std::string payload = Json(std::string(1024 * 1024, 'p')).dump();
  // Settle the allocator with a few rounds before measuring.
  for (int round = 0; round < 8; ++round) {
    ASSERT_EQ(child->post("/emit/warm", payload).status, 200);
    stream.received(0ms);
  }
  const size_t before = child->resident_kib();
  for (int round = 0; round < 100; ++round) {
    ASSERT_EQ(child->post("/emit/load", payload).status, 200);
    stream.received(0ms);
  }
  // 100 MB went through; before, the stream's body and the platform's event
  // record kept every byte of it.
  EXPECT_LT(child->resident_kib(), before + 48 * 1024)
      << "before " << before << " KiB, after " << child->resident_kib() << " KiB";
}

TEST_F(HostileRequests, HalfSentRequestsAndIdleConnectionsAreClosed) {
  std::vector<std::unique_ptr<RawConnection>> connections;
  const std::string port = std::to_string(child->port());
  for (int index = 0; index < 60; ++index) {
    auto connection = std::make_unique<RawConnection>(child->port());
    if (index % 3 == 1) connection->send("POST /invoke/get_tasks HTTP/1.1\r\nHost: 127.0.0.1:");
    if (index % 3 == 2)
      connection->send(head("POST", "/invoke/get_tasks", "Content-Length: 10\r\n") + "{");
    connections.push_back(std::move(connection));
  }
  // One deadline for all of them: before, none was ever closed.
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  for (auto& connection : connections) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    EXPECT_TRUE(connection->closed_by_host(std::max(left, 0ms)));
  }
  expect_alive();
}

TEST_F(HostileRequests, AcceptingResumesAfterADescriptorShortage) {
  // Few descriptors, so idle connections use them all up.
  const rlimit few{48, 48};
  ASSERT_EQ(::prlimit(child->pid(), RLIMIT_NOFILE, &few, nullptr), 0);
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int index = 0; index < 80; ++index) {
    idle.push_back(std::make_unique<RawConnection>(child->port()));
  }
  std::this_thread::sleep_for(500ms);
  idle.clear();
  // Before, the host never accepted again.
  expect_alive();
  EXPECT_EQ(child->post("/emit/x", "1").status, 200);
}

}  // namespace
}  // namespace vyn::host
