#include "platform/win32/win32_clipboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "common/image_format.h"
#include "platform/win32/imaging/device_independent_bitmap.h"
#include "platform/win32/imaging/wic_image_codec.h"
#include "platform/win32/wide_text.h"
#include "support/win32_test_support.h"

namespace vyn::win32 {
namespace {

// Runs a shell command line on the Linux side (Wine starts Unix programs
// given by their path, though without this program's pipes, so the text
// travels through files in /tmp, which Wine shows as Z:\tmp) and answers
// what it wrote. `input` is its standard input.
std::string run_in_x(const std::string& command, const std::string& input = {}) {
  static int serial = 0;
  const std::string base = "/tmp/vyn-win32-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                           std::to_string(++serial);
  auto windows_path = [](const std::string& unix_path) {
    std::string path = "Z:" + unix_path;
    for (char& character : path) character = character == '/' ? '\\' : character;
    return std::filesystem::path(wide(path));
  };
  {
    std::ofstream in(windows_path(base + ".in"), std::ios::binary);
    in << input;
  }
  std::wstring line = wide("/bin/sh -c \"" + command + " <" + base + ".in >" + base +
                           ".out 2>&1; echo finished >" + base + ".done\"");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  const bool started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &child) != 0;
  EXPECT_TRUE(started) << command << ": " << ::GetLastError();
  if (!started) return {};
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  EXPECT_TRUE(pump_until([&] { return std::filesystem::exists(windows_path(base + ".done")); }))
      << command;
  std::ifstream out(windows_path(base + ".out"), std::ios::binary);
  std::string output((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  out.close();
  for (const char* suffix : {".in", ".out", ".done"}) {
    std::error_code ignored;
    std::filesystem::remove(windows_path(base + suffix), ignored);
  }
  return output;
}

// Puts `text` on the clipboard from a window of its own, with the extra
// formats given, as another program would.
void put_on_clipboard(HWND owner, const std::string& text,
                      const std::vector<std::pair<const wchar_t*, std::optional<DWORD>>>& marks) {
  ASSERT_TRUE(pump_until([&] { return ::OpenClipboard(owner) != 0; }));
  ::EmptyClipboard();
  const std::wstring wide_text = wide(text);
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, (wide_text.size() + 1) * sizeof(wchar_t));
  std::memcpy(::GlobalLock(block), wide_text.c_str(), (wide_text.size() + 1) * sizeof(wchar_t));
  ::GlobalUnlock(block);
  ::SetClipboardData(CF_UNICODETEXT, block);
  for (const auto& [format, value] : marks) {
    const UINT id = ::RegisterClipboardFormatW(format);
    HGLOBAL mark = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(DWORD));
    const DWORD number = value.value_or(0);
    std::memcpy(::GlobalLock(mark), &number, sizeof number);
    ::GlobalUnlock(mark);
    ::SetClipboardData(id, mark);
  }
  ::CloseClipboard();
}

// Reads until the clipboard answers `expected` (the update message and
// the X clipboard take a moment).
Outcome<std::optional<std::string>> read_until(Win32Clipboard& clipboard,
                                               const std::optional<std::string>& expected) {
  Outcome<std::optional<std::string>> read;
  pump_until([&] {
    read = clipboard.read_text();
    return read.has_value() && *read == expected;
  });
  return read;
}

TEST(Win32Clipboard, TextGoesToTheXClipboardAndComesBackFromIt) {
  Loop loop;
  Win32Clipboard clipboard(*loop.window);
  EXPECT_TRUE(clipboard.follows_updates());
  const std::string written = "Grüße from vyn ✓ 🎉\nsecond line";
  ASSERT_TRUE(clipboard.write_text(written).has_value());
  pump_until([] { return false; }, std::chrono::milliseconds(200));
  std::string seen;
  pump_until([&] {
    seen = run_in_x("xclip -selection clipboard -o");
    return seen == written;
  });
  EXPECT_EQ(seen, written);

  // Another X program copies: the update arrives and the next read has it.
  const std::string copied = "copied in X: naïve café";
  run_in_x("xclip -selection clipboard -i", copied);
  auto read = read_until(clipboard, copied);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(*read, copied);
  // Read again without a change: the same text.
  read = clipboard.read_text();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, copied);
}

