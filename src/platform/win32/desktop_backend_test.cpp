// The Windows backend under Wine on its own X display: the hidden window's
// queue, global keys (a refused registration, a press injected with
// SendInput), the clipboard against the X clipboard (xclip, both ways),
// secret-marked and busy clipboards, the tray's callbacks and menu, the
// window requests as the system sees them, the single-instance guard, the
// sign-in start, and the warning log.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "platform/headless/headless_platform.h"
#include "platform/win32/imaging/device_independent_bitmap.h"
#include "platform/win32/imaging/wic_image_codec.h"
#include "platform/win32/main_thread.h"
#include "platform/win32/message_window.h"
#include "platform/win32/notify_icon_tray.h"
#include "platform/win32/single_instance.h"
#include "platform/win32/top_level_windows.h"
#include "platform/win32/warning_log.h"
#include "platform/win32/webview2/wide_text.h"
#include "platform/win32/win32_clipboard.h"
#include "platform/win32/win32_hot_keys.h"
#include "platform/win32/windows_app_shell.h"
#include "shortcuts/shortcut_handler.h"
#include "tray/tray_manager.h"

namespace vyn::win32 {
namespace {

using webview2::narrow;
using webview2::wide;

// Runs this thread's messages until `done` holds (bounded: 10 s).
bool pump_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  // The steady clock keeps the limit right when the wall clock is set. It is looked at once a
  // round, between drains of the queue, so a handler that runs long delays the timeout.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // `done` is asked before any message is handled, so a condition that holds already returns true
  // without dispatching anything. Tests that need messages handled whatever the state pass a
  // condition that is never true, together with a short limit.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG message;
    // The null window takes messages for every window of this thread, so a test with two Loop
    // objects serves both from here. The queue is emptied before `done` is asked again, so one
    // round can carry the effects of several messages.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

// Runs `work` on another thread while this one runs the loop.
template <typename T>
T from_another_thread(std::function<T()> work) {
  // Without the async policy the library might defer the work until get(), and a deferred task
  // never reports ready to the poll below.
  auto answer = std::async(std::launch::async, std::move(work));
  // The zero wait only polls. A blocking wait here would stop the loop, and work that needs an
  // answer from the loop could then never finish.
  EXPECT_TRUE(pump_until(
      [&] { return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
  return answer.get();
}

// Runs a shell command line on the Linux side (Wine starts Unix programs
// given by their path, though without this program's pipes, so the text
// travels through files in /tmp, which Wine shows as Z:\tmp) and answers
// what it wrote. `input` is its standard input.
std::string run_in_x(const std::string& command, const std::string& input = {}) {
  // The process id keeps two test programs running at once apart, and the serial keeps the calls
  // of one program apart, so a `.done` file left by one call is not taken for the end of the next.
  static int serial = 0;
  const std::string base = "/tmp/vyn-win32-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                           std::to_string(++serial);
  // For example, /tmp/vyn-win32-test-7-1.in becomes Z:\tmp\vyn-win32-test-7-1.in, the same file as
  // this program sees it.
  auto windows_path = [](const std::string& unix_path) {
    std::string path = "Z:" + unix_path;
    for (char& character : path) character = character == '/' ? '\\' : character;
    return std::filesystem::path(wide(path));
  };
  {
    // The block ends the stream's life, so the input is on disk before the shell opens it. Binary
    // mode keeps line feeds from turning into carriage return and line feed pairs.
    std::ofstream in(windows_path(base + ".in"), std::ios::binary);
    in << input;
  }
  // The `.done` file is written by a second command, after the first has ended, so its presence
  // means `.out` is complete. The semicolon lets it appear after a failing command too, whose
  // error text lands in `.out`. The command sits inside double quotes, so it must not hold any
  // itself.
  std::wstring line = wide("/bin/sh -c \"" + command + " <" + base + ".in >" + base +
                           ".out 2>&1; echo finished >" + base + ".done\"");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  // CreateProcessW may write into its command line, so it gets the string's own mutable buffer and
  // not a constant one.
  const bool started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &child) != 0;
  EXPECT_TRUE(started) << command << ": " << ::GetLastError();
  if (!started) return {};
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  // The process handles are closed already; the end is seen by the file alone. Pumping while
  // waiting keeps this thread's windows answering, which matters when the command deals with the
  // clipboard they use.
  EXPECT_TRUE(pump_until([&] { return std::filesystem::exists(windows_path(base + ".done")); }))
      << command;
  std::ifstream out(windows_path(base + ".out"), std::ios::binary);
  std::string output((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  // Windows refuses to delete a file that is open this way, so the stream is closed before the
  // three files are removed.
  out.close();
  for (const char* suffix : {".in", ".out", ".done"}) {
    // With an error code a file that is missing or still busy is passed over, where the other
    // overload would throw out of the test.
    std::error_code ignored;
    std::filesystem::remove(windows_path(base + suffix), ignored);
  }
  return output;
}

// A hidden window and the MainThread that queues work on it, both belonging to the thread that
// creates the object. `main` refers to the window, so the window is declared first: it is built
// before `main` and destroyed after it.
struct Loop {
  std::unique_ptr<MessageWindow> window = [] {
    auto made = MessageWindow::create();
    EXPECT_TRUE(made.has_value());
    return std::move(*made);
  }();
  MainThread main{*window};
};

// --- The hidden window's queue -----------------------------------------------------

TEST(Win32MainThread, WorkFromOtherThreadsRunsOnTheLoopInOrderAndCallsAreAnswered) {
  Loop loop;
  std::vector<int> ran;
  std::thread poster([&] {
    for (int i = 0; i < 50; ++i) loop.main.post([&ran, i] { ran.push_back(i); });
  });
  // Nothing has pumped yet, so all fifty posts are waiting in the queue when the call below is
  // made. The answer therefore also shows that they ran: the call was queued behind them.
  poster.join();
  auto answer = from_another_thread<Outcome<std::string>>([&] {
    // call() is made from the other thread and its function runs on the loop, so is_current() is
    // asked there and not where the call came from.
    return loop.main.call<std::string>([&]() -> Outcome<std::string> {
      return loop.main.is_current() ? "on the loop" : "elsewhere";
    });
  });
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, "on the loop");
  ASSERT_EQ(ran.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(ran[i], i);
}

// --- Global keys ----------------------------------------------------------------------

TEST(Win32HotKeys, KeyNamesMapToVirtualKeys) {
  // F24 is the last function key Windows has a code for, so F25 is the first past the range.
  // "Keyv" shows that the letter's case counts, and "Digit" and "Fx" that a known prefix without a
  // usable rest gives no key.
  const struct {
    const char* name;
    std::optional<UINT> key;
  } cases[] = {
      {"Space", VK_SPACE}, {"KeyV", 'V'},        {"KeyA", 'A'},           {"Digit1", '1'},
      {"F1", VK_F1},       {"F24", VK_F24},      {"F25", std::nullopt},   {"Keyv", std::nullopt},
      {"", std::nullopt},  {"Fx", std::nullopt}, {"Digit", std::nullopt},
  };
  for (const auto& test : cases) EXPECT_EQ(virtual_key_of(test.name), test.key) << test.name;
}

Shortcut control_shift(const char* key) {
  Shortcut shortcut;
  shortcut.control = true;
  shortcut.shift = true;
  shortcut.key = key;
  return shortcut;
}

// Windows grants a key combination to one window in the whole session, so a second hidden window
// on the same thread is enough to stand for another program. `holder` has to outlive the start-up
// below, or the keys would be free again.
TEST(Win32HotKeys, ACombinationHeldElsewhereIsRefusedAndStartUpWarnsAndGoesOn) {
  Loop first;
  Win32HotKeys holder(*first.window, first.main);
  ASSERT_TRUE(holder.register_shortcut(control_shift("Space")).has_value());
  ASSERT_TRUE(holder.register_shortcut(control_shift("KeyV")).has_value());

  Loop second;
  Win32HotKeys refused(*second.window, second.main);
  auto again = refused.register_shortcut(control_shift("Space"));
  ASSERT_FALSE(again.has_value());
  // 1409 is the system's ERROR_HOTKEY_ALREADY_REGISTERED, so the text has to carry the system's
  // own reason and not just say that it failed.
  EXPECT_NE(again.error().find("(os error 1409)"), std::string::npos) << again.error();
  // Enter is not among the keys `holder` took, so this refusal does not come from the clash tested
  // above.
  EXPECT_FALSE(refused.register_shortcut(control_shift("Enter")).has_value());

  // Start-up with these keys: both warnings, and the program goes on.
  ManualClock clock;
  HeadlessPlatform headless(clock);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "vyn-win32-hotkeys-test";
  // What an earlier, interrupted run left behind would otherwise be read as this start's data.
  std::filesystem::remove_all(folder);
  headless.set_application_data_folder(folder);
  // The members are given by position, in the order run_on_loop names them: the fifth is the hot
  // keys, so the refusing object sits there and the headless platform stands in for the rest. The
  // program runner, images and folder picker keep their defaults.
  Platform platform{headless, headless, headless, headless, refused,
                    headless, headless, clock,    headless};
  std::ostringstream errors;
  auto application = Application::start(platform, errors, BackgroundLoops::Manual);
  ASSERT_TRUE(application.has_value()) << errors.str();
  EXPECT_NE(errors.str().find("[vyn GlobalShortcut Warning] Could not register Quick Note "
                              "shortcut: "),
            std::string::npos)
      << errors.str();
  EXPECT_NE(errors.str().find("[vyn GlobalShortcut Warning] Could not register Clipboard Panel "
                              "shortcut: "),
            std::string::npos)
      << errors.str();
  // The application ends before its folder is removed, since Windows does not delete files that a
  // program still holds open in the ordinary way.
  application->reset();
  std::filesystem::remove_all(folder);
}

// The whole path of a key press: SendInput feeds the system's input, the system tells the hidden
// window, the handler records the press and passes it to the core, and the core toggles a real
// window. Only the windows and the hot keys are real here; the other parts are headless.
TEST(Win32HotKeys, APressInjectedWithSendInputReachesTheShortcutHandlerOnceWithoutARelease) {
  Loop loop;
  Win32HotKeys keys(*loop.window, loop.main);
  auto made = TopLevelWindows::create(loop.main, {});
  ASSERT_TRUE(made.has_value()) << made.error();
  TopLevelWindows& windows = **made;
  ManualClock clock;
  HeadlessPlatform headless(clock);
  Platform platform{windows,  headless, headless, headless, keys,
                    headless, headless, clock,    headless};
  std::vector<std::pair<std::string, KeyState>> delivered;
  // The press is recorded before the core sees it, so `delivered` counts what the backend sent,
  // whatever the core makes of it.
  keys.set_handler([&](const Shortcut& shortcut, KeyState state) {
    delivered.emplace_back(shortcut.text_form(), state);
    shortcuts::handle(platform, shortcut, state);
  });
  const std::optional<Shortcut> quick_note = shortcuts::parse(shortcuts::kQuickNote);
  ASSERT_TRUE(quick_note.has_value());
  ASSERT_TRUE(keys.register_shortcut(*quick_note).has_value());
  HWND quick_note_window = windows.window(window_label::kQuickNote);
  ASSERT_FALSE(::IsWindowVisible(quick_note_window));

  // A zero flag means the key goes down; KEYEVENTF_KEYUP means it comes up.
  auto key = [](WORD code, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
  };
  // The modifiers go down before Space and come up after it, so both are held at the moment Space
  // is pressed. Each key that goes down also comes up, so none stays held for the second round or
  // for later tests.
  INPUT presses[] = {key(VK_CONTROL, false), key(VK_SHIFT, false), key(VK_SPACE, false),
                     key(VK_SPACE, true),    key(VK_SHIFT, true),  key(VK_CONTROL, true)};
  // SendInput answers how many events it inserted; fewer than six would mean the input was
  // blocked, and the wait below would then fail for a less obvious reason.
  ASSERT_EQ(::SendInput(6, presses, sizeof(INPUT)), 6u);
  ASSERT_TRUE(pump_until([&] { return !delivered.empty(); }));
  // Nothing more arrives for the release.
  pump_until([] { return false; }, std::chrono::milliseconds(300));
  // Six events went in, three down and three up, and they make one delivery: the combination
  // counts once, and neither the modifiers nor the releases add to it.
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].first, "shift+control+Space");
  EXPECT_EQ(delivered[0].second, KeyState::Pressed);
  // The quick note came up, on top.
  EXPECT_TRUE(::IsWindowVisible(quick_note_window));
  EXPECT_NE(::GetWindowLongPtrW(quick_note_window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

  // Pressed again: it goes away.
  ASSERT_EQ(::SendInput(6, presses, sizeof(INPUT)), 6u);
  ASSERT_TRUE(pump_until([&] { return delivered.size() == 2; }));
  // Nothing is pumped between the wait and this check, so the window must be hidden by the end of
  // the round that delivered the press.
  EXPECT_FALSE(::IsWindowVisible(quick_note_window));
}

// --- Clipboard ------------------------------------------------------------------------

// Puts `text` on the clipboard from a window of its own, with the extra
// formats given, as another program would.
void put_on_clipboard(HWND owner, const std::string& text,
                      const std::vector<std::pair<const wchar_t*, std::optional<DWORD>>>& marks) {
  // OpenClipboard fails while another window has the clipboard open, so it is tried until it
  // succeeds. The owner must be a real window: after EmptyClipboard with no owner,
  // SetClipboardData fails.
  ASSERT_TRUE(pump_until([&] { return ::OpenClipboard(owner) != 0; }));
  ::EmptyClipboard();
  const std::wstring wide_text = wide(text);
  // Clipboard memory has to be movable, and the text needs its closing null: "first" takes 6
  // characters, 12 bytes. Once SetClipboardData accepts the block it belongs to the system, which
  // is why nothing here frees it.
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, (wide_text.size() + 1) * sizeof(wchar_t));
  std::memcpy(::GlobalLock(block), wide_text.c_str(), (wide_text.size() + 1) * sizeof(wchar_t));
  ::GlobalUnlock(block);
  ::SetClipboardData(CF_UNICODETEXT, block);
  for (const auto& [format, value] : marks) {
    // The same name gives the same number in every program of the session, so the clipboard under
    // test recognises the mark by its name.
    const UINT id = ::RegisterClipboardFormatW(format);
    HGLOBAL mark = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(DWORD));
    // A mark without a value still carries a zero, for formats whose mere presence says enough.
    // For kIncludeInHistoryFormat the number matters: 0 keeps the text out and 1 lets it in.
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
    // A failed read counts as not yet, and is tried again. The optionals are compared whole, so an
    // `expected` of nullopt waits for a read that succeeds and finds no text.
    return read.has_value() && *read == expected;
  });
  // After a timeout this is the last answer, right or wrong, so the caller's own expectation shows
  // what was read instead.
  return read;
}

TEST(Win32Clipboard, TextGoesToTheXClipboardAndComesBackFromIt) {
  Loop loop;
  Win32Clipboard clipboard(*loop.window);
  EXPECT_TRUE(clipboard.follows_updates());
  // The party popper lies outside the 16-bit range: four bytes in UTF-8, but the surrogate pair
  // D83C DF89 in UTF-16. The text therefore only survives when both conversions handle pairs, and
  // the line feed has to arrive as it was.
  const std::string written = "Grüße from vyn ✓ 🎉\nsecond line";
  ASSERT_TRUE(clipboard.write_text(written).has_value());
  pump_until([] { return false; }, std::chrono::milliseconds(200));
  std::string seen;
  // xclip may run before the text has reached the X side. Its error message or an older text then
  // simply does not match, and it is run again.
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
  // Atomic because the handler may be called on any thread, while this one reads the count.
  std::atomic<int> reports = 0;
  clipboard.set_change_handler([&reports] { ++reports; });
  Loop other;
  put_on_clipboard(other.window->hwnd(), "first", {});
  // One copy may be reported more than once, so the test asks for at least one report, and after
  // the second copy for more than before, not for exact counts.
  EXPECT_TRUE(pump_until([&] { return reports.load() >= 1; }));
  const int after_first = reports.load();
  put_on_clipboard(other.window->hwnd(), "second", {});
  EXPECT_TRUE(pump_until([&] { return reports.load() > after_first; }));
  EXPECT_EQ(*read_until(clipboard, "second"), "second");

  clipboard.set_change_handler(nullptr);
  // Taken after the removal, which returns only once no call is running, so from here on the count
  // must stand still.
  const int before_removed = reports.load();
  put_on_clipboard(other.window->hwnd(), "third", {});
  // Removing the handler stops the reports, not the reading: the new text is still found. The
  // pause that follows gives a late report time to show itself.
  EXPECT_EQ(*read_until(clipboard, "third"), "third");
  pump_until([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(reports.load(), before_removed);
}

TEST(Win32Clipboard, TextMarkedForNoMonitorOrNoHistoryIsNotRead) {
  Loop loop;
  Win32Clipboard clipboard(*loop.window);
  Loop other;
  put_on_clipboard(other.window->hwnd(), "plain text", {});
  // Reading a plain text first shows that this clipboard is read at all, and leaves an earlier
  // text that a later read could wrongly repeat. The nullopt answers below then mean something.
  EXPECT_EQ(*read_until(clipboard, "plain text"), "plain text");

  put_on_clipboard(other.window->hwnd(), "hunter2", {{kExcludeFromMonitorsFormat, std::nullopt}});
  auto read = read_until(clipboard, std::nullopt);
  // Marked text is a successful read without text, not a failure, so a caller cannot mistake it
  // for a busy clipboard.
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

TEST(Win32Clipboard, AClipboardHeldOpenElsewhereIsNothingThisTimeAndReadLater) {
  Loop loop;
  Win32Clipboard clipboard(*loop.window);
  Loop other;
  put_on_clipboard(other.window->hwnd(), "before", {});
  EXPECT_EQ(*read_until(clipboard, "before"), "before");
  // This text is deliberately not read yet: the clipboard object last saw "before", so it has to
  // open the clipboard to learn the new one.
  put_on_clipboard(other.window->hwnd(), "after", {});
  // Another thread (as another program would) holds it open.
  std::promise<void> opened;
  // `opened` tells the test that the clipboard is held, and `release` tells the holder to let go.
  // Waiting on them in place of sleeping fixes the order of the two threads.
  std::promise<void> release;
  // Opening and closing must happen on one thread, and a window belongs to the thread that made
  // it, so the holder makes its own window and does both.
  std::thread holder([&] {
    auto made = MessageWindow::create();
    ASSERT_TRUE(made.has_value());
    while (!::OpenClipboard((*made)->hwnd())) ::Sleep(5);
    opened.set_value();
    release.get_future().wait();
    ::CloseClipboard();
  });
  opened.get_future().wait();
  // Lets the update message for "after" arrive. Before it does, the object could still take the
  // clipboard for unchanged and answer "before" without opening it.
  pump_until([] { return false; }, std::chrono::milliseconds(100));
  auto busy = clipboard.read_text();
  // Busy is an error and not an empty answer, so the caller knows to ask again and does not
  // conclude that the text is gone.
  EXPECT_FALSE(busy.has_value());
  release.set_value();
  holder.join();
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

  std::promise<void> opened;
  std::promise<void> release;
  std::thread holder([&] {
    auto made = MessageWindow::create();
    ASSERT_TRUE(made.has_value());
    while (!::OpenClipboard((*made)->hwnd())) ::Sleep(5);
    opened.set_value();
    release.get_future().wait();
    ::CloseClipboard();
  });
  opened.get_future().wait();
  // Held open elsewhere, but unchanged: no need to open it.
  EXPECT_EQ(clipboard.read_text(), (Outcome<std::optional<std::string>>("kept")));
  // The clipboard is still held open by the other thread, so the read after this can only succeed
  // from a kept copy. Its failure proves that the copy is gone.
  clipboard.drop_cached_text();
  EXPECT_FALSE(clipboard.read_text().has_value());
  release.set_value();
  holder.join();
  EXPECT_EQ(*read_until(clipboard, "kept"), "kept");
}

// Four pixels in two rows, as BGRA: opaque red, half-transparent green,
// opaque blue, transparent white.
const unsigned char kPixels[] = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x80,
                                 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Puts the four pixels on the clipboard as CF_DIBV5, as a screenshot tool
// with transparency does: 32 bits with an alpha mask, top row first.
void put_dibv5_on_clipboard(HWND owner) {
  // The header is followed directly by the pixels: a V5 header holds its own colour masks, so no
  // table stands between them. That makes 124 + 16 = 140 bytes.
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = 2;
  // A negative height means the top row comes first; a positive one would turn the two rows over.
  header.bV5Height = -2;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5SizeImage = sizeof kPixels;
  // The masks apply to each pixel as a little-endian 32-bit number. The first, bytes 00 00 FF FF,
  // reads as 0xFFFF0000: alpha FF, red FF, green and blue 0, which is opaque red.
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
  // The last pixel is the telling one: white with alpha 0. A decoder that multiplied colours by
  // alpha would return four zero bytes, so equality shows that the colours come through untouched.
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
        // The string starts as zeros, so the header fields not set here are 0.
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
        // After "BM" a bitmap file has its size, a reserved zero and the offset of the pixels,
        // four bytes each. With 140 bytes of bitmap these are 154, 0 and 138: the 14-byte file
        // header plus the 124-byte V5 header.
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
  // The handle still belongs to the clipboard, so the bytes are copied before CloseClipboard and
  // the handle is not freed.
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
  // Clipboard bitmaps come without the file header, which the codec needs to read them as a BMP.
  auto bitmap_file = bitmap_file_from_dib(as_bitmap);
  ASSERT_TRUE(bitmap_file);
  auto pasted = WicImageCodec().bgra_pixels(*bitmap_file, ImageFormat::Bmp, 100);
  ASSERT_TRUE(pasted) << pasted.error().text;
  ASSERT_EQ(pasted->bytes.size(), sizeof kPixels);
  // Steps pixel by pixel and compares blue, green and red, leaving out the fourth byte. The last
  // pixel must thus come out white, though its alpha was 0.
  for (size_t at = 0; at < sizeof kPixels; at += 4) {
    // The colours; a program pasting a plain bitmap sees no transparency.
    EXPECT_EQ(pasted->bytes[at], kPixels[at]) << at;
    EXPECT_EQ(pasted->bytes[at + 1], kPixels[at + 1]) << at;
    EXPECT_EQ(pasted->bytes[at + 2], kPixels[at + 2]) << at;
  }
  std::string in_x;
  pump_until([&] {
    // The PNG passes through run_in_x as raw bytes; its files are binary, so no byte is changed as
    // a line ending.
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
  // The clipboard now offers both a PNG and a bitmap, and the read takes the PNG, which gives back
  // the bytes as they were written.
  EXPECT_EQ(content->image->offered_as, "PNG");
}

// --- Tray -----------------------------------------------------------------------------

TEST(NotifyIconTray, TheIconIsAddedItsCallbacksDriveTheHandlersAndExplorerRestartsAreSurvived) {
  Loop loop;
  NotifyIconTray tray(*loop.window, loop.main, ::LoadIconW(nullptr, IDI_APPLICATION));
  // No icon yet: no notice.
  EXPECT_FALSE(tray.notify("Focus complete", "Write the report").has_value());
  std::vector<std::string> chosen;
  std::vector<TrayIconEvent> icon_events;
  TraySpec spec;
  spec.items = {{"toggle_main", "Show / Hide vyn"},
                {"quick_note", "Quick Note (Ctrl+Shift+Space)"},
                {"toggle_floating", "Show / Hide Mini Timer"},
                {"quit", "Quit vyn"}};
  // The id arrives as a view, so it is copied into a string that lasts beyond the call.
  spec.on_menu = [&](std::string_view id) { chosen.emplace_back(id); };
  spec.on_icon = [&](const TrayIconEvent& event) { icon_events.push_back(event); };
  auto installed = tray.install(spec);
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(tray.additions(), 1);
  HWND hwnd = loop.window->hwnd();

  // A left click (version 4 reports it as NIN_SELECT) toggles.
  ::SendMessageW(hwnd, kTrayMessage, MAKEWPARAM(10, 10), MAKELPARAM(NIN_SELECT, 1));
  // SendMessageW to a window of the same thread runs its procedure before returning, so the event
  // is there without pumping.
  ASSERT_EQ(icon_events.size(), 1u);
  EXPECT_EQ(icon_events[0].kind, TrayIconEvent::Kind::Click);
  EXPECT_EQ(icon_events[0].button, MouseButton::Left);
  EXPECT_EQ(icon_events[0].state, ButtonState::Up);

  // The context-menu gesture opens the four items in order, and no toggle.
  std::vector<std::string> labels;
  // An open menu runs a message loop of its own and would wait for a user. The observer reads the
  // labels while it is open and then ends it, so control comes back to the pump.
  tray.set_menu_opened_observer([&](HMENU menu) {
    for (int index = 0; index < ::GetMenuItemCount(menu); ++index) {
      wchar_t text[128] = {};
      ::GetMenuStringW(menu, static_cast<UINT>(index), text, 128, MF_BYPOSITION);
      labels.push_back(narrow(text));
    }
    ::EndMenu();
  });
  ::PostMessageW(hwnd, kTrayMessage, MAKEWPARAM(10, 10), MAKELPARAM(WM_CONTEXTMENU, 1));
  ASSERT_TRUE(pump_until([&] { return !labels.empty(); }));
  EXPECT_EQ(labels, std::vector<std::string>({"Show / Hide vyn", "Quick Note (Ctrl+Shift+Space)",
                                              "Show / Hide Mini Timer", "Quit vyn"}));
  EXPECT_EQ(icon_events.size(), 1u);

  // A chosen item reaches the menu handler with its id.
  for (UINT index = 0; index < 4; ++index) {
    ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(kFirstMenuCommand + index, 0), 0);
  }
  // The command number is kFirstMenuCommand plus the item's place, so the ids come back in the
  // order of spec.items.
  EXPECT_EQ(chosen,
            std::vector<std::string>({"toggle_main", "quick_note", "toggle_floating", "quit"}));

  // Explorer restarted: the icon is added again.
  ::SendMessageW(hwnd, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_EQ(tray.additions(), 2);

  // The same call failed before install(); it works now, on the icon that was added the second
  // time.
  auto shown = tray.notify("Focus complete", "Write the report");
  EXPECT_TRUE(shown.has_value()) << shown.error();
}

TEST(NotifyIconTray, TheCoreTrayTogglesTheWindowsThroughTheIconsCallbacks) {
  Loop loop;
  auto made = TopLevelWindows::create(loop.main, {});
  ASSERT_TRUE(made.has_value()) << made.error();
  TopLevelWindows& windows = **made;
  NotifyIconTray icon(*loop.window, loop.main, ::LoadIconW(nullptr, IDI_APPLICATION));
  ManualClock clock;
  HeadlessPlatform headless(clock);
  // The same icon object fills two places, the third for notices and the sixth for the tray, as in
  // the running program. The shell is headless, so quitting is recorded and does not end the test.
  Platform platform{windows, headless, icon, headless, headless, icon, headless, clock, headless};
  auto installed = tray::setup(platform);
  ASSERT_TRUE(installed.has_value()) << installed.error();
  HWND hwnd = loop.window->hwnd();
  HWND main = windows.window(window_label::kMain);
  HWND quick_note = windows.window(window_label::kQuickNote);
  ASSERT_TRUE(::IsWindowVisible(main));

  // Left clicks hide and show the main window.
  ::SendMessageW(hwnd, kTrayMessage, MAKEWPARAM(10, 10), MAKELPARAM(NIN_SELECT, 1));
  EXPECT_FALSE(::IsWindowVisible(main));
  ::SendMessageW(hwnd, kTrayMessage, MAKEWPARAM(10, 10), MAKELPARAM(NIN_SELECT, 1));
  EXPECT_TRUE(::IsWindowVisible(main));

  // "Quick Note (Ctrl+Shift+Space)", twice.
  const std::vector<TrayMenuItem> items = tray::menu_items();
  // Finds the item's place in the menu and sends the command number for it, as a real choice
  // would. An id that is not in the menu sends nothing.
  auto choose = [&](std::string_view id) {
    for (UINT index = 0; index < items.size(); ++index) {
      if (items[index].id == id) {
        ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(kFirstMenuCommand + index, 0), 0);
      }
    }
  };
  choose("quick_note");
  EXPECT_TRUE(::IsWindowVisible(quick_note));
  choose("quick_note");
  EXPECT_FALSE(::IsWindowVisible(quick_note));
  // The two clicks left the main window visible, so this toggle hides it: the menu item and the
  // click act on the same state.
  choose("toggle_main");
  EXPECT_FALSE(::IsWindowVisible(main));
  choose("quit");
  EXPECT_EQ(headless.exit_status(), std::optional<int>(0));
}

// --- Windows --------------------------------------------------------------------------

TEST(TopLevelWindows, RequestsFromAnyThreadAreWhatTheSystemShows) {
  Loop loop;
  bool main_closed = false;
  TopLevelWindows::Options options;
  options.on_main_closed = [&] { main_closed = true; };
  auto made = TopLevelWindows::create(loop.main, std::move(options));
  ASSERT_TRUE(made.has_value()) << made.error();
  TopLevelWindows& windows = **made;
  for (const WindowDefinition& definition : window_definitions()) {
    HWND hwnd = windows.window(definition.label);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(::IsWindowVisible(hwnd) != FALSE, definition.visible_at_start) << definition.label;
    const LONG_PTR extended = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    EXPECT_EQ((extended & WS_EX_TOPMOST) != 0, definition.always_on_top) << definition.label;
    EXPECT_EQ((extended & WS_EX_TOOLWINDOW) != 0, definition.skip_taskbar) << definition.label;
    // WS_CAPTION is two bits, the border and the dialog frame, and neither may be set: the system
    // draws no title bar on these windows.
    EXPECT_EQ(::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CAPTION, 0) << definition.label;
    RECT bounds{};
    ::GetWindowRect(hwnd, &bounds);
    const LogicalSize expected = scaled(definition.size, ::GetDpiForWindow(hwnd));
    EXPECT_EQ(bounds.right - bounds.left, expected.width) << definition.label;
    EXPECT_EQ(bounds.bottom - bounds.top, expected.height) << definition.label;
  }
  HWND quick_note = windows.window(window_label::kQuickNote);
  HWND timer = windows.window(window_label::kFloatingTimer);

  // Sends each request from a second thread while this one pumps, since the windows belong to this
  // thread and their work has to be done here.
  auto request = [&](std::function<Status()> work) {
    return from_another_thread<Status>(std::move(work));
  };
  ASSERT_TRUE(request([&] { return windows.show(window_label::kQuickNote); }).has_value());
  EXPECT_TRUE(::IsWindowVisible(quick_note));
  EXPECT_EQ(from_another_thread<Outcome<bool>>(
                [&] { return windows.is_visible(window_label::kQuickNote); }),
            Outcome<bool>(true));
  ASSERT_TRUE(request([&] { return windows.hide(window_label::kQuickNote); }).has_value());
  EXPECT_FALSE(::IsWindowVisible(quick_note));

  ASSERT_TRUE(request([&] {
                return windows.set_always_on_top(window_label::kQuickNote, false);
              }).has_value());
  EXPECT_EQ(::GetWindowLongPtrW(quick_note, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  ASSERT_TRUE(request([&] {
                return windows.set_always_on_top(window_label::kQuickNote, true);
              }).has_value());
  EXPECT_NE(::GetWindowLongPtrW(quick_note, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

  ASSERT_TRUE(request([&] {
                return windows.set_size(window_label::kFloatingTimer, LogicalSize{88, 40});
              }).has_value());
  ASSERT_TRUE(
      request([&] {
        // Positions are physical pixels and are expected back unchanged, while the size above is
        // logical and is scaled first.
        return windows.set_position(window_label::kFloatingTimer, PhysicalPosition{120, 64});
      }).has_value());
  RECT bounds{};
  ::GetWindowRect(timer, &bounds);
  // Windows counts 96 DPI as a scale of one. At 144 DPI the 88 × 40 logical size is 132 × 60
  // pixels.
  const LogicalSize physical = scaled(LogicalSize{88, 40}, ::GetDpiForWindow(timer));
  EXPECT_EQ(bounds.left, 120);
  EXPECT_EQ(bounds.top, 64);
  EXPECT_EQ(bounds.right - bounds.left, physical.width);
  EXPECT_EQ(bounds.bottom - bounds.top, physical.height);

  // Centred in the work area of its monitor.
  ASSERT_TRUE(request([&] { return windows.center(window_label::kClipboardPanel); }).has_value());
  HWND panel = windows.window(window_label::kClipboardPanel);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(panel, MONITOR_DEFAULTTONEAREST), &monitor);
  ::GetWindowRect(panel, &bounds);
  // The margins may differ by one pixel when the space left over is odd: 965 pixels split into 482
  // and 483.
  EXPECT_LE(std::abs((bounds.left - monitor.rcWork.left) - (monitor.rcWork.right - bounds.right)),
            1);
  EXPECT_LE(std::abs((bounds.top - monitor.rcWork.top) - (monitor.rcWork.bottom - bounds.bottom)),
            1);

  // Maximised and back.
  ASSERT_TRUE(request([&] { return windows.maximize(window_label::kMain); }).has_value());
  EXPECT_EQ(
      from_another_thread<Outcome<bool>>([&] { return windows.is_maximized(window_label::kMain); }),
      Outcome<bool>(true));
  ASSERT_TRUE(request([&] { return windows.unmaximize(window_label::kMain); }).has_value());
  EXPECT_FALSE(::IsZoomed(windows.window(window_label::kMain)));
  ASSERT_TRUE(request([&] { return windows.minimize(window_label::kMain); }).has_value());
  EXPECT_TRUE(::IsIconic(windows.window(window_label::kMain)));
  ASSERT_TRUE(request([&] { return windows.unminimize(window_label::kMain); }).has_value());
  EXPECT_FALSE(::IsIconic(windows.window(window_label::kMain)));

  // Closing the main window destroys it alone.
  ASSERT_TRUE(request([&] { return windows.close(window_label::kMain); }).has_value());
  EXPECT_TRUE(main_closed);
  EXPECT_FALSE(from_another_thread<bool>([&] { return windows.exists(window_label::kMain); }));
  // A request for a window that has been destroyed is answered with a failure, and the other
  // windows stay.
  EXPECT_FALSE(request([&] { return windows.show(window_label::kMain); }).has_value());
  EXPECT_TRUE(windows.exists(window_label::kQuickNote));
}

// --- Single instance ------------------------------------------------------------------

TEST(SingleInstance, OneCopyPerFolderAndASecondCopyKnocksOnTheFirst) {
  const auto temporary = std::filesystem::temp_directory_path();
  const std::filesystem::path folder = temporary / "vyn-single-A";
  const std::filesystem::path other = temporary / "vyn-single-B";
  // Windows paths ignore case and a closing separator, so these spellings name one folder and must
  // give one name. Otherwise two copies could run on the same data.
  EXPECT_EQ(instance_name(folder), instance_name(temporary / "VYN-single-a"));
  EXPECT_EQ(instance_name(folder), instance_name(temporary / "vyn-single-A" / ""));
  EXPECT_NE(instance_name(folder), instance_name(other));

  auto first = SingleInstance::claim(folder);
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_NE(*first, nullptr);
  auto second = SingleInstance::claim(folder);
  ASSERT_TRUE(second.has_value());
  // A claim has three outcomes: an object for the first copy, null when another copy holds the
  // folder, and an error when the question could not be settled. Null is therefore a success here.
  EXPECT_EQ(*second, nullptr);
  auto elsewhere = SingleInstance::claim(other);
  ASSERT_TRUE(elsewhere.has_value());
  EXPECT_NE(*elsewhere, nullptr);

  // No window of a first copy yet: nobody to knock on.
  EXPECT_FALSE(knock_on_first_copy(folder));
  // The knock finds the first copy through a window that bears the instance's name, so a claim
  // without such a window cannot be knocked on.
  auto window = MessageWindow::create((*first)->name());
  ASSERT_TRUE(window.has_value());
  int knocks = 0;
  (*window)->on(knock_message(), [&](WPARAM, LPARAM) -> LRESULT {
    ++knocks;
    return 0;
  });
  EXPECT_TRUE(knock_on_first_copy(folder));
  // The knock comes as a message, so it is counted only once the loop has dispatched it.
  EXPECT_TRUE(pump_until([&] { return knocks == 1; }));

  // Once the first copy ends, the folder is free again.
  first->reset();
  auto after = SingleInstance::claim(folder);
  ASSERT_TRUE(after.has_value());
  EXPECT_NE(*after, nullptr);
}

// --- Sign-in start, data folder, log ----------------------------------------------------

TEST(WindowsAppShell, SignInStartIsTheRunValueThatStartsThisProgramHidden) {
  HKEY root = nullptr;
  // The test works below a key of its own, so the user's real sign-in programs stay as they are.
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\VynTests", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &root, nullptr),
            ERROR_SUCCESS);
  ::RegDeleteTreeW(root, nullptr);
  WindowsAppShell shell(nullptr, L"C:\\Program Files\\Vyn\\vyn.exe", root);
  EXPECT_EQ(shell.login_start(), Outcome<LoginStart>(LoginStart::Off));
  ASSERT_TRUE(shell.set_login_start(LoginStart::On).has_value());
  EXPECT_EQ(shell.login_start(), Outcome<LoginStart>(LoginStart::On));
  wchar_t value[512] = {};
  DWORD size = sizeof value;
  ASSERT_EQ(::RegGetValueW(root, kRunKey, kRunValue, RRF_RT_REG_SZ, nullptr, value, &size),
            ERROR_SUCCESS);
  // The path holds a space, so it needs the quotes; without them the command line could be split
  // after "C:\Program".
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
  // Only the parent has to exist; asking for the folder's name is not expected to create it.
  EXPECT_TRUE(std::filesystem::is_directory(folder->parent_path()));
}

TEST(WarningLog, LinesGoToTheConsoleAndTheLogWhichStaysUnderItsLimit) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vyn-log-test";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "vyn.log";
  const std::filesystem::path console_file = folder / "console.txt";
  std::FILE* console = ::_wfopen(console_file.c_str(), L"wb");
  ASSERT_NE(console, nullptr);
  {
    // With its line feed each line written below is 49 bytes. Two make 98 and fit under the limit
    // of 100, a third would not, so six lines force the log to start over along the way.
    WarningLog log(file, console, 100);
    std::ostream out(&log);
    for (int line = 0; line < 6; ++line) {
      out << "[vyn Tray Warning] line " << line << " of the log, padded out\n";
    }
    // This line has no line feed. The log is destroyed at the end of the block and has to finish
    // the line then, which is why the checks below expect "unfinished\n".
    out << "unfinished";
  }
  // Closed after the log, which writes to it to the last, and before the file is read, so that
  // everything buffered is on disk.
  std::fclose(console);
  auto read = [](const std::filesystem::path& path) {
    std::ifstream input(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  };
  const std::string everything = read(console_file);
  EXPECT_EQ(everything.substr(0, 44), "[vyn Tray Warning] line 0 of the log, padded");
  EXPECT_TRUE(everything.ends_with("unfinished\n"));
  EXPECT_LE(std::filesystem::file_size(file), 100u);
  std::filesystem::path old = file;
  // `+=` adds to the name without a separator, giving vyn.log.old beside vyn.log.
  old += ".old";
  ASSERT_TRUE(std::filesystem::exists(old));
  EXPECT_LE(std::filesystem::file_size(old), 100u);
  // The newest lines are in the log.
  EXPECT_TRUE(read(file).ends_with("unfinished\n"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vyn::win32
