/*
 * Builds the desktop side of the application and runs the application on top of it.
 * DesktopPlatform::create() makes the windows, then the tray and folder chooser that depend on
 * them, and gathers everything into a Platform of services. DesktopSession::start() starts the
 * application on that Platform and connects the pages' commands to its dispatcher; shut_down()
 * takes it all apart in a fixed order. For the global keys, setup() and portal_changed() both
 * follow the portal's state, and fall back to the desktop's own settings when it is unavailable.
 */
#include "platform/gtk/desktop_platform.h"

#include <cstdlib>
#include <iostream>
#include <mutex>

#include "platform/application_id.h"
#include "platform/gtk/xdg_autostart.h"
#include "platform/linux/desktop_key_bindings.h"
#include "services/clipboard_service/clipboard_service.h"

namespace vyn::gtk {
namespace {

// Website caches go to the XDG cache folder; without one, beside the data.
std::filesystem::path cache_folder(const std::filesystem::path& data_folder) {
  // A relative path is ignored as if the variable were unset. With XDG_CACHE_HOME=/tmp/c the
  // result is /tmp/c, the application id, then "webview"; with XDG_CACHE_HOME=c the choice passes
  // to HOME.
  if (const char* cache_home = std::getenv("XDG_CACHE_HOME");
      cache_home != nullptr && std::filesystem::path(cache_home).is_absolute()) {
    return std::filesystem::path(cache_home) / kApplicationId / "webview";
  }
  if (const char* home = std::getenv("HOME");
      home != nullptr && std::filesystem::path(home).is_absolute()) {
    return std::filesystem::path(home) / ".cache" / kApplicationId / "webview";
  }
  return data_folder / "webview-cache";
}

// The session bus, referenced for the caller; null without one.
GDBusConnection* session_bus() { return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr); }

// Settings may ask while the desktop's portal is still deciding; an answer
// within this long is waited for.
constexpr std::chrono::milliseconds kPortalPatience{3000};

LinuxDesktop this_desktop() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  return linux_desktop(desktop != nullptr ? desktop : "");
}

}  // namespace

// The temporary unique_ptr releases session_bus()'s reference once hot_keys_ is built, which by
// then holds its own. Without a bus the pointer is null, the deleter is not called, and the keys
// go without a portal.
DesktopPlatform::DesktopPlatform(Options options)
    : options_(std::move(options)),
      clipboard_(main_),
      hot_keys_(current_session_type(),
                std::unique_ptr<GDBusConnection, decltype(&g_object_unref)>(session_bus(),
                                                                            &g_object_unref)
                    .get(),
                [this] { portal_changed(); }) {}

std::expected<std::unique_ptr<DesktopPlatform>, std::string> DesktopPlatform::create(
    Options options) {
  // Callers that bring no assets of their own get the embedded ones.
  if (!options.assets) options.assets = [](std::string_view path) { return embedded::find(path); };
  std::unique_ptr<DesktopPlatform> desktop(new DesktopPlatform(std::move(options)));

  auto data_folder = resolve_data_folder(*desktop);
  if (!data_folder) return std::unexpected(data_folder.error());
  // localStorage (the theme preference) lives with the rest of the data.
  WebWindows::Options window_options{desktop->options_.assets, *data_folder / "webview",
                                     cache_folder(*data_folder), desktop->options_.open_externally};
  window_options.main_window = desktop->options_.main_window;
  window_options.media = {*data_folder / ClipboardService::kImagesFolderName,
                          *data_folder / "notes"};
  // Whoever comes to one of the windows may be about to look at the history.
  window_options.on_focus = [clipboard = &desktop->clipboard_] { clipboard->check_now(); };
  // The focus callback keeps a bare pointer to clipboard_, a member of the heap-allocated
  // platform, so its address holds when the unique_ptr is moved to the caller.
  auto windows = WebWindows::create(desktop->main_, std::move(window_options));
  if (!windows) return std::unexpected(windows.error());
  desktop->windows_ = std::move(*windows);
  // Without a way to stay on top the program still runs; the person is only told what to expect.
  // The text goes to options_.warnings, or to std::cerr if that is null.
  if (desktop->windows_->stacking() == WindowStacking::kNone) {
    std::ostream& out =
        desktop->options_.warnings != nullptr ? *desktop->options_.warnings : std::cerr;
    out << "[vyn Window Warning] This desktop keeps no window of vyn's above the others (Wayland "
           "without layer-shell): the mini timer may be covered and is placed where the desktop "
           "puts it; the tray icon's countdown shows the time left\n"
        << std::flush;
  }
  desktop->tray_ = std::make_unique<StatusNotifierTray>(desktop->main_, desktop->windows_->icon());
  // The chooser looks the main window up when it needs it, through a bare pointer to the windows,
  // so it must be gone before they are.
  desktop->folder_chooser_ = std::make_unique<FolderChooser>(
      desktop->main_,
      [windows = desktop->windows_.get()] { return windows->gtk_window(window_label::kMain); });
  // Built last because it dereferences windows_, tray_ and folder_chooser_, which must exist by
  // now. The platform object itself serves as both shell and shortcut_setup.
  desktop->platform_ = std::make_unique<Platform>(Platform{
      .windows = *desktop->windows_,
      .events = *desktop->windows_,
      .notifier = desktop->notifier_,
      .clipboard = desktop->clipboard_,
      .hot_keys = desktop->hot_keys_,
      .tray = *desktop->tray_,
      .shell = *desktop,
      .clock = desktop->options_.clock != nullptr ? *desktop->options_.clock : desktop->clock_,
      .folders = desktop->folders_,
      .programs = &desktop->programs_,
      .shortcut_setup = *desktop,
      .images = desktop->images_,
      .text_recognizer = desktop->text_recognizer_,
      .folder_picker = *desktop->folder_chooser_});
  return desktop;
}

