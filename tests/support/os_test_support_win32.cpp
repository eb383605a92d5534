/*
 * Sets the time zone through the C runtime and restarts this test program with CreateProcessW. The
 * child inherits the parent's environment, so start_self sets the extra variable on the parent
 * just for the launch and deletes it afterwards. The resulting WindowsChild owns the process
 * handle. Text crosses the system calls as UTF-16 and is UTF-8 elsewhere.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

#include "support/os_test_support.h"

namespace vyn::testing {

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  if (const char* old = std::getenv("TZ")) old_ = old;
  ::_putenv_s("TZ", zone);
  ::_tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  ::_putenv_s("TZ", old_ ? old_->c_str() : "");
  ::_tzset();
}

namespace {

// Measures first, then converts. The explicit size keeps a terminator out of the count: "abc"
// gives length 3, and empty text gives 0 and an empty result.
std::wstring wide(const std::string& text) {
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0);
  std::wstring result(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        length);
  return result;
}

class WindowsChild final : public ChildProcess {
 public:
  explicit WindowsChild(HANDLE process) : process_(process) {}
  ~WindowsChild() override {
    if (process_ != nullptr) kill_and_wait();
  }
  // TerminateProcess only begins the ending; the wait makes sure the child is gone on return. The
  // handle is closed last because the wait needs it, and the null then stops the destructor from
  // using it again.
  void kill_and_wait() override {
    ::TerminateProcess(process_, 9);
    ::WaitForSingleObject(process_, INFINITE);
    ::CloseHandle(process_);
    process_ = nullptr;
  }

 private:
  HANDLE process_;
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start_self(const std::string& gtest_filter,
                                                       const std::string& name,
                                                       const std::string& value) {
  wchar_t program[MAX_PATH * 4];
  const DWORD length = ::GetModuleFileNameW(nullptr, program, MAX_PATH * 4);
  if (length == 0) throw std::runtime_error("could not find this test program");
  // The child inherits the environment with the one variable added.
  ::SetEnvironmentVariableW(wide(name).c_str(), wide(value).c_str());
  // The quotes keep a program path with spaces in one argument. CreateProcessW may write into the
  // command line, so it has to be a modifiable string.
  std::wstring command = L"\"" + std::wstring(program, length) + L"\" --gtest_filter=" +
                         wide(gtest_filter);
  // The child's own test report would only clutter the parent's.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE nowhere = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inheritable, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // With this flag all three standard handles come from `startup`, so input and error are passed
  // on explicitly while output goes to NUL.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = nowhere;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(program, command.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
  // The child holds its own inherited copy by now. Both this handle and the variable are cleaned
  // up before `started` is checked, so a failed start does so too.
  if (nowhere != INVALID_HANDLE_VALUE) ::CloseHandle(nowhere);
  ::SetEnvironmentVariableW(wide(name).c_str(), nullptr);
  if (!started) throw std::runtime_error("could not start the child test program");
  ::CloseHandle(process.hThread);
  return std::make_unique<WindowsChild>(process.hProcess);
}

std::optional<std::string> environment_variable(const std::string& name) {
  const std::wstring wide_name = wide(name);
  // This count includes the terminator, the later `got` does not: for "on" they are 3 and 2, and
  // the resize drops the extra character. A variable set to an empty text counts 1, so 0 means it
  // was not found.
  const DWORD needed = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD got = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
  value.resize(got);
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, value.data(), static_cast<int>(value.size()),
                                          nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, value.data(), static_cast<int>(value.size()), result.data(),
                        bytes, nullptr, nullptr);
  return result;
}

}  // namespace vyn::testing
