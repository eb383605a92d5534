// The browser host's connection budget against crowds of connections: event
// streams by the hundred, idle and half-sent connections by the thousand, a
// thousand requests at once. The real `vyn --serve` runs in a child process
// under the usual default of 1024 descriptors (whatever this machine allows),
// so its budget is the one a desktop session gets.
#include "host/connection_listener.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/serving_child.h"
#include "support/test_support.h"
#include "support/wait_until.h"

namespace vyn::host {
namespace {

using namespace std::chrono_literals;
using testing::EventStream;
using testing::parse_http_reply;
using testing::ServingChild;

// Many connections opened at once, without waiting for the host to take
// them: a connection the host has not accepted yet waits in the kernel, or
// has its opening dropped and sent again a second later when the kernel's
// queue is full.
class Crowd {
 public:
  // Opens `size` connections to 127.0.0.1:`port` and sends `text` (if any)
  // on each as soon as it is connected, waiting at most `patience` for that.
  Crowd(int port, size_t size, const std::string& text, std::chrono::milliseconds patience = 20s) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<size_t> unsent;
    for (size_t index = 0; index < size; ++index) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) break;
      sockets_.push_back(fd);
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      if (!text.empty()) unsent.push_back(index);
    }
    // Requests are a few hundred bytes: one send each once connected.
    vyn::testing::wait_until([&] { return unsent.empty(); }, patience,
                             [&] {
                               std::vector<pollfd> pollers;
                               for (size_t index : unsent)
                                 pollers.push_back({sockets_[index], POLLOUT, 0});
                               if (::poll(pollers.data(), pollers.size(), 100) <= 0) return;
                               std::vector<size_t> still;
                               for (size_t at = 0; at < pollers.size(); ++at) {
                                 if ((pollers[at].revents & (POLLOUT | POLLERR | POLLHUP)) == 0 ||
                                     ::send(pollers[at].fd, text.data(), text.size(),
                                            MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
                                   if ((pollers[at].revents & (POLLERR | POLLHUP)) == 0)
                                     still.push_back(unsent[at]);
                                 }
                               }
                               unsent = std::move(still);
                             });
  }
  ~Crowd() {
    for (int fd : sockets_) ::close(fd);
  }
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

  size_t size() const { return sockets_.size(); }

  // What each connection received until the host closed it, reading all of
  // them together for at most `patience`.
  std::vector<std::string> replies(std::chrono::milliseconds patience) {
    std::vector<std::string> received(sockets_.size());
    std::vector<size_t> open(sockets_.size());
    for (size_t index = 0; index < open.size(); ++index) open[index] = index;
    vyn::testing::wait_until([&] { return open.empty(); }, patience,
                             [&] {
                               std::vector<pollfd> pollers;
                               for (size_t index : open)
                                 pollers.push_back({sockets_[index], POLLIN, 0});
                               if (::poll(pollers.data(), pollers.size(), 100) <= 0) return;
                               std::vector<size_t> still;
                               for (size_t at = 0; at < pollers.size(); ++at) {
                                 const size_t index = open[at];
                                 if (pollers[at].revents == 0) {
                                   still.push_back(index);
                                   continue;
                                 }
                                 char buffer[4096];
                                 const ssize_t got = ::read(sockets_[index], buffer, sizeof buffer);
                                 if (got > 0) {
                                   received[index].append(buffer, static_cast<size_t>(got));
                                   still.push_back(index);
                                 }
                               }
                               open = std::move(still);
                             });
    return received;
  }

  // Segments the kernel had to send again over all the connections, their
  // openings included: none when the host took every connection as it came.
  uint64_t retransmissions() const {
    uint64_t total = 0;
    for (int fd : sockets_) {
      tcp_info info{};
      socklen_t length = sizeof info;
      if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0) {
        total += info.tcpi_total_retrans;
      }
    }
    return total;
  }

 private:
  std::vector<int> sockets_;
};

// The usual default soft limit of a desktop session.
constexpr rlim_t kUsualDescriptorLimit = 1024;
// What this process needs for the crowds.
constexpr rlim_t kDescriptorsForTheCrowds = 4096;

class CrowdedHost : public ::testing::Test {
 protected:
  void SetUp() override {
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    if (own.rlim_max < kDescriptorsForTheCrowds) {
      GTEST_SKIP() << "needs a descriptor limit of " << kDescriptorsForTheCrowds;
    }
    // The child inherits the limit; this process then raises its own.
    const rlimit usual{kUsualDescriptorLimit, own.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &usual), 0);
    child = std::make_unique<ServingChild>(data_home.path());
    const rlimit raised{kDescriptorsForTheCrowds, own.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
    ASSERT_NE(child->port(), 0) << child->standard_error();
  }

  std::string request(const std::string& method, const std::string& target,
                      const std::string& body) const {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(child->port()) +
           "\r\nX-Vyn-Token: " + child->token() +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
  }

