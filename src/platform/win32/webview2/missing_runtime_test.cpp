// Without a WebView2 runtime (as under Wine), the program says so in one
// line on its standard error and in a message box naming the download page,
// and ends with status 1 instead of crashing. The box is answered by this
// test, as a user would. Needs a display.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/win32/webview2/runtime.h"
#include "platform/win32/wide_text.h"
#include "support/wait_until.h"

namespace vyn::win32::webview2 {
namespace {

std::filesystem::path this_program_folder() {
  wchar_t path[MAX_PATH];
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path();
}

struct Dialog {
  HWND window = nullptr;
  DWORD process = 0;
};

BOOL CALLBACK find_dialog(HWND window, LPARAM data) {
  auto* wanted = reinterpret_cast<Dialog*>(data);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  wchar_t type[32] = {};
  ::GetClassNameW(window, type, 32);
  if (owner == wanted->process && std::wstring(type) == L"#32770") {
    wanted->window = window;
    return FALSE;
  }
  return TRUE;
}

// The start-up of the views as a program of its own, and vyn.exe itself.
class MissingRuntimeTest : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Programs, MissingRuntimeTest,
                         ::testing::Values("vyn_webview2_missing_runtime_probe.exe", VYN_PROGRAM));

TEST_P(MissingRuntimeTest, TheProgramSaysWhatIsMissingAndWhereToGetItThenEndsWithOne) {
  if (find_installed_runtime(installed_runtime_places())) {
    GTEST_SKIP() << "a WebView2 runtime is installed here";
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(::CreatePipe(&read_end, &write_end, &inherit, 0));
  ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdError = write_end;
  startup.hStdOutput = write_end;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION child{};
  std::wstring command = L"\"" + (this_program_folder() / GetParam()).wstring() + L"\"";
  ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &child))
      << ::GetLastError();
  ::CloseHandle(write_end);

  // The message box, within ten seconds.
  Dialog dialog{nullptr, child.dwProcessId};
  vyn::testing::wait_until(
      [&] {
        ::EnumWindows(find_dialog, reinterpret_cast<LPARAM>(&dialog));
        return dialog.window != nullptr || ::WaitForSingleObject(child.hProcess, 0) != WAIT_TIMEOUT;
      },
      std::chrono::seconds(10), std::chrono::milliseconds(50));
  ASSERT_NE(dialog.window, nullptr) << "no message box appeared";
  // Found while it is being made, the box may not have its texts yet.
  wchar_t title[64] = {};
  vyn::testing::wait_until([&] { return ::GetWindowTextW(dialog.window, title, 64) != 0; },
                           std::chrono::seconds(10), std::chrono::milliseconds(20));
  EXPECT_EQ(std::wstring(title), L"Vyn");
  // The message box's text is its static control 0xFFFF.
  wchar_t text[1024] = {};
  ::GetDlgItemTextW(dialog.window, 0xFFFF, text, 1024);
  EXPECT_NE(std::wstring(text).find(L"WebView2 Runtime"), std::wstring::npos) << narrow(text);
  EXPECT_NE(std::wstring(text).find(wide(kRuntimeDownloadPage)), std::wstring::npos)
      << narrow(text);
  ::PostMessageW(dialog.window, WM_COMMAND, IDOK, 0);

  ASSERT_EQ(::WaitForSingleObject(child.hProcess, 10000), WAIT_OBJECT_0);
  DWORD status = 0;
  ::GetExitCodeProcess(child.hProcess, &status);
  EXPECT_EQ(status, 1u);
  std::string output;
  char buffer[512];
  DWORD read = 0;
  while (::ReadFile(read_end, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    output.append(buffer, read);
  }
  ::CloseHandle(read_end);
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  // One line (the C runtime may end it with CR LF).
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  EXPECT_EQ(output, start_failure_line(StartFailure{StartFailure::Kind::kMissingRuntime, {}}));
}

}  // namespace
}  // namespace vyn::win32::webview2