TEST(Win32Clipboard, EachUpdateIsReportedUntilTheHandlerIsRemoved) {
  Loop loop;
  Win32Clipboard clipboard(*loop.window);
  ASSERT_TRUE(clipboard.reports_changes());
  std::atomic<int> reports = 0;
  clipboard.set_change_handler([&reports] { ++reports; });
  Loop other;
  put_on_clipboard(other.window->hwnd(), "first", {});
  EXPECT_TRUE(pump_until([&] { return reports.load() >= 1; }));
  const int after_first = reports.load();
  put_on_clipboard(other.window->hwnd(), "second", {});
  EXPECT_TRUE(pump_until([&] { return reports.load() > after_first; }));
  EXPECT_EQ(*read_until(clipboard, "second"), "second");

  clipboard.set_change_handler(nullptr);
  const int before_removed = reports.load();
  put_on_clipboard(other.window->hwnd(), "third", {});
  EXPECT_EQ(*read_until(clipboard, "third"), "third");
  pump_until([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(reports.load(), before_removed);
}

TEST(Win32Clipboard, TextMarkedForNoMonitorOrNoHistoryIsNotRead) {
  Loop loop;
  Win32Clipboard clipboard(*loop.window);
  Loop other;
  put_on_clipboard(other.window->hwnd(), "plain text", {});
  EXPECT_EQ(*read_until(clipboard, "plain text"), "plain text");

  put_on_clipboard(other.window->hwnd(), "hunter2", {{kExcludeFromMonitorsFormat, std::nullopt}});
  auto read = read_until(clipboard, std::nullopt);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, std::nullopt);

  put_on_clipboard(other.window->hwnd(), "correct horse", {{kIncludeInHistoryFormat, 0}});
  read = read_until(clipboard, std::nullopt);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, std::nullopt);

  // Allowed in the history: read as usual.
  put_on_clipboard(other.window->hwnd(), "shareable", {{kIncludeInHistoryFormat, 1}});
  EXPECT_EQ(*read_until(clipboard, "shareable"), "shareable");
}

// The clipboard held open by another thread, as another program would hold
// it, from construction until release().
class ClipboardHeldOpen {
 public:
  ClipboardHeldOpen()
      : holder_([this] {
          auto made = MessageWindow::create();
          EXPECT_TRUE(made.has_value());
          if (made) {
            while (!::OpenClipboard((*made)->hwnd())) ::Sleep(5);
          }
          opened_.set_value();
          release_.get_future().wait();
          if (made) ::CloseClipboard();
        }) {
    opened_.get_future().wait();
  }
  ~ClipboardHeldOpen() { release(); }

  void release() {
    if (!holder_.joinable()) return;
    release_.set_value();
    holder_.join();
  }

 private:
  std::promise<void> opened_;
  std::promise<void> release_;
  std::thread holder_;
};

TEST(Win32Clipboard, AClipboardHeldOpenElsewhereIsNothingThisTimeAndReadLater) {
  Loop loop;
  Win32Clipboard clipboard(*loop.window);
  Loop other;
  put_on_clipboard(other.window->hwnd(), "before", {});
  EXPECT_EQ(*read_until(clipboard, "before"), "before");
  put_on_clipboard(other.window->hwnd(), "after", {});
  ClipboardHeldOpen held;
  pump_until([] { return false; }, std::chrono::milliseconds(100));
  auto busy = clipboard.read_text();
  EXPECT_FALSE(busy.has_value());
  held.release();
  EXPECT_EQ(*read_until(clipboard, "after"), "after");
}

TEST(Win32Clipboard, AnUnchangedClipboardIsAnsweredFromTheLastReadUntilThatIsDropped) {
  Loop loop;
  Win32Clipboard clipboard(*loop.window);
  Loop other;
  put_on_clipboard(other.window->hwnd(), "kept", {});
  EXPECT_EQ(*read_until(clipboard, "kept"), "kept");
  // The update message has arrived and been read past.
  pump_until([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(clipboard.read_text(), (Outcome<std::optional<std::string>>("kept")));

  ClipboardHeldOpen held;
  // Held open elsewhere, but unchanged: no need to open it.
  EXPECT_EQ(clipboard.read_text(), (Outcome<std::optional<std::string>>("kept")));
  clipboard.drop_cached_text();
  EXPECT_FALSE(clipboard.read_text().has_value());
  held.release();
  EXPECT_EQ(*read_until(clipboard, "kept"), "kept");
}

// Four pixels in two rows, as BGRA: opaque red, half-transparent green,
// opaque blue, transparent white.
const unsigned char kPixels[] = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x80,
                                 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Puts the four pixels on the clipboard as CF_DIBV5, as a screenshot tool
// with transparency does: 32 bits with an alpha mask, top row first.
void put_dibv5_on_clipboard(HWND owner) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = 2;
  header.bV5Height = -2;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5SizeImage = sizeof kPixels;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  header.bV5CSType = 0x73524742;  // LCS_sRGB ("sRGB")
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, sizeof header + sizeof kPixels);
  auto* bytes = static_cast<unsigned char*>(::GlobalLock(block));
  std::memcpy(bytes, &header, sizeof header);
  std::memcpy(bytes + sizeof header, kPixels, sizeof kPixels);
  ::GlobalUnlock(block);
  ASSERT_TRUE(pump_until([&] { return ::OpenClipboard(owner) != 0; }));
  ::EmptyClipboard();
  ::SetClipboardData(CF_DIBV5, block);
  ::CloseClipboard();
}

