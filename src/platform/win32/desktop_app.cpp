#include "platform/win32/desktop_app.h"

#include <objbase.h>

#include <iostream>
#include <memory>
#include <optional>

#include "app/startup.h"
#include "common/files.h"
#include "embedded/assets.h"
#include "platform/clock.h"
#include "platform/shared/worker_pool.h"
#include "platform/win32/directory_changes_watcher.h"
#include "platform/win32/folder_dialog.h"
#include "platform/win32/imaging/wic_image_codec.h"
#include "platform/win32/main_thread.h"
#include "platform/win32/message_window.h"
#include "platform/win32/named_pipe_command_channel.h"
#include "platform/win32/notify_icon_tray.h"
#include "platform/win32/single_instance.h"
#include "platform/win32/top_level_windows.h"
#include "platform/win32/warning_log.h"
#include "platform/win32/webview2/interface_views.h"
#include "platform/win32/win32_clipboard.h"
#include "platform/win32/win32_hot_keys.h"
#include "platform/win32/win32_program_runner.h"
#include "platform/win32/windows_app_shell.h"
#include "services/clipboard_service/clipboard_service.h"

namespace vyn::win32 {
namespace {

// Commands from the four windows run on a few threads of their own.
constexpr int kCommandThreads = 4;
// The icon resource (see vyn.rc).
constexpr int kIconResource = 1;

// The views as the windows' contents.
class ViewsInWindows final : public WindowContents {
 public:
  // Keeps only a reference: the views must outlive this adapter and the windows that call it.
  explicit ViewsInWindows(webview2::InterfaceViews& views) : views_(views) {}
  void attach(std::string_view label, HWND window, bool transparent) override {
    views_.attach(label, window, transparent);
  }
  void detach(std::string_view label) override { views_.detach(label); }
  void fit(std::string_view label) override { views_.fit(label); }
  void moved(std::string_view label) override { views_.parent_moved(label); }
  void state_changed(std::string_view label, bool maximized) override {
    views_.window_state_changed(label, maximized);
  }
  void visibility_changed(std::string_view label, bool visible) override {
    views_.set_visible(label, visible);
  }
  void focus(std::string_view label) override { views_.focus(label); }

