/*
 * The program under test is started as a child with --serve and then spoken to over plain loopback
 * sockets, with the HTTP text written and parsed by hand so that tests see the raw bytes.
 * ServingChild's constructor waits for the first line of the child's output and takes the port and
 * the token from it; its requests depend on that port. http_request opens a connection for one
 * exchange, while RawConnection and EventStream keep theirs open for the test to drive. Reading
 * rests on read_some, which the callers repeat under a time limit.
 */
#include "support/serving_child.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "support/wait_until.h"
#include "text/ascii_case.h"

extern char** environ;

namespace vyn::host::testing {
namespace {

// Bounds every wait, so a broken host fails the test instead of hanging it.
constexpr int kPatienceMs = 10'000;

int connect_to(int port, int receive_buffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  // The size has to be set before connecting, because TCP settles the window scaling during the
  // handshake.
  if (receive_buffer > 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
  }
  return fd;
}

void send_all(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // A send may take only part of the data, so the loop goes on from what was accepted.
    // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE would end the test
    // program.
    const ssize_t wrote = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (wrote <= 0) throw std::runtime_error("send failed");
    sent += static_cast<size_t>(wrote);
  }
}

// Reads what is available within `wait_ms`; false at end of stream.
bool read_some(int fd, std::string& into, int wait_ms) {
  pollfd poller{fd, POLLIN, 0};
  // True therefore means "not ended yet", even when nothing was read; callers that need to know
  // compare the size of the text. A failed read counts as the end.
  if (::poll(&poller, 1, wait_ms) <= 0) return true;
  char buffer[8192];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got <= 0) return false;
  into.append(buffer, static_cast<size_t>(got));
  return true;
}

std::string request_text(int port, const std::string& method, const std::string& target,
                         const Headers& headers, const std::string& body, bool close) {
  std::ostringstream text;
  text << method << ' ' << target << " HTTP/1.1\r\n";
  const bool own_host = std::ranges::any_of(headers, [](const auto& header) {
    return text::equals_ignoring_ascii_case(header.first, "host");
  });
  // A test can pass its own Host header, in any letter case, to see how the host treats it; then
  // none is added here.
  if (!own_host) text << "Host: 127.0.0.1:" << port << "\r\n";
  for (const auto& [name, value] : headers) text << name << ": " << value << "\r\n";
  // A POST without a body still states a length of 0, so the receiver knows that nothing follows.
  if (method == "POST" || !body.empty()) text << "Content-Length: " << body.size() << "\r\n";
  if (close) text << "Connection: close\r\n";
  text << "\r\n" << body;
  return text.str();
}

// For "5\r\nhello\r\n0\r\n\r\n" the size line ends at 1, the 5 bytes from 3 are kept, and the next
// size line is at 1 + 2 + 5 + 2 = 10, where the 0 stops the loop. A body cut off inside a chunk
// yields the part that came; a size that is not hexadecimal throws.
std::string dechunk(const std::string& body) {
  std::string result;
  size_t at = 0;
  while (at < body.size()) {
    const size_t line_end = body.find("\r\n", at);
    if (line_end == std::string::npos) break;
    const size_t size = std::stoul(body.substr(at, line_end - at), nullptr, 16);
    if (size == 0) break;
    result += body.substr(line_end + 2, size);
    at = line_end + 2 + size + 2;
  }
  return result;
}

HttpReply parse_reply(const std::string& raw) {
  HttpReply reply;
  const size_t head_end = raw.find("\r\n\r\n");
  // An incomplete head gives a reply with nothing filled in.
  if (head_end == std::string::npos) return reply;
  std::istringstream head(raw.substr(0, head_end));
  std::string line;
  std::getline(head, line);
  // In "HTTP/1.1 200 OK" the code is the three characters from position 9, so the line needs at
  // least 12.
  if (line.size() >= 12) reply.status = std::stoi(line.substr(9, 3));
  while (std::getline(head, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    // A value of spaces only finds no other character, and the erase then empties it.
    value.erase(0, value.find_first_not_of(' '));
    reply.headers[text::to_ascii_lower(line.substr(0, colon))] = value;
  }
  reply.body = raw.substr(head_end + 4);
  if (text::equals_ignoring_ascii_case(reply.headers["transfer-encoding"], "chunked"))
    reply.body = dechunk(reply.body);
  return reply;
}

}  // namespace

