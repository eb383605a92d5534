// The Windows folder dialog under Wine: modal to its owner, the hidden
// window's queue still flowing while it is up, a second ask refused, and
// the person's answer (played from another thread, as the loop thread is
// inside the dialog's own loop) carried back to the waiting caller.
#include "platform/win32/folder_dialog.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <atomic>
#include <chrono>
#include <future>

#include "common/os_files.h"
#include "support/wait_until.h"
#include "support/win32_test_support.h"

namespace vyn::win32 {
namespace {

// Given to the dialog by ask() and searched for by find_dialog(), so both must use the same text.
constexpr const wchar_t* kTitle = L"Choose a test folder";

// The dialog once it is on the screen (bounded: 10 s), or null.
HWND find_dialog() {
  for (int attempt = 0; attempt < 500; ++attempt) {
    // #32770 is the window class Windows gives its dialog boxes. The window exists before it is
    // shown, hence the visibility test.
    if (HWND found = ::FindWindowW(L"#32770", kTitle);
        found != nullptr && ::IsWindowVisible(found)) {
      return found;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}

// A wait of zero only polls. The test thread must keep pumping messages, and blocking on the
// future would stop the very dialog it waits for.
template <typename T>
bool ready(std::future<T>& future) {
  return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The test's own thread plays the loop thread: it builds the objects here and pumps messages in
// each test, while ask() and the person run on threads of their own.
class FolderDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept so that TearDown() balances only an initialisation that succeeded.
    com_ = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    auto made = MessageWindow::create();
    ASSERT_TRUE(made.has_value()) << made.error();
    window_ = std::move(*made);
    main_ = std::make_unique<MainThread>(*window_);
    owner_ = ::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                               300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
    dialog_ = std::make_unique<FolderDialog>(*main_, *window_, [this] { return owner_; });
    folder_ = std::filesystem::temp_directory_path() /
              ("vyn-folder-dialog-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(folder_ / "start");
  }
  void TearDown() override {
    // The dialog goes first, as it refers to the queue and the window, and the queue goes before
    // the window it was built on. COM is left last.
    dialog_.reset();
    main_.reset();
    if (owner_ != nullptr) ::DestroyWindow(owner_);
    window_.reset();
    std::error_code ignored;
    // The overload with an error code does not throw, so leftovers on the disk cannot fail a test.
    std::filesystem::remove_all(folder_, ignored);
    if (SUCCEEDED(com_)) ::CoUninitialize();
  }

  // choose_folder() blocks until the answer, so it needs a thread of its own. A deferred launch
  // would run it inside get() on the loop thread, which would then wait for itself.
  std::future<Outcome<FolderAnswer>> ask() {
    return std::async(std::launch::async, [this] {
      return dialog_->choose_folder(
          {os::utf8_of(std::filesystem::path(kTitle)), folder_ / "start"});
    });
  }

  HRESULT com_ = E_FAIL;
  std::unique_ptr<MessageWindow> window_;
  std::unique_ptr<MainThread> main_;
  HWND owner_ = nullptr;
  std::unique_ptr<FolderDialog> dialog_;
  std::filesystem::path folder_;
};

TEST_F(FolderDialogTest, IsModalKeepsTheQueueFlowingRefusesASecondAskAndAnswersCancel) {
  auto asked = ask();
  // Each field starts with the value the checks below reject, so a person who returns early cannot
  // make the test pass.
  struct Seen {
    bool dialog = false;
    bool owner_enabled = true;
    bool queue_ran = false;
    Outcome<FolderAnswer> second = FolderAnswer{};
  };
  auto person = std::async(std::launch::async, [this] {
    Seen seen;
    HWND dialog = find_dialog();
    if (dialog == nullptr) return seen;
    seen.dialog = true;
    seen.owner_enabled = ::IsWindowEnabled(owner_) != FALSE;
    std::atomic<bool> ran = false;
    main_->post([&ran] { ran = true; });
    seen.queue_ran = testing::wait_until([&] { return ran.load(); }, std::chrono::seconds(5));
    // Returns while the first dialog is still up: the dialog's modal loop lets the queued call
    // run, and that call finds done_ set and refuses at once.
    seen.second = dialog_->choose_folder({"another", {}});
    ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return seen;
  });
  // The dialog's modal loop runs inside this pumping, so the condition is not looked at again
  // until the person has closed the dialog.
  ASSERT_TRUE(pump_until([&] { return ready(asked) && ready(person); }, std::chrono::seconds(20)));
  const Seen seen = person.get();
  ASSERT_TRUE(seen.dialog) << "no folder dialog came";
  EXPECT_FALSE(seen.owner_enabled) << "the dialog is modal to its owner";
  EXPECT_TRUE(seen.queue_ran) << "queued work waited for the dialog";
  EXPECT_EQ(seen.second, Outcome<FolderAnswer>(failure("a folder dialog is open already")));
  EXPECT_EQ(asked.get(), Outcome<FolderAnswer>(FolderAnswer{FolderAnswer::Kind::kCancelled, {}}));
  EXPECT_TRUE(::IsWindowEnabled(owner_));
}

// The person types a folder's path into the name box and presses Select.
TEST_F(FolderDialogTest, AFolderTypedInIsTheAnswer) {
  const std::filesystem::path chosen = folder_ / "start" / "chosen";
  std::filesystem::create_directories(chosen);
  auto asked = ask();
  // The text is sent, which waits until the name box has taken it, and only then is the button
  // press posted. The dialog so finds the whole path when it handles IDOK.
  auto person = std::async(std::launch::async, [&] {
    HWND dialog = find_dialog();
    if (dialog == nullptr) return false;
    HWND name = nullptr;
    ::EnumChildWindows(
        dialog,
        [](HWND child, LPARAM found) -> BOOL {
          // A longer class name is cut to 15 characters and still cannot equal "Edit".
          wchar_t kind[16] = {};
          ::GetClassNameW(child, kind, 16);
          // TRUE moves on to the next child window and FALSE ends the search, so the first visible
          // edit box is taken.
          if (std::wstring_view(kind) != L"Edit" || !::IsWindowVisible(child)) return TRUE;
          *reinterpret_cast<HWND*>(found) = child;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&name));
    if (name == nullptr) return false;
    ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.c_str()));
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return true;
  });
  ASSERT_TRUE(pump_until([&] { return ready(asked) && ready(person); }, std::chrono::seconds(20)));
  ASSERT_TRUE(person.get()) << "no folder dialog with a name box came";
  const Outcome<FolderAnswer> answer = asked.get();
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(answer->kind, FolderAnswer::Kind::kChosen);
  // Compares what the paths lead to on the disk, so another spelling of the same folder, such as a
  // short name, also passes.
  EXPECT_TRUE(std::filesystem::equivalent(answer->folder, chosen)) << answer->folder;
}

// Closing the queue (shutting down) releases a caller whose dialog is up.
TEST_F(FolderDialogTest, ShuttingDownReleasesTheWaitingCaller) {
  auto asked = ask();
  auto person = std::async(std::launch::async, [this] {
    HWND dialog = find_dialog();
    if (dialog == nullptr) return false;
    // The dialog stays up after the close. The cancel posted next ends its modal loop, without
    // which pump_until() would not get control back.
    main_->close();
    ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  ASSERT_TRUE(pump_until([&] { return ready(asked) && ready(person); }, std::chrono::seconds(20)));
  ASSERT_TRUE(person.get()) << "no folder dialog came";
  // The shutdown's failure is expected, not kCancelled, because the caller was released before the
  // cancel was handled.
  EXPECT_EQ(asked.get(), Outcome<FolderAnswer>(failure(kShuttingDown)));
}

}  // namespace
}  // namespace vyn::win32
