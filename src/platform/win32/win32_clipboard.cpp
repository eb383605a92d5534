#include "platform/win32/win32_clipboard.h"

#include <cstring>

#include "platform/win32/imaging/device_independent_bitmap.h"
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

// The bytes of a clipboard block, with its size; a block larger than `most`
// comes with its size only.
struct Block {
  std::string bytes;
  uint64_t size = 0;
  bool read = false;
};
Block read_block(UINT format, uint64_t most) {
  Block block;
  HANDLE data = ::GetClipboardData(format);
  if (data == nullptr) return block;
  block.size = ::GlobalSize(data);
  if (block.size > most) {
    block.read = true;
    return block;
  }
  const void* bytes = ::GlobalLock(data);
  if (bytes == nullptr) return block;
  block.bytes.assign(static_cast<const char*>(bytes), static_cast<size_t>(block.size));
  ::GlobalUnlock(data);
  block.read = true;
  return block;
}

// The HTML of a "HTML Format" block: its header names where the HTML starts.
std::string html_of(std::string_view block) {
  constexpr std::string_view kStart = "StartHTML:";
  if (const size_t at = block.find(kStart); at != std::string_view::npos) {
    size_t offset = 0;
    for (size_t digit = at + kStart.size();
         digit < block.size() && block[digit] >= '0' && block[digit] <= '9'; ++digit) {
      offset = offset * 10 + static_cast<size_t>(block[digit] - '0');
    }
    if (offset > 0 && offset < block.size()) block = block.substr(offset);
  }
  // The block ends in a zero byte.
  return std::string(block.substr(0, block.find('\0')));
}

HGLOBAL global_copy(std::string_view bytes) {
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
  if (block == nullptr) return nullptr;
  if (void* target = ::GlobalLock(block)) {
    std::memcpy(target, bytes.data(), bytes.size());
    ::GlobalUnlock(block);
  }
  return block;
}

}  // namespace

Win32Clipboard::Win32Clipboard(MessageWindow& window)
    : window_(window),
      exclude_format_(::RegisterClipboardFormatW(kExcludeFromMonitorsFormat)),
      history_format_(::RegisterClipboardFormatW(kIncludeInHistoryFormat)),
      png_format_(::RegisterClipboardFormatW(L"PNG")),
      html_format_(::RegisterClipboardFormatW(L"HTML Format")) {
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
  auto content = read();
  if (!content) return std::unexpected(content.error());
  return std::move(content->text);
}