DesktopPlatform::~DesktopPlatform() {
  // The event-loop queue closes first, then the parts go in the reverse of their building order,
  // with the windows last because the others were built from them. After a create() that failed
  // part-way some of these are still null, which reset() accepts.
  main_.close();
  folder_chooser_.reset();
  tray_.reset();
  windows_.reset();
}

std::optional<std::filesystem::path> DesktopPlatform::application_data_folder() {
  return xdg_application_data_folder();
}

bool DesktopPlatform::request_exit(int status) {
  // Without an exit handler the request is refused. Otherwise the handler runs later on the event
  // loop, and the result says whether the call could be queued, not that the exit has happened.
  if (!options_.on_exit) return false;
  return main_.post([this, status] { options_.on_exit(status); });
}

Outcome<LoginStart> DesktopPlatform::login_start() {
  auto entry = autostart_entry_path();
  if (!entry) return failure("no configuration folder (neither XDG_CONFIG_HOME nor HOME is set)");
  return read_autostart(*entry);
}

Status DesktopPlatform::set_login_start(LoginStart start) {
  auto entry = autostart_entry_path();
  if (!entry) return failure("no configuration folder (neither XDG_CONFIG_HOME nor HOME is set)");
  // The running program, so the entry starts this very copy.
  std::error_code error;
  // If the link cannot be read, the entry names plain "vyn --hidden" instead of a full path.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  // Two windows changing the setting at once write one after the other.
  static std::mutex writing;
  // The mutex is static, so it is shared by all callers in this process; it covers the write, not
  // the path lookups above.
  std::lock_guard lock(writing);
  return write_autostart(*entry, start,
                         error ? std::string("vyn --hidden") : autostart_command(program));
}

// --- The global keys -------------------------------------------------------------

ShortcutSetup DesktopPlatform::fallback() {
  const LinuxDesktop desktop = this_desktop();
  GnomeShortcuts gnome = GnomeShortcuts::kUnavailable;
  // A failed look-up of the added shortcuts counts as not added. So does any desktop other than
  // GNOME where the settings are available: fallback_setup() gets the desktop as well and can tell
  // the cases apart.
  if (GnomeCustomShortcuts::available()) {
    gnome = desktop == LinuxDesktop::kGnome && gnome_shortcuts_.added().value_or(false)
                ? GnomeShortcuts::kAdded
                : GnomeShortcuts::kNotAdded;
  }
  return fallback_setup(desktop, gnome);
}

// Blocks the calling thread for up to 3 seconds while the portal is undecided. The portal's
// changes arrive on the event-loop thread, so a wait made there would hold up the very answer it
// waits for. An X11 session needs no set-up and gets a default ShortcutSetup.
Outcome<ShortcutSetup> DesktopPlatform::setup() {
  if (hot_keys_.session() == SessionType::kX11) return ShortcutSetup{};
  switch (hot_keys_.portal_state(kPortalPatience)) {
    case DesktopHotKeys::PortalState::kBound:
    case DesktopHotKeys::PortalState::kWaiting:
      // The state is read again without waiting, so a portal that bound the keys just after the
      // wait ran out is already reported as set up. One still undecided gives the portal binding
      // with set_up false.
      return ShortcutSetup{
          .desktop = desktop_name(this_desktop()),
          .binding = KeyBinding::kDesktopPortal,
          .set_up = hot_keys_.portal_state() == DesktopHotKeys::PortalState::kBound};
    case DesktopHotKeys::PortalState::kUnavailable:
      break;
  }
  // Reached only when the portal is unavailable. The desktop's settings are read on the event-loop
  // thread, as they are in portal_changed().
  return main_.call<ShortcutSetup>([this]() -> Outcome<ShortcutSetup> { return fallback(); });
}