  vyn::testing::TempDir data_home;
  std::unique_ptr<ServingChild> child;
};

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(CrowdedHost, TwoHundredStreamsGetEveryEventAndCommandsStillAnswer) {
  constexpr int kStreams = 200;
  constexpr int kCommands = 20;
  std::vector<std::unique_ptr<EventStream>> streams;
  for (int index = 0; index < kStreams; ++index) {
    streams.push_back(std::make_unique<EventStream>(child->port(), "/events", child->auth()));
  }
  // One deadline for all of them: before, the streams over the cap were
  // never answered.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  int subscribed = 0;
  for (auto& stream : streams) {
    while (stream->received(0ms).find(": subscribed") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      stream->received(50ms);
    }
    if (stream->received(0ms).starts_with("HTTP/1.1 200")) ++subscribed;
  }
  ASSERT_EQ(subscribed, kStreams);

  for (int command = 0; command < kCommands; ++command) {
    // Before, no command was answered once the streams held every place.
    ASSERT_EQ(child->invoke("open_quick_note_window").status, 200) << "command " << command;
  }
  // Every stream gets every event. (They were written before the answers
  // went out, but on a loaded machine the last bytes may still be on their
  // way through the loopback when the last answer is read.)
  const auto events_deadline = std::chrono::steady_clock::now() + 20s;
  int with_every_event = 0;
  for (auto& stream : streams) {
    while (count_of(stream->received(0ms), "event: quick_note:opened\n") < kCommands &&
           std::chrono::steady_clock::now() < events_deadline) {
      stream->received(50ms);
    }
    if (count_of(stream->received(0ms), "event: quick_note:opened\n") == kCommands) {
      ++with_every_event;
    }
  }
  EXPECT_EQ(with_every_event, kStreams);
  EXPECT_EQ(child->invoke("get_tasks").status, 200);
}

TEST_F(CrowdedHost, AThousandRequestsAtOnceAreAllAnswered) {
  Crowd crowd(child->port(), 1000, request("POST", "/invoke/get_tasks", "{}"));
  ASSERT_EQ(crowd.size(), 1000u);
  int answered = 0;
  for (const std::string& reply : crowd.replies(60s)) {
    const auto parsed = parse_http_reply(reply);
    if (parsed.status == 200 && parsed.body == R"({"ok":[]})") ++answered;
  }
  EXPECT_EQ(answered, 1000);
  // Before, the host stopped taking connections at its cap, the kernel's
  // queue behind it overflowed, and the openings it dropped were sent again
  // a second later (or given up on by the client). The kernel holds the
  // queue to net.core.somaxconn (4096 since Linux 5.4, 128 before).
  std::ifstream somaxconn("/proc/sys/net/core/somaxconn");
  int queue = 0;
  somaxconn >> queue;
  if (queue >= 1000) EXPECT_EQ(crowd.retransmissions(), 0u);
}

// What a crowd of connections that never send a whole request sends.
struct Attack {
  std::string name;
  std::string text;  // "%PORT%" stands for the host's port
};

void PrintTo(const Attack& attack, std::ostream* out) { *out << attack.name; }

class HeldConnections : public CrowdedHost, public ::testing::WithParamInterface<Attack> {};

TEST_P(HeldConnections, DoNotKeepARequestWithTheTokenWaiting) {
  std::string text = GetParam().text;
  if (const size_t at = text.find("%PORT%"); at != std::string::npos) {
    text.replace(at, 6, std::to_string(child->port()));
  }
  const auto start = std::chrono::steady_clock::now();
  Crowd crowd(child->port(), 1000, text);
  ASSERT_EQ(crowd.size(), 1000u);
  const auto reply = child->invoke("get_tasks");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(reply.status, 200) << reply.body;
  // Before, the request waited until the host's 5 s deadline for a whole
  // request closed the first of the crowd (or, for refused requests, until
  // the crowd had been answered 128 at a time).
  EXPECT_LT(took, 5s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                      << " ms";
  // A page with the token still subscribes to the events and gets them.
  EventStream stream(child->port(), "/events", child->auth());
  ASSERT_TRUE(stream.subscribed());
  EXPECT_EQ(child->invoke("open_quick_note_window").status, 200);
  EXPECT_TRUE(stream.wait_for("event: quick_note:opened\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Crowds, HeldConnections,
    ::testing::Values(
        Attack{"Idle", ""},
        Attack{"HalfSentHeads",
               "POST /invoke/get_tasks HTTP/1.1\r\nHost: 127.0.0.1:%PORT%\r\nContent-Le"},
        // Answered 403 at once, but never read or closed by the client.
        Attack{"StreamsWithoutTheToken", "GET /events HTTP/1.1\r\nHost: 127.0.0.1:%PORT%\r\n\r\n"},
        Attack{"HalfSentBodiesWithoutTheToken",
               "POST /invoke/get_tasks HTTP/1.1\r\nHost: 127.0.0.1:%PORT%\r\n"
               "Content-Length: 100\r\n\r\n{"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vyn::host