TEST(Win32Clipboard, ABitmapWithTransparencyIsReadAsAnImageWithItsPixels) {
  Loop loop;
  Win32Clipboard clipboard(*loop.window);
  Loop other;
  put_dibv5_on_clipboard(other.window->hwnd());
  Outcome<ClipboardContent> content;
  ASSERT_TRUE(pump_until([&] {
    content = clipboard.read();
    return content && content->image.has_value();
  })) << (content ? "no image" : content.error());
  EXPECT_EQ(content->image->offered_as, "CF_DIBV5");
  EXPECT_EQ(content->text, std::nullopt);
  const std::string& file = content->image->bytes;
  ASSERT_EQ(sniff_image_format(file), ImageFormat::Bmp);
  auto pixels = WicImageCodec().bgra_pixels(file, ImageFormat::Bmp, 100);
  ASSERT_TRUE(pixels) << pixels.error().text;
  EXPECT_EQ(pixels->width, 2u);
  EXPECT_EQ(pixels->height, 2u);
  EXPECT_EQ(pixels->bytes, std::vector<unsigned char>(std::begin(kPixels), std::end(kPixels)));
  // And as the history keeps it: a PNG of the same pixels.
  auto converted = WicImageCodec().convert(file, ImageFormat::Bmp, 100, 256);
  ASSERT_TRUE(converted) << converted.error().text;
  auto again = WicImageCodec().bgra_pixels(converted->png, ImageFormat::Png, 100);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->bytes, pixels->bytes);
}

TEST(Win32Clipboard, AnImageIsCopiedAsPngAndAsABitmapOtherProgramsPaste) {
  Loop loop;
  Win32Clipboard clipboard(*loop.window);
  auto png = WicImageCodec().convert(
      [] {
        // The four pixels as a PNG, written by WIC through a bitmap file.
        std::string dib(sizeof(BITMAPV5HEADER), '\0');
        auto* header = reinterpret_cast<BITMAPV5HEADER*>(dib.data());
        header->bV5Size = sizeof(BITMAPV5HEADER);
        header->bV5Width = 2;
        header->bV5Height = -2;
        header->bV5Planes = 1;
        header->bV5BitCount = 32;
        header->bV5Compression = BI_BITFIELDS;
        header->bV5RedMask = 0x00FF0000;
        header->bV5GreenMask = 0x0000FF00;
        header->bV5BlueMask = 0x000000FF;
        header->bV5AlphaMask = 0xFF000000;
        dib.append(reinterpret_cast<const char*>(kPixels), sizeof kPixels);
        std::string file = "BM";
        const uint32_t sizes[] = {static_cast<uint32_t>(14 + dib.size()), 0,
                                  14 + static_cast<uint32_t>(sizeof(BITMAPV5HEADER))};
        file.append(reinterpret_cast<const char*>(sizes), sizeof sizes);
        return file + dib;
      }(),
      ImageFormat::Bmp, 100, 0);
  ASSERT_TRUE(png) << png.error().text;
  ASSERT_TRUE(clipboard.write_image(png->png, 2, 2).has_value());

  // The PNG as written, through the registered format and to X programs.
  ASSERT_TRUE(pump_until([&] { return ::OpenClipboard(loop.window->hwnd()) != 0; }));
  std::string as_png;
  if (HANDLE data = ::GetClipboardData(::RegisterClipboardFormatW(L"PNG"))) {
    as_png.assign(static_cast<const char*>(::GlobalLock(data)), ::GlobalSize(data));
    ::GlobalUnlock(data);
  }
  // The bitmap Windows makes from the CF_DIB for programs that ask for V5.
  std::string as_bitmap;
  if (HANDLE data = ::GetClipboardData(CF_DIBV5)) {
    as_bitmap.assign(static_cast<const char*>(::GlobalLock(data)), ::GlobalSize(data));
    ::GlobalUnlock(data);
  }
  ::CloseClipboard();
  EXPECT_EQ(as_png, png->png);
  auto bitmap_file = bitmap_file_from_dib(as_bitmap);
  ASSERT_TRUE(bitmap_file);
  auto pasted = WicImageCodec().bgra_pixels(*bitmap_file, ImageFormat::Bmp, 100);
  ASSERT_TRUE(pasted) << pasted.error().text;
  ASSERT_EQ(pasted->bytes.size(), sizeof kPixels);
  for (size_t at = 0; at < sizeof kPixels; at += 4) {
    // The colours; a program pasting a plain bitmap sees no transparency.
    EXPECT_EQ(pasted->bytes[at], kPixels[at]) << at;
    EXPECT_EQ(pasted->bytes[at + 1], kPixels[at + 1]) << at;
    EXPECT_EQ(pasted->bytes[at + 2], kPixels[at + 2]) << at;
  }
  std::string in_x;
  pump_until([&] {
    in_x = run_in_x("xclip -selection clipboard -o -t image/png");
    return in_x == png->png;
  });
  EXPECT_EQ(in_x, png->png);
  // Read back, it is the same PNG.
  Outcome<ClipboardContent> content;
  ASSERT_TRUE(pump_until([&] {
    content = clipboard.read();
    return content && content->image && content->image->bytes == png->png;
  }));
  EXPECT_EQ(content->image->offered_as, "PNG");
}

}  // namespace
}  // namespace vyn::win32
