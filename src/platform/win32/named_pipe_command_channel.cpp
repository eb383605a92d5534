/*
 * Carries commands from a command-line process to the running copy over a named pipe, one line
 * each way. The server opens the pipe, then its thread loops: wait for a client, compare the
 * client's user with its own, read up to a newline, run the command, write the reply and
 * disconnect. The client connects, checks the server's user the same way, starts a copy if nobody
 * serves the pipe, and then sends its line. The server uses overlapped I/O so that a deadline, or
 * the stop event while no client has come, can end a wait.
 */
#include "platform/win32/named_pipe_command_channel.h"

#include <sddl.h>

#include <chrono>
#include <thread>

#include "common/os_files.h"
#include "platform/win32/last_error.h"
#include "platform/win32/single_instance.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_program_runner.h"

namespace vyn::win32 {
namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kBufferBytes = 64 * 1024;

std::string last_error(const char* step) { return std::string(step) + ": " + last_error_text(); }

Outcome<std::wstring> token_user_sid(HANDLE token) {
  // The first call only asks for the size: it fails but fills in size, and a size left at 0 means
  // there is nothing to fetch.
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    return failure(last_error("GetTokenInformation"));
  }
  // The SID pointer leads into buffer, which must live until the SID has been turned into text.
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(user->User.Sid, &text))
    return failure(last_error("ConvertSidToStringSid"));
  std::wstring sid(text);
  ::LocalFree(text);
  return sid;
}

// An overlapped read or write of `pipe` finished by `deadline`; the bytes moved.
Outcome<DWORD> finish(HANDLE pipe, OVERLAPPED& overlapped, BOOL done, Clock::time_point deadline) {
  // `done` is what ReadFile or WriteFile returned. ERROR_IO_PENDING only means the system is still
  // working on it, so just the other errors end here.
  if (!done && ::GetLastError() != ERROR_IO_PENDING) return failure(last_error("pipe"));
  // A deadline that passed 20 ms ago gives -20, which becomes a wait of 0: an operation that has
  // already finished still counts.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (::WaitForSingleObject(overlapped.hEvent, left.count() > 0 ? static_cast<DWORD>(left.count())
                                                                : 0) != WAIT_OBJECT_0) {
    ::CancelIo(pipe);
    // Cancelling only asks. The wait (TRUE) lasts until the system has let go of the OVERLAPPED
    // and the data buffer, which the caller reuses or frees once this returns.
    DWORD ignored = 0;
    ::GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
    return failure("timed out");
  }
  DWORD moved = 0;
  if (!::GetOverlappedResult(pipe, &overlapped, &moved, FALSE)) return failure(last_error("pipe"));
  return moved;
}

}  // namespace

std::wstring command_pipe_name(const std::filesystem::path& data_folder) {
  return L"\\\\.\\pipe\\" + instance_name(data_folder) + L"-commands";
}

Outcome<std::wstring> current_user_sid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return failure(last_error("OpenProcessToken"));
  }
  auto sid = token_user_sid(token);
  ::CloseHandle(token);
  return sid;
}

Outcome<std::wstring> process_user_sid(DWORD pid) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return failure(last_error("OpenProcess"));
  HANDLE token = nullptr;
  const bool opened = ::OpenProcessToken(process, TOKEN_QUERY, &token) != 0;
  ::CloseHandle(process);
  if (!opened) return failure(last_error("OpenProcessToken"));
  auto sid = token_user_sid(token);
  ::CloseHandle(token);
  return sid;
}

// --- Server ----------------------------------------------------------------------------

Outcome<std::unique_ptr<NamedPipeCommandServer>> NamedPipeCommandServer::open(
    std::wstring name, shared::CommandRunner runner) {
  auto user = current_user_sid();
  if (!user) return failure(user.error());
  // Owner and the only access entry: this user; "P": nothing inherited.
  const std::wstring descriptor = L"O:" + *user + L"D:P(A;;GA;;;" + *user + L")";
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
          descriptor.c_str(), SDDL_REVISION_1, &attributes.lpSecurityDescriptor, nullptr)) {
    return failure(last_error("the pipe's security descriptor"));
  }
  HANDLE pipe = ::CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kBufferBytes,
      kBufferBytes, 0, &attributes);
  ::LocalFree(attributes.lpSecurityDescriptor);
  if (pipe == INVALID_HANDLE_VALUE) {
    return failure(last_error("the command pipe (is another program holding its name?)"));
  }
  HANDLE stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (stop == nullptr) {
    ::CloseHandle(pipe);
    return failure(last_error("CreateEvent"));
  }
  return std::unique_ptr<NamedPipeCommandServer>(
      new NamedPipeCommandServer(pipe, stop, std::move(*user), std::move(runner)));
}

// thread_ is the last member and so is built last: serve() starts at once and needs the other
// four.
NamedPipeCommandServer::NamedPipeCommandServer(HANDLE pipe, HANDLE stop, std::wstring user,
                                               shared::CommandRunner runner)
    : pipe_(pipe), stop_(stop), user_(std::move(user)), runner_(std::move(runner)), thread_([this] {
        serve();
      }) {}

