// SingleInstance: one running copy per data folder. The first copy holds a
// named mutex whose name is made from the folder, and its hidden message
// window carries the same name as its title; a second copy finds that window
// and knocks (a registered window message), and the first copy brings its
// main window forward. A copy started hidden (at login) leaves the first
// one as it is.
//
// Threading: the message-loop thread.
#pragma once

#include <windows.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace vyn::win32 {

// The name for the folder: the same for the same folder however it is
// spelled in letter case, different for different folders.
std::wstring instance_name(const std::filesystem::path& data_folder);

// The message a second copy posts to the first.
UINT knock_message();

class SingleInstance {
 public:
  // Takes the folder's mutex. Nullptr (no error) when another copy holds it.
  static std::expected<std::unique_ptr<SingleInstance>, std::string> claim(
      const std::filesystem::path& data_folder);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  const std::wstring& name() const { return name_; }

 private:
  SingleInstance(HANDLE mutex, std::wstring name) : mutex_(mutex), name_(std::move(name)) {}
  HANDLE mutex_;
  std::wstring name_;
};

// Asks the copy running on `data_folder` to bring its main window forward.
// False when no such copy's window was found.
bool knock_on_first_copy(const std::filesystem::path& data_folder);

}  // namespace vyn::win32
