// Platform: the operating-system services the core uses, bundled. A backend
// (gtk/ for the Linux desktop, headless/ for tests and the browser host)
// provides one at the entry point; the core sees nothing else of the OS.
#pragma once

#include "common/file_system.h"
#include "platform/app_shell.h"
#include "platform/clock.h"
#include "platform/desktop_shortcuts.h"
#include "platform/event_sink.h"
#include "platform/folder_picker.h"
#include "platform/folder_watcher.h"
#include "platform/hot_keys.h"
#include "platform/image_codec.h"
#include "platform/notifier.h"
#include "platform/program_runner.h"
#include "platform/system_clipboard.h"
#include "platform/text_recognizer.h"
#include "platform/tray.h"
#include "platform/window_shell.h"

namespace vyn {

struct Platform {
  WindowShell& windows;
  EventSink& events;
  Notifier& notifier;
  SystemClipboard& clipboard;
  HotKeys& hot_keys;
  Tray& tray;
  AppShell& shell;
  Clock& clock;
  FolderWatcher& folders;
  // Every change the core makes to its files. The computer's own unless a
  // test stands in between.
  FileSystem& files = FileSystem::real();
  // Where other programs can be started; null where they cannot (then the
  // session-end command is reported as not available).
  ProgramRunner* programs = nullptr;
  // How the global keys are bound on this desktop; where the system lets
  // vyn take them, there is nothing to set up.
  DesktopShortcuts& shortcut_setup = DesktopShortcuts::taken_by_system();
  // The system's image library, and its text recognition: none unless the
  // backend has them.
  ImageCodec& images = ImageCodec::none();
  TextRecognizer& text_recognizer = TextRecognizer::none();
  // The desktop's folder dialog; where there is none, a folder is typed in.
  FolderPicker& folder_picker = FolderPicker::none();
};

}  // namespace vyn