Outcome<ClipboardContent> Win32Clipboard::read() {
  if (!listening_) return open_and_read();
  {
    // An update reported from here on makes the next read open it again.
    const bool changed = changed_.exchange(false);
    std::lock_guard lock(last_mutex_);
    if (!changed && last_read_ && ++answers_from_last_read_ < kReadsBetweenOpens) {
      return *last_read_;
    }
  }
  Outcome<ClipboardContent> answer = open_and_read();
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

Outcome<ClipboardContent> Win32Clipboard::open_and_read() {
  if (!::OpenClipboard(window_.hwnd())) {
    return failure("the clipboard is held by another program: " + last_error_text());
  }
  OpenedClipboard opened;
  ClipboardContent content;
  if (exclude_format_ != 0 && ::IsClipboardFormatAvailable(exclude_format_)) return content;
  if (history_format_ != 0 && ::IsClipboardFormatAvailable(history_format_)) {
    if (HANDLE data = ::GetClipboardData(history_format_)) {
      const void* bytes = ::GlobalLock(data);
      DWORD allowed = 1;
      if (bytes != nullptr && ::GlobalSize(data) >= sizeof allowed) {
        std::memcpy(&allowed, bytes, sizeof allowed);
      }
      if (bytes != nullptr) ::GlobalUnlock(data);
      if (allowed == 0) return content;
    }
  }
  if (::IsClipboardFormatAvailable(CF_UNICODETEXT)) {
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* text = static_cast<const wchar_t*>(::GlobalLock(data))) {
        // The text ends at its terminator, or at the end of the block when a
        // program left the terminator out.
        const size_t capacity = ::GlobalSize(data) / sizeof(wchar_t);
        size_t length = 0;
        while (length < capacity && text[length] != L'\0') ++length;
        content.text = narrow(std::wstring_view(text, length));
        ::GlobalUnlock(data);
      }
    }
  }
  // The image, in its best form: a PNG as the copying program made it, else
  // a bitmap (Windows makes each bitmap format from the others).
  const std::pair<UINT, const char*> image_formats[] = {
      {png_format_, "PNG"}, {CF_DIBV5, "CF_DIBV5"}, {CF_DIB, "CF_DIB"}};
  for (const auto& [format, name] : image_formats) {
    if (format == 0 || !::IsClipboardFormatAvailable(format)) continue;
    Block block = read_block(format, SystemClipboard::kMaxOfferedImageBytes);
    if (!block.read) continue;
    if (format != png_format_ && !block.bytes.empty()) {
      std::optional<std::string> file = bitmap_file_from_dib(block.bytes);
      if (!file) continue;
      block.bytes = std::move(*file);
    }
    content.image = OfferedImage{std::move(block.bytes), name, block.size};
    break;
  }
  if (content.image && !content.text && html_format_ != 0 &&
      ::IsClipboardFormatAvailable(html_format_)) {
    Block block = read_block(html_format_, 1 << 20);
    if (!block.bytes.empty()) content.html = html_of(block.bytes);
  }
  return content;
}

void Win32Clipboard::drop_cached_text() {
  std::lock_guard lock(last_mutex_);
  if (last_read_ && last_read_->text) {
    volatile char* bytes = last_read_->text->data();
    for (size_t i = 0; i < last_read_->text->size(); ++i) bytes[i] = 0;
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
  if (Status opened = open_for_writing(); !opened) {
    ::GlobalFree(block);
    return opened;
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

Status Win32Clipboard::open_for_writing() {
  for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
    if (attempt > 0) ::Sleep(kWriteRetryMs);
    if (::OpenClipboard(window_.hwnd())) return ok_status();
  }
  return failure("the clipboard is held by another program: " + last_error_text());
}

Status Win32Clipboard::write_image(std::string_view png, uint32_t, uint32_t) {
  // Programs that paste only bitmaps get the pixels as a CF_DIB.
  auto pixels = images_.bgra_pixels(png, ImageFormat::Png, UINT32_MAX);
  if (!pixels) return failure("the image cannot be read: " + pixels.error().text);
  HGLOBAL png_block = global_copy(png);
  HGLOBAL dib_block = global_copy(dib_from_pixels(*pixels));
  if (png_block == nullptr || dib_block == nullptr) {
    const std::string reason = last_error_text();
    if (png_block != nullptr) ::GlobalFree(png_block);
    if (dib_block != nullptr) ::GlobalFree(dib_block);
    return failure(reason);
  }
  if (Status opened = open_for_writing(); !opened) {
    ::GlobalFree(png_block);
    ::GlobalFree(dib_block);
    return opened;
  }
  Status outcome = ok_status();
  if (!::EmptyClipboard()) {
    outcome = failure(last_error_text());
    ::GlobalFree(png_block);
    ::GlobalFree(dib_block);
  } else {
    // (On success the system owns each block.)
    if (::SetClipboardData(png_format_, png_block) == nullptr) {
      outcome = failure(last_error_text());
      ::GlobalFree(png_block);
    }
    if (::SetClipboardData(CF_DIB, dib_block) == nullptr) {
      if (outcome) outcome = failure(last_error_text());
      ::GlobalFree(dib_block);
    }
  }
  ::CloseClipboard();
  changed_ = true;
  return outcome;
}

}  // namespace vyn::win32