Status DesktopPlatform::add_to_desktop() {
  auto current = setup();
  if (!current) return std::unexpected(current.error());
  // Only a desktop whose own settings hold the keys can be changed from here; with the portal or
  // on X11 this is a failure, not a silent success.
  if (current->binding != KeyBinding::kDesktopSettings) {
    return failure("there is nothing to set up on this desktop");
  }
  return main_.call<void>([this]() -> Status { return gnome_shortcuts_.add(); });
}

Status DesktopPlatform::remove_from_desktop() {
  auto current = setup();
  if (!current) return std::unexpected(current.error());
  if (current->binding != KeyBinding::kDesktopSettings) {
    return failure("there is nothing to set up on this desktop");
  }
  return main_.call<void>([this]() -> Status { return gnome_shortcuts_.remove(); });
}

// Until this call portal_changed() prints nothing, so a state reached earlier would go unreported;
// hence the direct call. It also covers a Wayland session without a bus, which is kUnavailable
// from the start and never sees a change.
void DesktopPlatform::announce_keys() {
  announce_ = true;
  portal_changed();
}

void DesktopPlatform::portal_changed() {
  // announced_ is set at the first settled state, so the outcome is reported at most once however
  // often the state changes.
  if (!announce_ || announced_ || hot_keys_.session() == SessionType::kX11) return;
  std::ostream& out = options_.warnings != nullptr ? *options_.warnings : std::cerr;
  const LinuxDesktop desktop = this_desktop();
  switch (hot_keys_.portal_state()) {
    case DesktopHotKeys::PortalState::kWaiting:
      return;  // the desktop may be asking the person
    case DesktopHotKeys::PortalState::kBound: {
      announced_ = true;
      // portal() is not null here, as kBound can only have come from the portal's client.
      const std::vector<std::string> missing = hot_keys_.portal()->without_keys();
      if (missing.empty()) return;
      std::string names;
      // Joins the names with commas: "A" and "B" become "A, B".
      for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
      const std::string name = desktop_name(desktop);
      out << "[vyn GlobalShortcut Warning] " << (name.empty() ? "The desktop" : name)
          << " bound no key to: " << names
          << " (another program may hold the keys); choose keys in its keyboard shortcut "
             "settings\n"
          << std::flush;
      return;
    }
    case DesktopHotKeys::PortalState::kUnavailable: {
      announced_ = true;
      // Having no advice to give still counts as announced.
      const std::string advice = shortcut_advice(fallback());
      if (!advice.empty()) out << "[vyn GlobalShortcut Warning] " << advice << '\n' << std::flush;
      return;
    }
  }
}

// --- DesktopSession ------------------------------------------------------------

std::expected<std::unique_ptr<DesktopSession>, std::string> DesktopSession::create(
    DesktopPlatform::Options options, std::ostream& errors) {
  auto platform = DesktopPlatform::create(std::move(options));
  if (!platform) return std::unexpected(platform.error());
  return std::unique_ptr<DesktopSession>(new DesktopSession(std::move(*platform), errors));
}

DesktopSession::~DesktopSession() { shut_down(); }

std::expected<void, StartupFailure> DesktopSession::start(BackgroundLoops loops) {
  auto started = Application::start(platform_->platform(), errors_, loops);
  if (!started) return std::unexpected(started.error());
  application_ = std::move(*started);
  platform_->announce_keys();
  const Dispatcher* dispatcher = &application_->dispatcher();
  // The runner keeps a bare pointer to the application's dispatcher, so shut_down() must stop the
  // commands before it destroys the application.
  platform_->windows().set_command_runner([dispatcher](std::string_view name, const Json& args) {
    return dispatcher->dispatch(name, args);
  });
  return {};
}

void DesktopSession::shut_down() {
  // The first run ends by resetting platform_, so a later call, such as the destructor's after an
  // explicit shut_down(), does nothing.
  if (!platform_) return;
  // First release every thread that waits on the event loop, then join them.
  platform_->main_thread().close();
  platform_->windows().stop_commands();
  // start() may have failed or never been called, which leaves no application to stop.
  if (application_) application_->stop_background_loops();
  platform_->clipboard().store_for_exit();
  // The application was started on services that platform_ owns, so it has to be destroyed before
  // them.
  application_.reset();
  platform_.reset();
}

}  // namespace vyn::gtk
