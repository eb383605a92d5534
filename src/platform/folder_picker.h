// FolderPicker: the desktop's own dialog for choosing a folder, so a person
// points at a folder instead of typing its path.
//
// Threading: choose_folder() may be called from any thread except the
// desktop's event-loop thread (a command's worker, typically); it shows the
// dialog on the event-loop thread and waits there for the person's answer
// without blocking that loop.
#pragma once

#include <filesystem>
#include <string>

#include "platform/status.h"

namespace vyn {

struct FolderQuestion {
  std::string title;  // the dialog's title
  // Where the dialog opens; empty or missing: where the desktop opens it.
  std::filesystem::path start;

  bool operator==(const FolderQuestion&) const = default;
};

struct FolderAnswer {
  enum class Kind {
    kChosen,
    kCancelled,
    // This system shows no folder dialog (tests, the browser host): ask for
    // the path in words instead.
    kNoDialog,
  };
  Kind kind = Kind::kNoDialog;
  std::filesystem::path folder;  // kChosen only: a full path

  bool operator==(const FolderAnswer&) const = default;
};

class FolderPicker {
 public:
  virtual ~FolderPicker() = default;
  // Shows the dialog, modal to the main window, and waits until the person
  // answers. Fails with a text when the dialog cannot be shown (one is open
  // already, the program is shutting down, the system refused).
  virtual Outcome<FolderAnswer> choose_folder(const FolderQuestion& question) = 0;

  // A system without a folder dialog: every question answers kNoDialog.
  static FolderPicker& none();
};

}  // namespace vyn
