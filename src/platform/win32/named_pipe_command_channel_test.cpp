// The command line's named pipe and the session-end command's program runner
// under Wine: a command there and back at any size, the pipe's security
// descriptor as the system reports it, a second server refused the name, a
// copy started when none answers, and programs given their words unchanged.
#include "platform/win32/named_pipe_command_channel.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <shellapi.h>

#include <atomic>
#include <future>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_program_runner.h"

namespace vyn::win32 {
namespace {

// The process id and a counter keep names apart between runs and between tests, as a name still in
// use is refused: in process 4120 the first two end in 4120-1 and 4120-2.
std::wstring unique_pipe() {
  static int serial = 0;
  return L"\\\\.\\pipe\\vyn-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
         std::to_wstring(++serial);
}

class NamedPipeTest : public ::testing::Test {
 protected:
  // The runner echoes the command and its arguments, so a test can see what arrived. A failed open
  // gives null, since ASSERT cannot be used in a function that returns a value; the test asserts
  // instead.
  std::unique_ptr<NamedPipeCommandServer> serve(const std::wstring& name) {
    auto server = NamedPipeCommandServer::open(name, [this](std::string_view command,
                                                            const Json& args) {
      ++runs;
      return DispatchOutcome{DispatchOutcome::Kind::Ok, Json{{"name", command}, {"args", args}}};
    });
    EXPECT_TRUE(server) << server.error();
    return server ? std::move(*server) : nullptr;
  }
  // Atomic because the runner raises it away from the test's own thread.
  std::atomic<int> runs = 0;
};

TEST_F(NamedPipeTest, ACommandGoesThereAndBackAtAnySize) {
  const std::wstring name = unique_pipe();
  auto server = serve(name);
  ASSERT_TRUE(server);
  NamedPipeCommandClient client({.pipe = name});
  // 1,048,576 bytes, sixteen times the 64 KiB buffer, so both the request and the echoed answer
  // have to be put together from many pieces.
  const std::string megabyte(1 << 20, 'x');
  auto reply = client.call("copy_to_clipboard", {{"content", megabyte}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->kind, cli::CommandReply::Kind::Ok);
  EXPECT_EQ(reply->value["args"]["content"], megabyte);
  // Each call opens a connection of its own, so the server has to come round for the next client;
  // with the first call that makes 21 runs.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(client.call("get_timer_state", Json::object()));
  EXPECT_EQ(runs, 21);

  // Destroying the server closes the pipe and frees its name. The client has no start_copy, so it
  // reports the failure instead of starting anything.
  server.reset();
  auto gone = client.call("get_timer_state", Json::object());
  ASSERT_FALSE(gone);
  EXPECT_NE(gone.error().find("could not reach the running copy"), std::string::npos)
      << gone.error();
}

TEST_F(NamedPipeTest, OnlyThisUserMayOpenThePipeAndNoOneElseMayServeItsName) {
  const std::wstring name = unique_pipe();
  auto server = serve(name);
  ASSERT_TRUE(server);
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // owner and dacl point into descriptor, so it is freed only after the last look at them.
  ASSERT_EQ(::GetSecurityInfo(server->pipe(), SE_KERNEL_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  auto user = current_user_sid();
  ASSERT_TRUE(user) << user.error();
  wchar_t* owner_text = nullptr;
  ASSERT_TRUE(::ConvertSidToStringSidW(owner, &owner_text));
  EXPECT_EQ(std::wstring(owner_text), *user);
  ::LocalFree(owner_text);
  ASSERT_NE(dacl, nullptr);
  // One entry: this user, allowed.
  ASSERT_EQ(dacl->AceCount, 1);
  void* entry = nullptr;
  ASSERT_TRUE(::GetAce(dacl, 0, &entry));
  auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
  EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  wchar_t* sid_text = nullptr;
  // SidStart is the first part of a SID that lies inside the entry, so its address is the SID's
  // address.
  ASSERT_TRUE(::ConvertSidToStringSidW(reinterpret_cast<PSID>(&allowed->SidStart), &sid_text));
  EXPECT_EQ(std::wstring(sid_text), *user);
  ::LocalFree(sid_text);
  ::LocalFree(descriptor);

  // The name is taken: a program that tries to serve it too is refused.
  auto second = NamedPipeCommandServer::open(name, [](std::string_view, const Json&) {
    return DispatchOutcome{DispatchOutcome::Kind::Ok, Json(nullptr)};
  });
  // The first server is still alive here and holds the only instance.
  EXPECT_FALSE(second);
}

TEST_F(NamedPipeTest, ACopyThatEndsAtOnceIsReported) {
  // Nobody serves this name, so the client runs start_copy. cmd.exe exits with 1 and never makes
  // the pipe: the last try finds nothing, and the exit code goes into the message. The client
  // closes the process handle returned here.
  NamedPipeCommandClient client({.pipe = unique_pipe(), .start_copy = []() -> Outcome<HANDLE> {
                                   std::wstring line = L"cmd.exe /c exit 1";
                                   STARTUPINFOW startup{};
                                   startup.cb = sizeof startup;
                                   PROCESS_INFORMATION child{};
                                   if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr,
                                                         FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                                         &startup, &child)) {
                                     return failure("cmd.exe did not start");
                                   }
                                   ::CloseHandle(child.hThread);
                                   return child.hProcess;
                                 }});
  auto reply = client.call("get_tasks", Json::object());
  ASSERT_FALSE(reply);
  EXPECT_NE(reply.error().find("ended at once (exit status 1)"), std::string::npos)
      << reply.error();
}

TEST(QuotedCommandLineTest, EachWordComesBackWhole) {
  // Words that a plain join would break: spaces, an empty word that would vanish unquoted, quotes,
  // backslashes at the end or before a quote, a tab, and characters that only a shell treats
  // specially.
  const std::vector<std::vector<std::wstring>> cases = {
      {L"hook.exe", L"--done"},
      {L"C:\\Program Files\\hook.exe", L"two words", L""},
      {L"say", L"he said \"hi\"", L"C:\\ends\\with\\", L"back\\\\\"slash"},
      {L"tab\there", L"%PATH%", L"a&b|c>d", L"^caret"},
  };
  for (const auto& words : cases) {
    const std::wstring line = quoted_command_line(words);
    int count = 0;
    // The system's own splitter undoes the quoting, so the test needs no second version of the
    // rules.
    wchar_t** read = ::CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(read, nullptr);
    std::vector<std::wstring> back(read, read + count);
    ::LocalFree(read);
    EXPECT_EQ(back, words) << narrow(line);
  }
}

TEST(Win32ProgramRunnerTest, HowTheProgramEndedComesBack) {
  Win32ProgramRunner runner;
  const auto ended_with = [&](std::vector<std::string> arguments,
                              std::vector<std::pair<std::string, std::string>> environment) {
    std::promise<Status> ended;
    auto outcome = ended.get_future();
    // The promise carries the status back whichever thread the callback runs on.
    auto started = runner.start({std::move(arguments), std::move(environment)},
                                [&ended](Status status) { ended.set_value(std::move(status)); });
    EXPECT_TRUE(started) << started.error();
    if (!started) return Status(failure("not started"));
    EXPECT_EQ(outcome.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return outcome.get();
  };
  EXPECT_TRUE(ended_with({"cmd.exe", "/c", "exit 0"}, {}));
  // A status other than 0 comes back as a failure whose text carries the number.
  const Status three = ended_with({"cmd.exe", "/c", "exit 3"}, {});
  ASSERT_FALSE(three);
  EXPECT_EQ(three.error(), "exited with status 3");
  // The run's variables reach the program's environment.
  EXPECT_TRUE(ended_with({"cmd.exe", "/c", "if %VYN_OUTCOME%==completed (exit 0) else (exit 5)"},
                         {{"VYN_OUTCOME", "completed"}}));
  // A program that cannot be found fails in start itself.
  EXPECT_FALSE(runner.start({{"no-such-program-anywhere.exe"}, {}}, [](Status) {}));
}

}  // namespace
}  // namespace vyn::win32