Json HttpReply::json() const { return Json::parse(body); }

HttpReply parse_http_reply(const std::string& raw) { return parse_reply(raw); }

RawConnection::RawConnection(int port, int receive_buffer)
    : socket_(connect_to(port, receive_buffer)) {}

RawConnection::~RawConnection() {
  if (socket_ >= 0) ::close(socket_);
}

bool RawConnection::send(const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    pollfd poller{socket_, POLLOUT, 0};
    // False covers both a host that takes nothing for the whole wait and one that has closed the
    // connection.
    if (::poll(&poller, 1, kPatienceMs) <= 0) return false;
    const ssize_t wrote = ::send(socket_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (wrote <= 0) return false;
    sent += static_cast<size_t>(wrote);
  }
  return true;
}

std::string RawConnection::read_to_end(std::chrono::milliseconds patience) {
  std::string raw;
  // The condition itself does the reading, and its 50 ms poll paces the loop, so there is nothing
  // to do between checks. The text is returned whether the stream ended or the patience ran out.
  vyn::testing::wait_until([&] { return !read_some(socket_, raw, 50); }, patience, [] {});
  return raw;
}

bool RawConnection::closed_by_host(std::chrono::milliseconds patience) {
  std::string dropped;
  return vyn::testing::wait_until(
      [&] {
        // Whatever arrives is thrown away, so a later read_to_end() will not see it.
        dropped.clear();
        return !read_some(socket_, dropped, 50);
      },
      patience, [] {});
}

HttpReply http_request(int port, const std::string& method, const std::string& target,
                       const Headers& headers, const std::string& body) {
  const int fd = connect_to(port);
  // Asking the host to close the connection makes the end of the stream mark the end of the reply.
  // If that does not come in time, what has arrived is parsed as it is.
  send_all(fd, request_text(port, method, target, headers, body, true));
  std::string raw;
  vyn::testing::wait_until([&] { return !read_some(fd, raw, 100); },
                           std::chrono::milliseconds(kPatienceMs), [] {});
  ::close(fd);
  return parse_reply(raw);
}

EventStream::EventStream(int port, const std::string& target, const Headers& headers)
    : socket_(connect_to(port)) {
  send_all(socket_, request_text(port, "GET", target, headers, "", false));
}

EventStream::~EventStream() {
  if (socket_ >= 0) ::close(socket_);
}

const std::string& EventStream::received(std::chrono::milliseconds wait) {
  read_some(socket_, received_, static_cast<int>(wait.count()));
  // Drain whatever else is already there without waiting.
  size_t before = 0;
  // The size tells when the drain is done, since read_some also returns true when nothing was
  // waiting.
  do {
    before = received_.size();
    read_some(socket_, received_, 0);
  } while (received_.size() != before);
  return received_;
}

bool EventStream::wait_for(const std::string& text) {
  // The search covers everything received since the connection opened, so text that came earlier
  // is found at once, without waiting for a new event.
  return vyn::testing::wait_until([&] { return received_.find(text) != std::string::npos; },
                                  std::chrono::milliseconds(kPatienceMs),
                                  [&] { received(std::chrono::milliseconds(100)); });
}

bool EventStream::subscribed() {
  // The stream's text is never trimmed, so the status line is still at its start once the wait has
  // succeeded.
  return wait_for(": subscribed") && received_.starts_with("HTTP/1.1 200");
}

