/*
 * Takes the sign-in setting through Off, On, Off and a repeated Off in the real registry, then
 * checks the data folder. A scratch key stands in for HKEY_CURRENT_USER, so the user's own Run key
 * stays untouched.
 */
#include "platform/win32/windows_app_shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vyn::win32 {
namespace {

TEST(WindowsAppShell, SignInStartIsTheRunValueThatStartsThisProgramHidden) {
  HKEY root = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\VynTests", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &root, nullptr),
            ERROR_SUCCESS);
  ::RegDeleteTreeW(root, nullptr);
  // The exit function is null because no exit is requested, and the path contains a space so that
  // the quoting matters.
  WindowsAppShell shell(nullptr, L"C:\\Program Files\\Vyn\\vyn.exe", root);
  EXPECT_EQ(shell.login_start(), Outcome<LoginStart>(LoginStart::Off));
  ASSERT_TRUE(shell.set_login_start(LoginStart::On).has_value());
  EXPECT_EQ(shell.login_start(), Outcome<LoginStart>(LoginStart::On));
  wchar_t value[512] = {};
  DWORD size = sizeof value;
  // The value is read directly because login_start reports only that it exists, not what it says.
  ASSERT_EQ(::RegGetValueW(root, kRunKey, kRunValue, RRF_RT_REG_SZ, nullptr, value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(value), L"\"C:\\Program Files\\Vyn\\vyn.exe\" --hidden");
  ASSERT_TRUE(shell.set_login_start(LoginStart::Off).has_value());
  EXPECT_EQ(shell.login_start(), Outcome<LoginStart>(LoginStart::Off));
  // Turning off what is off is no failure.
  EXPECT_TRUE(shell.set_login_start(LoginStart::Off).has_value());
  ::RegDeleteTreeW(root, nullptr);
  ::RegCloseKey(root);
  ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\VynTests");

  auto folder = roaming_application_data_folder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(folder->filename(), "com.vyn.productivity");
  // Only the parent has to exist, as the application's folder may not have been made yet.
  EXPECT_TRUE(std::filesystem::is_directory(folder->parent_path()));
}

}  // namespace
}  // namespace vyn::win32