// The join comes before the handles are closed because serve() uses them to its end. answer() does
// not look at stop_, so a command under way still finishes.
NamedPipeCommandServer::~NamedPipeCommandServer() {
  ::SetEvent(stop_);
  thread_.join();
  ::CloseHandle(pipe_);
  ::CloseHandle(stop_);
}

void NamedPipeCommandServer::serve() {
  HANDLE connected = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (connected == nullptr) return;
  for (;;) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = connected;
    ::ResetEvent(connected);
    // On an overlapped pipe a FALSE here is normal: ERROR_IO_PENDING means no client yet, and
    // ERROR_PIPE_CONNECTED means one came before this call, so there is nothing to wait for.
    if (!::ConnectNamedPipe(pipe_, &overlapped)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_IO_PENDING) {
        HANDLE waits[2] = {stop_, connected};
        // Index 0 is stop_, which wins when both are set; only index 1 means a client. The
        // cancelled connect is waited for, as the system may still write to overlapped.
        if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
          ::CancelIo(pipe_);
          DWORD ignored = 0;
          ::GetOverlappedResult(pipe_, &overlapped, &ignored, TRUE);
          break;
        }
        DWORD ignored = 0;
        if (!::GetOverlappedResult(pipe_, &overlapped, &ignored, FALSE)) {
          ::DisconnectNamedPipe(pipe_);
          continue;
        }
      } else if (error != ERROR_PIPE_CONNECTED) {
        if (::WaitForSingleObject(stop_, 100) == WAIT_OBJECT_0) break;
        continue;
      }
    }
    // The order after this matters: the flush waits until the client has read the answer, and a
    // disconnect before that would discard the unread bytes.
    answer();
    ::FlushFileBuffers(pipe_);
    ::DisconnectNamedPipe(pipe_);
    // Clients that connect early skip the wait above, so without this look at stop_ a steady
    // stream of them would hold up the destructor.
    if (::WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0) break;
  }
  ::CloseHandle(connected);
}

void NamedPipeCommandServer::answer() {
  HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) return;
  // One deadline for the whole request, not one per read, so a client that sends a byte at a time
  // cannot stretch it.
  const auto deadline = Clock::now() + std::chrono::milliseconds(shared::kCommandChannelTimeoutMs);
  // Writes pieces of at most kBufferBytes: 150,000 bytes go as 65,536, 65,536 and 18,928 when each
  // is taken whole. A failed or late write ends it without a report, and the caller goes on to
  // clean up.
  const auto write_all = [&](std::string_view bytes, Clock::time_point by) {
    while (!bytes.empty()) {
      OVERLAPPED overlapped{};
      overlapped.hEvent = event;
      ::ResetEvent(event);
      const DWORD size = static_cast<DWORD>(std::min<size_t>(bytes.size(), kBufferBytes));
      auto wrote = finish(pipe_, overlapped,
                          ::WriteFile(pipe_, bytes.data(), size, nullptr, &overlapped), by);
      if (!wrote || *wrote == 0) return;
      bytes.remove_prefix(*wrote);
    }
  };
  // Who is at the other end, as the system knows it: another user's program
  // is turned away before anything it sent is heard.
  ULONG client = 0;
  auto client_user =
      ::GetNamedPipeClientProcessId(pipe_, &client)
          ? process_user_sid(client)
          : Outcome<std::wstring>(failure(last_error("GetNamedPipeClientProcessId")));
  // A client whose user cannot be found out counts as another user.
  if (!client_user || *client_user != user_) {
    write_all(shared::refused_answer(), deadline);
    ::CloseHandle(event);
    return;
  }
  std::string request;
  char buffer[kBufferBytes];
  bool whole = false;
  while (!whole) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    ::ResetEvent(event);
    auto got = finish(pipe_, overlapped,
                      ::ReadFile(pipe_, buffer, sizeof buffer, nullptr, &overlapped), deadline);
    if (!got) {
      // ERROR_MORE_DATA cannot happen in byte mode; anything else ends it.
      ::CloseHandle(event);
      return;
    }
    const std::string_view piece(buffer, *got);
    if (const size_t end = piece.find('\n'); end != std::string_view::npos) {
      request.append(piece.substr(0, end));
      whole = true;
    } else {
      request.append(piece);
      if (request.size() > shared::kMaxCommandRequestBytes || *got == 0) {
        ::CloseHandle(event);
        return;
      }
    }
  }
  const std::string reply = shared::answer_command_request(request, runner_);
  // A fresh deadline, so the time the command took is not taken from its answer.
  write_all(reply, Clock::now() + std::chrono::milliseconds(shared::kCommandChannelTimeoutMs));
  ::CloseHandle(event);
}

// --- Client ----------------------------------------------------------------------------