ServingChild::ServingChild(const std::filesystem::path& data_home,
                           const std::vector<std::string>& extra_args) {
  int pipe_fds[2];
  // With O_CLOEXEC the child inherits neither end as such; the copy that dup2 puts on its standard
  // output does not carry the flag and stays open.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // Beside, not inside, the data folder: a test may make the folder unusable.
  std::string stderr_template =
      (std::filesystem::temp_directory_path() / "vyn-serve-stderr-XXXXXX").string();
  // Only the unique name is needed, as the child opens the file itself. A file also cannot fill up
  // like a pipe that nobody reads, which would block the child.
  const int stderr_fd = ::mkstemp(stderr_template.data());
  if (stderr_fd < 0) throw std::runtime_error("mkstemp failed");
  ::close(stderr_fd);
  stderr_file_ = stderr_template;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_file_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);

  std::vector<std::string> args{VYN_BINARY, "--serve"};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must not change until the spawn is done. The
  // same goes for environment below.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // The inherited entry is dropped before the test's own is added, as with two of them it would
    // be unclear which one counts.
    if (!std::string_view(*entry).starts_with("XDG_DATA_HOME=")) environment.emplace_back(*entry);
  }
  environment.push_back("XDG_DATA_HOME=" + data_home.string());
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // The parent's writing end is closed right after the spawn; otherwise a child that dies early
  // would never show up as the end of its output.
  const int spawned = posix_spawn(&pid_, VYN_BINARY, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  stdout_ = pipe_fds[0];
  if (spawned != 0) throw std::runtime_error("cannot start " + std::string(VYN_BINARY));

  std::string output;
  bool ended = false;
  vyn::testing::wait_until([&] { return ended || output.find('\n') != std::string::npos; },
                           std::chrono::milliseconds(kPatienceMs),
                           [&] { ended = !read_some(stdout_, output, 100); });
  // Without a line break this is all the child printed. When the line does not match, the
  // constructor still returns, with port_ and token_ untouched, so a test should look at the ready
  // line first.
  ready_line_ = output.substr(0, output.find('\n'));
  static const std::regex kReady(
      R"(Vyn is serving at http://127\.0\.0\.1:(\d+)/#token=([A-Za-z0-9_-]+))");
  std::smatch match;
  if (std::regex_match(ready_line_, match, kReady)) {
    port_ = std::stoi(match[1]);
    token_ = match[2];
  }
}

ServingChild::~ServingChild() {
  // Once the child has been reaped its process id may belong to another process, which the kill
  // would hit.
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (stdout_ >= 0) ::close(stdout_);
  std::error_code ignored;
  std::filesystem::remove(stderr_file_, ignored);
}

HttpReply ServingChild::invoke(const std::string& command, const Json& args) const {
  return http_request(port_, "POST", "/invoke/" + command, auth(), args.dump());
}

HttpReply ServingChild::post(const std::string& path, const std::string& body) const {
  return http_request(port_, "POST", path, auth(), body);
}

HttpReply ServingChild::get(const std::string& path) const {
  return http_request(port_, "GET", path, auth());
}

std::optional<int> ServingChild::wait_for_exit() {
  if (reaped_) return std::nullopt;
  // A process file descriptor becomes readable when the child ends.
  const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (process >= 0) {
    pollfd poller{process, POLLIN, 0};
    ::poll(&poller, 1, kPatienceMs);
    ::close(process);
  }
  int status = 0;
  // WNOHANG keeps this from blocking when the child is still running after the wait. reaped_ then
  // stays false and the destructor still ends the child. The empty result thus stands for a child
  // still running, one ended by a signal, or a second call after the status was collected.
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
  reaped_ = true;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return std::nullopt;
}

size_t ServingChild::resident_kib() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // After the label come blanks, the number and the unit; stoul skips the blanks and stops at
    // the unit. A process that has ended has no such line, which gives 0.
    if (line.starts_with("VmRSS:")) return std::stoul(line.substr(6));
  }
  return 0;
}

std::string ServingChild::standard_error() {
  // The file is read afresh on each call, so while the child runs this gives what it has written
  // so far.
  std::ifstream stream(stderr_file_);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

}  // namespace vyn::host::testing
