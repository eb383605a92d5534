// The command line's channel on Windows: a named pipe whose security
// descriptor lets in only the user vyn runs as (owner and one access entry
// for that user's SID, protected from inheritance), made as the pipe's
// first instance so a pipe another program made under the same name is
// never served, and closed to remote clients. Each side also checks the
// other's user from the process at the other end: a client of another user
// is answered "refused" and nothing runs, and a client never writes to a
// pipe another user serves (it connects at identification level, so such a
// server could not act as it either).
//
// NamedPipeCommandServer serves one client at a time on a thread of its own,
// which sleeps in WaitForMultipleObjects while none comes: one request line
// in, one answer line out, each within a time limit. NamedPipeCommandClient
// connects once per command and starts vyn.exe hidden when no copy answers.
//
// Thread-safe.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "cli/command_client.h"
#include "platform/shared/command_channel.h"

namespace vyn::win32 {

// \\.\pipe\<the data folder's instance name>-commands.
std::wstring command_pipe_name(const std::filesystem::path& data_folder);

// The SID of the user this process runs as, in its text form ("S-1-5-21-…").
Outcome<std::wstring> current_user_sid();

// The SID of the user the process `pid` runs as.
Outcome<std::wstring> process_user_sid(DWORD pid);

class NamedPipeCommandServer {
 public:
  // Makes the pipe's first instance and starts serving. Fails with a text
  // when the pipe cannot be made (or another program made it first).
  static Outcome<std::unique_ptr<NamedPipeCommandServer>> open(std::wstring name,
                                                               shared::CommandRunner runner);
  ~NamedPipeCommandServer();  // stops serving, waits for a command under way
  NamedPipeCommandServer(const NamedPipeCommandServer&) = delete;
  NamedPipeCommandServer& operator=(const NamedPipeCommandServer&) = delete;

  // The pipe, for tests that read its security descriptor.
  HANDLE pipe() const { return pipe_; }

 private:
  NamedPipeCommandServer(HANDLE pipe, HANDLE stop, std::wstring user, shared::CommandRunner runner);
  void serve();
  void answer();

  const HANDLE pipe_;
  const HANDLE stop_;  // set when the server is to stop
  const std::wstring user_;
  const shared::CommandRunner runner_;
  std::thread thread_;
};

class NamedPipeCommandClient final : public cli::CommandClient {
 public:
  struct Options {
    std::wstring pipe;
    // Starts vyn.exe hidden; answers its process handle (which the client
    // closes). Empty: never start one.
    std::function<Outcome<HANDLE>()> start_copy;
    int start_wait_ms = 30'000;
  };
  explicit NamedPipeCommandClient(Options options) : options_(std::move(options)) {}

  Outcome<cli::CommandReply> call(std::string_view name, const Json& args) override;

 private:
  Outcome<HANDLE> connect_to_copy();

  Options options_;
  bool started_ = false;
};

// Starts `program` --hidden as a process of its own, without a console.
Outcome<HANDLE> start_hidden_copy(const std::filesystem::path& program);

}  // namespace vyn::win32
