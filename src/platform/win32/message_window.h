// MessageWindow: the program's hidden window, the address of every message
// the system sends to the program rather than to a visible window: work
// marshalled from other threads, the tray icon's callbacks, hot keys,
// clipboard updates, Explorer's restart and a second copy's knock. It is a
// top-level window that is never shown (not a message-only window), because
// only top-level windows hear broadcasts such as "TaskbarCreated".
//
// Threading: built, used and destroyed on the thread that runs the message
// loop; hwnd() may be read from any thread (posting to it is thread-safe).
#pragma once

#include <windows.h>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vyn::win32 {

class MessageWindow {
 public:
  using Handler = std::function<LRESULT(WPARAM, LPARAM)>;

  // `title` lets another process find this window (FindWindowW with the
  // class name below). Fails with the system's text.
  static std::expected<std::unique_ptr<MessageWindow>, std::string> create(
      const std::wstring& title = L"");
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  HWND hwnd() const { return hwnd_; }

  // Routes `message` to `handler` (replacing an earlier one); other messages
  // get the default treatment.
  void on(UINT message, Handler handler);

 private:
  MessageWindow() = default;
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  HWND hwnd_ = nullptr;
  std::map<UINT, std::shared_ptr<Handler>> handlers_;
};

inline constexpr const wchar_t* kMessageWindowClass = L"VynMessageWindow";

}  // namespace vyn::win32
