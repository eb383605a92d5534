#include "platform/win32/win32_program_runner.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <thread>

#include "platform/win32/last_error.h"
#include "platform/win32/wide_text.h"

namespace vyn::win32 {
namespace {

// Environment variable names compare without regard to letter case.
struct NoCase {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](wchar_t x, wchar_t y) { return std::towupper(x) < std::towupper(y); });
  }
};

// vyn's environment with `additions`, as the sorted block CreateProcessW takes.
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& additions) {
  std::map<std::wstring, std::wstring, NoCase> variables;
  if (wchar_t* strings = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
      const std::wstring text(entry);
      // Entries such as "=C:=C:\" name drives, not variables: kept as they are.
      const size_t equals = text.find(L'=', 1);
      if (equals == std::wstring::npos) continue;
      variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    ::FreeEnvironmentStringsW(strings);
  }
  for (const auto& [name, value] : additions) variables[wide(name)] = wide(value);
  std::wstring block;
  for (const auto& [name, value] : variables) {
    block += name;
    block += L'=';
    block += value;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// Waits for `process` to end and says how.
void wait_for(HANDLE process, ProgramRunner::Ended ended) {
  ::WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  Status outcome = ok_status();
  if (!::GetExitCodeProcess(process, &code)) {
    outcome = failure("its exit status cannot be read: " + last_error_text());
  } else if (code != 0) {
    outcome = failure("exited with status " + std::to_string(code));
  }
  ::CloseHandle(process);
  if (ended) ended(std::move(outcome));
}

}  // namespace

std::wstring quoted_command_line(const std::vector<std::wstring>& arguments) {
  std::wstring line;
  for (const std::wstring& argument : arguments) {
    if (!line.empty()) line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
      line += argument;
      continue;
    }
    // Backslashes are literal except before a quote: those before a quote,
    // and before the closing quote, are doubled.
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : argument) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      if (c == L'"') {
        line.append(backslashes * 2 + 1, L'\\');
      } else {
        line.append(backslashes, L'\\');
      }
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
  }
  return line;
}

Status Win32ProgramRunner::start(const ProgramRun& run, Ended ended) {
  if (run.arguments.empty()) return failure("no program to run");
  std::vector<std::wstring> arguments;
  for (const std::string& argument : run.arguments) arguments.push_back(wide(argument));
  std::wstring line = quoted_command_line(arguments);
  std::wstring environment = environment_block(run.environment);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr,
                        &startup, &child)) {
    return failure(last_error_text());
  }
  ::CloseHandle(child.hThread);
  // One small thread per program while it runs: these are rare (one at the
  // end of a focus session) and short.
  std::thread(wait_for, child.hProcess, std::move(ended)).detach();
  return ok_status();
}

}  // namespace vyn::win32