 private:
  webview2::InterfaceViews& views_;
};

std::wstring running_program() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return L"vyn.exe";
    // When the buffer is too small the call returns the buffer's size, so only a smaller length
    // means the whole path fitted. A path of 300 characters fills the first 260, the buffer grows
    // to 520, and the second try returns 300.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

HICON application_icon() {
  // LR_SHARED leaves the icon in the system's hands, so no caller may destroy it. Zero sizes with
  // LR_DEFAULTSIZE ask for the system's standard icon size.
  auto icon =
      static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource),
                                      IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  return icon != nullptr ? icon : ::LoadIconW(nullptr, IDI_APPLICATION);
}

// Does nothing when there is no main window. The result of each step is dropped, so a failure to
// show the window does not keep the later steps from being tried.
void bring_forward(WindowShell& windows) {
  if (!windows.exists(window_label::kMain)) return;
  (void)windows.show(window_label::kMain);
  (void)windows.unminimize(window_label::kMain);
  (void)windows.focus(window_label::kMain);
}

// The program's stay on the message loop, from the hidden window to the
// orderly shutdown.
int run_on_loop(const std::filesystem::path& data_folder, MainWindowAtStart main_window,
                std::ostream& warnings, const std::wstring& instance) {
  auto message_window = MessageWindow::create(instance);
  if (!message_window) {
    warnings << "vyn: the window shell could not start: " << message_window.error() << '\n';
    return 1;
  }
  MessageWindow& hidden = **message_window;
  MainThread main(hidden);
  shared::WorkerPool workers(kCommandThreads);
  const HICON icon = application_icon();
  std::unique_ptr<TopLevelWindows> windows;

  webview2::InterfaceViews::Options view_options;
  view_options.assets = [](std::string_view path) { return embedded::find(path); };
  view_options.user_data_folder = data_folder / "webview";
  view_options.media = {data_folder / ClipboardService::kImagesFolderName, data_folder / "notes"};
  view_options.post_to_main = [&main](webview2::InterfaceViews::Task task) {
    return main.post(std::move(task));
  };
  view_options.run_in_background = [&workers](webview2::InterfaceViews::Task task) {
    return workers.submit(std::move(task));
  };
  view_options.window_operation = [&windows](std::string_view label,
                                             shared::WindowOperation operation) -> Outcome<Json> {
    if (!windows) return failure("the windows are not there yet");
    return windows->operate(label, operation);
  };
  view_options.report = [&warnings](std::string_view line) { warnings << line << '\n'; };
  view_options.fatal = [&warnings](const webview2::StartFailure& failure) {
    webview2::report_start_failure(
        failure, [&warnings](std::string_view line) { warnings << line << '\n'; });
    ::PostQuitMessage(1);
  };
  auto views = webview2::InterfaceViews::create(std::move(view_options));
  if (!views) {
    return webview2::report_start_failure(
        views.error(), [&warnings](std::string_view line) { warnings << line << '\n'; });
  }
  ViewsInWindows contents(**views);

  TopLevelWindows::Options window_options;
  window_options.icon = icon;
  window_options.contents = &contents;
  window_options.main_window = main_window;
  auto made = TopLevelWindows::create(main, std::move(window_options));
  if (!made) {
    warnings << "vyn: the window shell could not start: " << made.error() << '\n';
    return 1;
  }
  windows = std::move(*made);

  NotifyIconTray tray(hidden, main, icon);
  Win32HotKeys hot_keys(hidden, main);
  Win32Clipboard clipboard(hidden);
  SystemClock clock;
  DirectoryChangesWatcher folders;
  Win32ProgramRunner programs;
  WindowsAppShell shell(
      [&main](int status) { return main.post([status] { ::PostQuitMessage(status); }); },
      running_program());
  // No text recognition on Windows: images are kept without their text.
  WicImageCodec images;
  FolderDialog folder_dialog(main, hidden, [&windows]() -> HWND {
    return windows ? windows->window(window_label::kMain) : nullptr;
  });
  Platform platform{.windows = *windows,
                    .events = **views,
                    .notifier = tray,
                    .clipboard = clipboard,
                    .hot_keys = hot_keys,
                    .tray = tray,
                    .shell = shell,
                    .clock = clock,
                    .folders = folders,
                    .programs = &programs,
                    .images = images,
                    .folder_picker = folder_dialog};

  // A second copy knocks: the main window comes forward.
  hidden.on(knock_message(), [&windows](WPARAM, LPARAM) -> LRESULT {
    if (windows) bring_forward(*windows);
    return 0;
  });

  // The core starts once the loop turns, as the windows expect.
  std::unique_ptr<Application> application;
  // Where `vyn <verb>` reaches this copy; none when the pipe could not be made.
  std::unique_ptr<NamedPipeCommandServer> command_server;
  main.post([&] {
    auto started = Application::start(platform, warnings);
    if (!started) {
      ::PostQuitMessage(started.error().exit_status);
      return;
    }
    application = std::move(*started);
    const Dispatcher* dispatcher = &application->dispatcher();
    (*views)->set_command_runner([dispatcher](std::string_view name, const Json& args) {
      return dispatcher->dispatch(name, args);
    });
    // Opened once the core runs, so a command line that waits for the pipe
    // finds the commands ready.
    auto server = NamedPipeCommandServer::open(
        command_pipe_name(data_folder), [dispatcher](std::string_view name, const Json& args) {
          return dispatcher->dispatch(name, args);
        });
    if (server) {
      command_server = std::move(*server);
    } else {
      warnings << "[vyn Command Line Warning] `vyn <verb>` cannot reach this copy: "
               << server.error() << '\n';
    }
  });

  MSG message{};
  int status = 0;
  for (;;) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      status = static_cast<int>(message.wParam);
      break;
    }
    if (got == -1) {
      status = 1;
      break;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }

  // First release every thread that waits on the loop, then join them.
  main.close();
  command_server.reset();
  workers.stop();
  if (application) application->stop_background_loops();
  application.reset();
  windows.reset();
  views->reset();
  return status;
}

}  // namespace

int run_desktop(MainWindowAtStart main_window) {
  // Logical sizes on every monitor, crisp text at every scale.
  ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const bool console = attach_parent_console();

  WindowsAppShell folder_shell(nullptr, L"");
  auto data_folder = resolve_data_folder(folder_shell);
  if (!data_folder) {
    std::cerr << "vyn: " << data_folder.error() << '\n' << std::flush;
    return 1;
  }
  // Made the way start-up makes it, since this is the first to make it; a
  // failure is start-up's to report.
  (void)create_folders(FileSystem::real(), *data_folder);
  // Every warning line, from the core and from the backend, goes to the
  // console (when started from one) and to the log.
  WarningLog log(*data_folder / "vyn.log", console ? stderr : nullptr);
  std::streambuf* standard_error = std::cerr.rdbuf(&log);
  std::ostream& warnings = std::cerr;

  int status = 0;
  auto instance = SingleInstance::claim(*data_folder);
  if (!instance) {
    warnings << "vyn: " << instance.error() << '\n';
    status = 1;
  } else if (*instance == nullptr) {
    // Another copy runs on this folder. A start at sign-in leaves it alone.
    if (main_window == MainWindowAtStart::Shown) (void)knock_on_first_copy(*data_folder);
  } else {
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    status = run_on_loop(*data_folder, main_window, warnings, (*instance)->name());
    ::CoUninitialize();
  }
  std::cerr.flush();
  std::cerr.rdbuf(standard_error);
  return status;
}

}  // namespace vyn::win32
