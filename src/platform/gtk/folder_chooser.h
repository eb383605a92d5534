// FolderChooser: the Linux desktop's folder dialog, a GtkFileChooserNative
// choosing a folder. GTK shows the desktop portal's dialog where it uses the
// portal (in a sandbox, or with GTK_USE_PORTAL=1) and its own dialog
// elsewhere; either is modal to the main window.
//
// Threading: built, used and destroyed on the GTK event-loop thread, except
// choose_folder(), which is called from another thread (a command's worker)
// and waits while the loop runs on: the dialog is shown from a queued call
// and answers from its response signal, never from a nested loop.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/folder_picker.h"
#include "platform/gtk/main_thread.h"

namespace vyn::gtk {

class FolderChooser final : public FolderPicker {
 public:
  // `parent` answers, on the event-loop thread, the window the dialog
  // belongs to (null: none).
  FolderChooser(MainThread& main, std::function<GtkWindow*()> parent);
  ~FolderChooser() override;
  FolderChooser(const FolderChooser&) = delete;
  FolderChooser& operator=(const FolderChooser&) = delete;

  // Fails while another dialog of this chooser is open, and when the
  // program is shutting down (the dialog then goes away with it).
  Outcome<FolderAnswer> choose_folder(const FolderQuestion& question) override;

  // The dialog shown now, or null (event-loop thread; for tests).
  GtkFileChooserNative* dialog() const { return dialog_; }

 private:
  using Done = std::function<void(Outcome<FolderAnswer>)>;
  void show(const FolderQuestion& question, Done done);
  static void responded(GtkNativeDialog* dialog, gint response, gpointer self);

  MainThread& main_;
  const std::function<GtkWindow*()> parent_;
  // Event-loop thread only: the open dialog and whom its answer goes to.
  GtkFileChooserNative* dialog_ = nullptr;
  Done done_;
};

}  // namespace vyn::gtk
