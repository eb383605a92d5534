#include "host/browser_host.h"

#include <glib-unix.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "host/access_token.h"
#include "host/event_broadcaster.h"
#include "host/fixed_start_clock.h"
#include "host/host_options.h"
#include "host/http_host.h"
#include "platform/headless/headless_platform.h"
#include "platform/linux/desktop_key_bindings.h"
#include "platform/linux/inotify_folder_watcher.h"
#include "platform/linux/pixbuf_image_codec.h"
#include "platform/linux/tesseract_text_recognizer.h"

namespace vyn::host {
namespace {

// How the main loop is asked to end: by a signal, or by the core (Quit in
// the tray) from whichever thread it runs on.
class Shutdown {
 public:
  explicit Shutdown(GMainLoop* loop) : loop_(loop) {}

  // Any thread. `grace` lets the answer to the request that asked for the
  // exit (the tray's Quit) reach its client first.
  void request(int status, std::chrono::milliseconds grace) {
    status_ = status;
    g_timeout_add(static_cast<guint>(grace.count()), &Shutdown::quit, loop_);
  }
  int status() const { return status_; }

  static gboolean on_signal(gpointer self) {
    static_cast<Shutdown*>(self)->request(0, std::chrono::milliseconds(0));
    return G_SOURCE_CONTINUE;
  }

 private:
  static gboolean quit(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
  }

  GMainLoop* loop_;
  std::atomic<int> status_{0};
};

constexpr std::chrono::milliseconds kExitGrace{200};

// The desktop whose key bindings the host simulates, named by
// VYN_SIMULATED_DESKTOP (as XDG_CURRENT_DESKTOP names it: "GNOME", "sway"…;
// unset: one that lets vyn take the keys, as X11 does), so Settings shows
// what it shows there.
void simulate_desktop(HeadlessPlatform& os) {
  const char* named = std::getenv("VYN_SIMULATED_DESKTOP");
  if (named == nullptr || *named == '\0') return;
  os.simulate_desktop_shortcuts(fallback_setup(linux_desktop(named), GnomeShortcuts::kNotAdded));
}

}  // namespace

int run_browser_host(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  auto options = parse_host_options(args);
  if (!options) {
    std::cerr << "vyn: " << options.error()
              << "\nusage: vyn --serve [--port N] [--clock-start MS]\n";
    return 2;
  }
  auto token = new_access_token();
  if (!token) {
    std::cerr << "vyn: cannot make an access token: " << token.error() << '\n';
    return 1;
  }

  // A client that goes away mid-answer must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::unique_ptr<GMainLoop, decltype(&g_main_loop_unref)> loop(g_main_loop_new(nullptr, FALSE),
                                                                &g_main_loop_unref);
  Shutdown shutdown(loop.get());
  // Installed before any thread starts, so every thread leaves the signals to
  // the main loop.
  const guint interrupt = g_unix_signal_add(SIGINT, &Shutdown::on_signal, &shutdown);
  const guint terminate = g_unix_signal_add(SIGTERM, &Shutdown::on_signal, &shutdown);

  // A test can start the clock at a known instant; the machine's otherwise.
  SystemClock system_clock;
  std::optional<FixedStartClock> fixed_clock;
  if (options->clock_start_ms) fixed_clock.emplace(*options->clock_start_ms);
  Clock& clock = fixed_clock ? static_cast<Clock&>(*fixed_clock) : system_clock;
  // Images copied into the simulated clipboard are read, and their text
  // recognised, as on the desktop.
  PixbufImageCodec images;
  TesseractTextRecognizer text_recognizer;
  HeadlessPlatform os(clock, FileSystem::real(), images, text_recognizer);
  // The streams carry every event; the host keeps no record of them.
  os.set_event_log_limit(0);
  auto events = std::make_shared<EventBroadcaster>();
  os.add_event_listener([events](const std::string& name, const CompactJson& payload) {
    events->publish(name, payload);
  });
  os.on_exit_request([&shutdown](int status) { shutdown.request(status, kExitGrace); });
  // The files are real, so other programs' changes to them are heard from the
  // kernel, as on the desktop; only windows, tray, keys and clipboard are
  // simulated.
  InotifyFolderWatcher folders;
  Platform& simulated = os.platform();
  Platform platform{.windows = simulated.windows,
                    .events = simulated.events,
                    .notifier = simulated.notifier,
                    .clipboard = simulated.clipboard,
                    .hot_keys = simulated.hot_keys,
                    .tray = simulated.tray,
                    .shell = simulated.shell,
                    .clock = simulated.clock,
                    .folders = folders,
                    .files = simulated.files,
                    .shortcut_setup = simulated.shortcut_setup,
                    .images = simulated.images,
                    .text_recognizer = simulated.text_recognizer};
  simulate_desktop(os);

  auto application = Application::start(platform, std::cerr, BackgroundLoops::Run);
  if (!application) {
    g_source_remove(interrupt);
    g_source_remove(terminate);
    return application.error().exit_status;
  }

  const std::filesystem::path& data = (*application)->data_folder();
  auto host =
      HttpHost::listen((*application)->dispatcher(), os, *events, options->port, std::move(*token),
                       {}, {data / ClipboardService::kImagesFolderName, data / "notes"});
  if (!host) {
    std::cerr << "vyn: " << host.error() << '\n';
    (*application)->stop_background_loops();
    g_source_remove(interrupt);
    g_source_remove(terminate);
    return 1;
  }
  std::cout << "Vyn is serving at " << (*host)->page_address() << std::endl;

  g_main_loop_run(loop.get());

  // Order matters: the streams end while their connections still stand, no
  // new requests come in, running commands finish their writes, and only
  // then do the loops stop.
  events->close();
  (*host)->shutdown();
  (*application)->stop_background_loops();
  // The platform keeps the exit handler; nothing may call it any more.
  os.on_exit_request(nullptr);
  g_source_remove(interrupt);
  g_source_remove(terminate);
  return shutdown.status();
}

}  // namespace vyn::host
