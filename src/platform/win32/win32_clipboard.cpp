#include "platform/win32/win32_clipboard.h"

#include <cstring>

#include "platform/win32/last_error.h"
#include "platform/win32/wide_text.h"

namespace vyn::win32 {
namespace {

// How many reads in a row may answer from the last one before the clipboard
// is opened again all the same.
constexpr int kReadsBetweenOpens = 20;
// Writing waits a little for a program that holds the clipboard open
// (reading never does).
constexpr int kWriteAttempts = 10;
constexpr DWORD kWriteRetryMs = 20;

using TextAnswer = Outcome<std::optional<std::string>>;

// Closes the clipboard when it leaves scope.
class OpenedClipboard {
 public:
  ~OpenedClipboard() { ::CloseClipboard(); }
};

}  // namespace

Win32Clipboard::Win32Clipboard(MessageWindow& window)
    : window_(window),
      exclude_format_(::RegisterClipboardFormatW(kExcludeFromMonitorsFormat)),
      history_format_(::RegisterClipboardFormatW(kIncludeInHistoryFormat)) {
  listening_ = ::AddClipboardFormatListener(window_.hwnd()) != 0;
  window_.on(WM_CLIPBOARDUPDATE, [this](WPARAM, LPARAM) -> LRESULT {
    changed_ = true;
    std::lock_guard lock(handler_mutex_);
    if (changed_handler_) changed_handler_();
    return 0;
  });
}

void Win32Clipboard::set_change_handler(std::function<void()> changed) {
  std::lock_guard lock(handler_mutex_);
  changed_handler_ = std::move(changed);
}

Win32Clipboard::~Win32Clipboard() {
  if (listening_) ::RemoveClipboardFormatListener(window_.hwnd());
  window_.on(WM_CLIPBOARDUPDATE, [](WPARAM, LPARAM) -> LRESULT { return 0; });
}

TextAnswer Win32Clipboard::read_text() {
  if (!listening_) return open_and_read();
  {
    // An update reported from here on makes the next read open it again.
    const bool changed = changed_.exchange(false);
    std::lock_guard lock(last_mutex_);
    if (!changed && last_read_ && ++answers_from_last_read_ < kReadsBetweenOpens) {
      return *last_read_;
    }
  }
  TextAnswer answer = open_and_read();
  std::lock_guard lock(last_mutex_);
  answers_from_last_read_ = 0;
  if (answer) {
    last_read_ = *answer;
  } else {
    // Not read this time (held open elsewhere): the next read tries again.
    last_read_.reset();
    changed_ = true;
  }
  return answer;
}

TextAnswer Win32Clipboard::open_and_read() {
  if (!::OpenClipboard(window_.hwnd())) {
    return failure("the clipboard is held by another program: " + last_error_text());
  }
  OpenedClipboard opened;
  if (exclude_format_ != 0 && ::IsClipboardFormatAvailable(exclude_format_)) {
    return std::optional<std::string>();
  }
  if (history_format_ != 0 && ::IsClipboardFormatAvailable(history_format_)) {
    if (HANDLE data = ::GetClipboardData(history_format_)) {
      const void* bytes = ::GlobalLock(data);
      DWORD allowed = 1;
      if (bytes != nullptr && ::GlobalSize(data) >= sizeof allowed) {
        std::memcpy(&allowed, bytes, sizeof allowed);
      }
      if (bytes != nullptr) ::GlobalUnlock(data);
      if (allowed == 0) return std::optional<std::string>();
    }
  }
  if (!::IsClipboardFormatAvailable(CF_UNICODETEXT)) return std::optional<std::string>();
  HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
  if (data == nullptr) return std::optional<std::string>();
  const auto* text = static_cast<const wchar_t*>(::GlobalLock(data));
  if (text == nullptr) return std::optional<std::string>();
  // The text ends at its terminator, or at the end of the block when a
  // program left the terminator out.
  const size_t capacity = ::GlobalSize(data) / sizeof(wchar_t);
  size_t length = 0;
  while (length < capacity && text[length] != L'\0') ++length;
  std::string utf8 = narrow(std::wstring_view(text, length));
  ::GlobalUnlock(data);
  return std::optional<std::string>(std::move(utf8));
}

void Win32Clipboard::drop_cached_text() {
  std::lock_guard lock(last_mutex_);
  if (last_read_ && *last_read_) {
    volatile char* bytes = (*last_read_)->data();
    for (size_t i = 0; i < (*last_read_)->size(); ++i) bytes[i] = 0;
  }
  last_read_.reset();
  answers_from_last_read_ = 0;
}

Status Win32Clipboard::write_text(std::string_view text) {
  const std::wstring utf16 = wide(text);
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, (utf16.size() + 1) * sizeof(wchar_t));
  if (block == nullptr) return failure(last_error_text());
  if (auto* target = static_cast<wchar_t*>(::GlobalLock(block))) {
    std::memcpy(target, utf16.c_str(), (utf16.size() + 1) * sizeof(wchar_t));
    ::GlobalUnlock(block);
  }
  bool opened = false;
  for (int attempt = 0; attempt < kWriteAttempts && !opened; ++attempt) {
    if (attempt > 0) ::Sleep(kWriteRetryMs);
    opened = ::OpenClipboard(window_.hwnd()) != 0;
  }
  if (!opened) {
    const std::string reason = last_error_text();
    ::GlobalFree(block);
    return failure("the clipboard is held by another program: " + reason);
  }
  Status outcome = ok_status();
  if (!::EmptyClipboard()) {
    outcome = failure(last_error_text());
    ::GlobalFree(block);
  } else if (::SetClipboardData(CF_UNICODETEXT, block) == nullptr) {
    outcome = failure(last_error_text());
    ::GlobalFree(block);
  }
  // (On success the system owns the block.)
  ::CloseClipboard();
  // The update message comes later; the next read must not answer from
  // before this write.
  changed_ = true;
  return outcome;
}

}  // namespace vyn::win32