Outcome<HANDLE> NamedPipeCommandClient::connect_to_copy() {
  auto mine = current_user_sid();
  if (!mine) return failure(mine.error());
  // True when the last try found no pipe of that name, the one failure that leads to starting a
  // copy or to waiting on for it.
  bool nobody = false;
  const auto try_connect = [&]() -> Outcome<HANDLE> {
    nobody = false;
    // The pipe has a single instance, so a second client finds it busy. A successful wait reserves
    // nothing, since another client may get in first; hence up to 50 tries with at most a second's
    // wait each, about 50 s.
    for (int attempt = 0; attempt < 50; ++attempt) {
      // Identification only: a server that is not ours could not act as us.
      HANDLE pipe =
          ::CreateFileW(options_.pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                        OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
      if (pipe != INVALID_HANDLE_VALUE) {
        ULONG server = 0;
        auto server_user =
            ::GetNamedPipeServerProcessId(pipe, &server)
                ? process_user_sid(server)
                : Outcome<std::wstring>(failure(last_error("GetNamedPipeServerProcessId")));
        if (!server_user || *server_user != *mine) {
          ::CloseHandle(pipe);
          return failure("the command pipe is served by another user; nothing was sent");
        }
        return pipe;
      }
      const DWORD error = ::GetLastError();
      if (error == ERROR_PIPE_BUSY) {
        // Another command is being answered.
        ::WaitNamedPipeW(options_.pipe.c_str(), 1000);
        continue;
      }
      nobody = error == ERROR_FILE_NOT_FOUND;
      return failure("the command pipe: " + os::error_text(static_cast<int>(error)));
    }
    return failure("the running copy stayed busy");
  };
  auto connected = try_connect();
  if (connected) return connected;
  if (!nobody || started_ || !options_.start_copy) {
    return failure("could not reach the running copy: " + connected.error());
  }
  // Set before the start and never cleared: one client object tries to start a copy at most once,
  // even if that start fails.
  started_ = true;
  auto process = options_.start_copy();
  if (!process) return failure("could not start vyn: " + process.error());
  const auto deadline = Clock::now() + std::chrono::milliseconds(options_.start_wait_ms);
  Outcome<HANDLE> result = failure("vyn was started in the tray but did not answer within " +
                                   std::to_string(options_.start_wait_ms / 1000) + " s");
  while (Clock::now() < deadline) {
    // This wait both paces the loop, with a try about every 50 ms, and notices a copy that has
    // ended.
    if (::WaitForSingleObject(*process, 50) == WAIT_OBJECT_0) {
      DWORD code = 0;
      ::GetExitCodeProcess(*process, &code);
      // A copy that found another on the same data folder ends at once too.
      connected = try_connect();
      result =
          connected
              ? connected
              : Outcome<HANDLE>(failure("vyn started in the tray but ended at once (exit status " +
                                        std::to_string(code) + "); run vyn.exe to see why"));
      break;
    }
    connected = try_connect();
    // No pipe yet means the copy is still starting; any other failure is final.
    if (connected || !nobody) {
      result = connected ? connected
                         : Outcome<HANDLE>(failure("could not reach the copy just started: " +
                                                   connected.error()));
      break;
    }
  }
  ::CloseHandle(*process);
  return result;
}

Outcome<cli::CommandReply> NamedPipeCommandClient::call(std::string_view name, const Json& args) {
  auto connection = connect_to_copy();
  if (!connection) return failure(connection.error());
  const HANDLE pipe = *connection;
  // The lambda gathers every way out, so the pipe is closed in one place below, and
  // reply_from_answer gets either the line or the error.
  Outcome<std::string> line = [&]() -> Outcome<std::string> {
    const std::string request = cli::request_line(name, args);
    std::string_view rest = request;
    while (!rest.empty()) {
      DWORD wrote = 0;
      const DWORD size = static_cast<DWORD>(std::min<size_t>(rest.size(), kBufferBytes));
      if (!::WriteFile(pipe, rest.data(), size, &wrote, nullptr))
        return failure(last_error("write"));
      rest.remove_prefix(wrote);
    }
    std::string answer;
    char buffer[kBufferBytes];
    for (;;) {
      DWORD got = 0;
      if (!::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) || got == 0) {
        return failure(last_error("read"));
      }
      const std::string_view piece(buffer, got);
      if (const size_t end = piece.find('\n'); end != std::string_view::npos) {
        answer.append(piece.substr(0, end));
        return answer;
      }
      answer.append(piece);
      if (answer.size() > shared::kMaxCommandRequestBytes) return failure("the answer is too long");
    }
  }();
  ::CloseHandle(pipe);
  return cli::reply_from_answer(line);
}

Outcome<HANDLE> start_hidden_copy(const std::filesystem::path& program) {
  // CreateProcessW may write into the command line, so it needs a buffer that can be changed. The
  // program is also passed separately, so the system does not have to work out its path from the
  // line.
  std::wstring line = quoted_command_line({program.wstring(), L"--hidden"});
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!::CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                        &child)) {
    return failure(last_error("CreateProcess"));
  }
  ::CloseHandle(child.hThread);
  // The caller closes this handle; connect_to_copy does so after its wait.
  return child.hProcess;
}

}  // namespace vyn::win32
