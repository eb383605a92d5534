// FolderDialog: the Windows folder dialog, IFileOpenDialog choosing a folder
// of the file system, modal to the main window.
//
// Threading: built, used and destroyed on the thread that runs the message
// loop (COM initialised there as a single-threaded apartment), except
// choose_folder(), which is called from another thread (a command's worker)
// and waits. The dialog's modal loop runs from a message of the hidden
// window, not from inside a queued call: the queue runs one call at a time,
// so a call that ran the dialog would hold every later one (the windows'
// events among them) until the dialog closed.
#pragma once

#include <windows.h>

#include <functional>

#include "platform/folder_picker.h"
#include "platform/win32/main_thread.h"
#include "platform/win32/message_window.h"

namespace vyn::win32 {

// The hidden window's message that shows the dialog asked for.
inline constexpr UINT kFolderDialogMessage = WM_APP + 3;

class FolderDialog final : public FolderPicker {
 public:
  // `owner` answers, on the loop thread, the window the dialog belongs to
  // (null: none). `window` and `main` must outlive this.
  FolderDialog(MainThread& main, MessageWindow& window, std::function<HWND()> owner);
  ~FolderDialog() override;
  FolderDialog(const FolderDialog&) = delete;
  FolderDialog& operator=(const FolderDialog&) = delete;

  // Fails while a dialog of this object is open, when the program is
  // shutting down, and with the system's text when the dialog cannot be made.
  Outcome<FolderAnswer> choose_folder(const FolderQuestion& question) override;

 private:
  using Done = std::function<void(Outcome<FolderAnswer>)>;
  // Shows the dialog asked for last and answers it (its modal loop runs here).
  void show();

  MainThread& main_;
  MessageWindow& window_;
  const std::function<HWND()> owner_;
  // Loop thread only: the question waiting to be shown, and whom its answer
  // goes to; set from the queued call until the dialog has answered.
  FolderQuestion question_;
  Done done_;
};

}  // namespace vyn::win32
