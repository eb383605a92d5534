/*
 * Makes the hidden window and routes its messages to handlers kept per message number. The
 * window's user data holds the pointer to its MessageWindow: procedure stores it while the window
 * is being created and finds the handlers through it for later messages, and the destructor clears
 * it.
 */
#include "platform/win32/message_window.h"

#include "platform/win32/last_error.h"

namespace vyn::win32 {

std::expected<std::unique_ptr<MessageWindow>, std::string> MessageWindow::create(
    const std::wstring& title) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &MessageWindow::procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = kMessageWindowClass;
  // A class registered before (another MessageWindow) is the same class.
  if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return std::unexpected("the message window's class could not be registered: " +
                           last_error_text());
  }
  std::unique_ptr<MessageWindow> window(new MessageWindow());
  // The object travels as the creation parameter, because messages arrive inside this call, before
  // hwnd_ is set.
  window->hwnd_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, kMessageWindowClass, title.c_str(), WS_POPUP,
                                    0, 0, 0, 0, nullptr, nullptr, instance, window.get());
  if (window->hwnd_ == nullptr) {
    return std::unexpected("the message window could not be made: " + last_error_text());
  }
  return window;
}

MessageWindow::~MessageWindow() {
  // Clearing the pointer first keeps the messages DestroyWindow sends from reaching an object
  // being destroyed. hwnd_ is null when creation failed.
  if (hwnd_ != nullptr) {
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd_);
  }
}

void MessageWindow::on(UINT message, Handler handler) {
  handlers_[message] = std::make_shared<Handler>(std::move(handler));
}

LRESULT CALLBACK MessageWindow::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  // Null before WM_NCCREATE and after the destructor has cleared it; the message then gets the
  // default treatment.
  auto* self = reinterpret_cast<MessageWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr) {
    if (auto found = self->handlers_.find(message); found != self->handlers_.end()) {
      // Held while it runs: a handler may replace itself.
      std::shared_ptr<Handler> handler = found->second;
      return (*handler)(wparam, lparam);
    }
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace vyn::win32
