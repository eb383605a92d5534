// DesktopPlatform: every operating-system service of the core on a Linux
// desktop, bundled: the four web windows with the bridge, the tray, the
// global keys, notifications, the system clipboard, images and the text in
// them, the data folder and the exit request. DesktopSession adds the core
// itself (start-up, commands, background loops) and the orderly shutdown.
//
// Threading: built, used and destroyed on the GTK event-loop thread; the
// services it hands to the core may be called from any thread.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <ostream>

#include "app/startup.h"
#include "platform/gtk/desktop_clipboard.h"
#include "platform/gtk/desktop_hot_keys.h"
#include "platform/gtk/desktop_notifier.h"
#include "platform/gtk/folder_chooser.h"
#include "platform/gtk/gnome_custom_shortcuts.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/status_notifier_tray.h"
#include "platform/gtk/web_windows.h"
#include "platform/linux/glib_program_runner.h"
#include "platform/linux/inotify_folder_watcher.h"
#include "platform/linux/pixbuf_image_codec.h"
#include "platform/linux/tesseract_text_recognizer.h"
#include "platform/platform.h"

namespace vyn::gtk {

class DesktopPlatform final : public AppShell, public DesktopShortcuts {
 public:
  struct Options {
    AssetSource assets;  // empty: the documents embedded in the program
    WebWindows::UriOpener open_externally;
    // Called on the event-loop thread when the core asks to exit.
    std::function<void(int status)> on_exit;
    MainWindowAtStart main_window = MainWindowAtStart::Shown;
    // The core's clock; null: the system's (tests pass one they move).
    Clock* clock = nullptr;
    // Where the warning lines go (what a person must do for the keys);
    // null: standard error.
    std::ostream* warnings = nullptr;
  };

  static std::expected<std::unique_ptr<DesktopPlatform>, std::string> create(Options options);
  ~DesktopPlatform() override;

  Platform& platform() { return *platform_; }
  MainThread& main_thread() { return main_; }
  WebWindows& windows() { return *windows_; }
  StatusNotifierTray& tray() { return *tray_; }
  DesktopHotKeys& hot_keys() { return hot_keys_; }
  DesktopClipboard& clipboard() { return clipboard_; }
  FolderChooser& folder_chooser() { return *folder_chooser_; }

  // --- AppShell ------------------------------------------------------------
  std::optional<std::filesystem::path> application_data_folder() override;
  bool request_exit(int status) override;
  // The XDG autostart entry (see xdg_autostart.h).
  Outcome<LoginStart> login_start() override;
  Status set_login_start(LoginStart start) override;

  // --- DesktopShortcuts (any thread) ------------------------------------------
  Outcome<ShortcutSetup> setup() override;
  Status add_to_desktop() override;
  Status remove_from_desktop() override;

  // Says once, on the warnings stream, what is left to do for the global
  // keys, as soon as it is known (the desktop's portal may answer later).
  // Call once the core registered its keys.
  void announce_keys();

 private:
  explicit DesktopPlatform(Options options);
  // The set-up where no portal binds the keys (event-loop thread).
  ShortcutSetup fallback();
  void portal_changed();

  Options options_;
  MainThread main_;
  DesktopClipboard clipboard_;
  DesktopNotifier notifier_;
  DesktopHotKeys hot_keys_;
  GnomeCustomShortcuts gnome_shortcuts_;
  bool announce_ = false;   // event-loop thread: announce_keys() was called
  bool announced_ = false;  // event-loop thread: the keys' line was written (or not needed)
  SystemClock clock_;
  InotifyFolderWatcher folders_;
  GlibProgramRunner programs_;
  PixbufImageCodec images_;
  TesseractTextRecognizer text_recognizer_;
  std::unique_ptr<WebWindows> windows_;
  std::unique_ptr<StatusNotifierTray> tray_;
  std::unique_ptr<FolderChooser> folder_chooser_;  // its dialogs belong to the main window
  std::unique_ptr<Platform> platform_;
};

// The platform with the core running on it.
class DesktopSession {
 public:
  // Builds the platform and the windows. The core starts with start().
  static std::expected<std::unique_ptr<DesktopSession>, std::string> create(
      DesktopPlatform::Options options, std::ostream& errors);
  ~DesktopSession();

  // Runs the core's start-up; call once the event loop runs. A fatal failure
  // has been written to `errors` already.
  std::expected<void, StartupFailure> start(BackgroundLoops loops = BackgroundLoops::Run);

  // Stops commands and background loops, releases every thread waiting on
  // the event loop. Idempotent; the destructor calls it.
  void shut_down();

  DesktopPlatform& desktop() { return *platform_; }
  Application* application() { return application_.get(); }

 private:
  DesktopSession(std::unique_ptr<DesktopPlatform> platform, std::ostream& errors)
      : platform_(std::move(platform)), errors_(errors) {}

  std::unique_ptr<DesktopPlatform> platform_;
  std::ostream& errors_;
  std::unique_ptr<Application> application_;
};

}  // namespace vyn::gtk
