/*
 * Answers a worker's question with the system's folder dialog, run on the loop thread.
 * choose_folder() queues a call that stores question_ and done_ and posts kFolderDialogMessage to
 * the hidden window; the handler registered in the constructor then runs show(), which passes the
 * outcome of ask() to done_. A set done_ also marks the dialog as busy, and whoever answers first
 * (show(), a failed post or the destructor) empties it, so a question is answered once.
 */
#include "platform/win32/folder_dialog.h"

#include <shobjidl.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "common/os_files.h"
#include "platform/win32/last_error.h"
#include "platform/win32/wide_text.h"

namespace vyn::win32 {
namespace {

struct Releaser {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface>
using Owned = std::unique_ptr<Interface, Releaser>;

std::string hresult_text(HRESULT result) {
  // A Win32 error wrapped in an HRESULT sits in its low 16 bits: 0x80070005 yields 5, which
  // os::error_text() can put into words.
  if (HRESULT_FACILITY(result) == FACILITY_WIN32) {
    return os::error_text(static_cast<int>(HRESULT_CODE(result)));
  }
  char text[32];
  std::snprintf(text, sizeof text, "error 0x%08lx", static_cast<unsigned long>(result));
  return text;
}

// Asks the person; runs the dialog's modal loop until they answer.
Outcome<FolderAnswer> ask(const FolderQuestion& question, HWND owner) {
  IFileOpenDialog* made = nullptr;
  HRESULT result = ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IFileOpenDialog, reinterpret_cast<void**>(&made));
  if (FAILED(result)) return failure("the folder dialog cannot be made: " + hresult_text(result));
  Owned<IFileOpenDialog> dialog(made);
  // The present options are read first so that the flags below are added to them, not put in their
  // place.
  FILEOPENDIALOGOPTIONS options = 0;
  (void)dialog->GetOptions(&options);
  // Only a folder of the file system: a library or a phone has no path.
  result = dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  if (FAILED(result)) return failure(hresult_text(result));
  (void)dialog->SetTitle(wide(question.title).c_str());
  if (!question.start.empty()) {
    IShellItem* start = nullptr;
    // A start that cannot be opened leaves the dialog where Windows opens it.
    if (SUCCEEDED(::SHCreateItemFromParsingName(question.start.c_str(), nullptr, IID_IShellItem,
                                                reinterpret_cast<void**>(&start)))) {
      (void)dialog->SetFolder(start);
      start->Release();
    }
  }
  result = dialog->Show(owner);
  // Cancelling comes back as a failing HRESULT, so it must be told apart before the FAILED test
  // below.
  if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
    return FolderAnswer{FolderAnswer::Kind::kCancelled, {}};
  }
  if (FAILED(result)) return failure(hresult_text(result));
  IShellItem* chosen_item = nullptr;
  result = dialog->GetResult(&chosen_item);
  if (FAILED(result)) return failure(hresult_text(result));
  Owned<IShellItem> chosen(chosen_item);
  PWSTR path = nullptr;
  result = chosen->GetDisplayName(SIGDN_FILESYSPATH, &path);
  if (FAILED(result)) return failure("the chosen folder is not on this computer's disks");
  std::filesystem::path folder(path);
  ::CoTaskMemFree(path);
  return FolderAnswer{FolderAnswer::Kind::kChosen, std::move(folder)};
}

}  // namespace

FolderDialog::FolderDialog(MainThread& main, MessageWindow& window, std::function<HWND()> owner)
    : main_(main), window_(window), owner_(std::move(owner)) {
  window_.on(kFolderDialogMessage, [this](WPARAM, LPARAM) -> LRESULT {
    show();
    return 0;
  });
}

FolderDialog::~FolderDialog() {
  // Replaces the handler that captured `this`: a message still queued then meets a no-op, not a
  // destroyed object.
  window_.on(kFolderDialogMessage, [](WPARAM, LPARAM) -> LRESULT { return 0; });
  if (done_) std::exchange(done_, nullptr)(failure(kShuttingDown));
}

Outcome<FolderAnswer> FolderDialog::choose_folder(const FolderQuestion& question) {
  return main_.call_async<FolderAnswer>([this, question](Done done) {
    if (done_) {
      done(failure("a folder dialog is open already"));
      return;
    }
    question_ = question;
    done_ = std::move(done);
    if (!::PostMessageW(window_.hwnd(), kFolderDialogMessage, 0, 0)) {
      // With no message posted, show() would not run for this question, so the caller is answered
      // here and done_ is freed for the next one.
      std::exchange(done_, nullptr)(failure(last_error_text()));
    }
  });
}

void FolderDialog::show() {
  if (!done_) return;
  const HWND owner = owner_ ? owner_() : nullptr;
  Outcome<FolderAnswer> answer = ask(question_, owner);
  // Tested again because the modal loop dispatched other messages meanwhile. The exchange empties
  // done_ before the callback runs.
  if (done_) std::exchange(done_, nullptr)(std::move(answer));
}

}  // namespace vyn::win32
