#include "support/compositor_session.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "support/wait_until.h"

namespace vyn::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The unprivileged user sway runs as when the tests run as root.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// A bus that activates nothing (a service started on demand would outlive
// the test) and lets every user of the machine in: the compositor may run
// as another user than the test.
constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <allow_anonymous/>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

std::string read_file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

struct Launch {
  std::vector<std::string> argv;
  std::vector<std::string> environment;
  std::optional<uid_t> user;  // run as this user (and its group)
  int output = -1;            // stdout and stderr go here
  int keep_open = -1;         // a descriptor the program inherits
};

// Starts a program in a process group of its own, ended with the test
// program (the parent-death signal is set after any change of user, which
// would clear it).
pid_t launch(const Launch& what) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setpgid(0, 0);
  if (what.output >= 0) {
    dup2(what.output, STDOUT_FILENO);
    dup2(what.output, STDERR_FILENO);
  }
  const int null = open("/dev/null", O_RDONLY);
  if (null >= 0) dup2(null, STDIN_FILENO);
  if (what.keep_open >= 0) fcntl(what.keep_open, F_SETFD, 0);
  if (what.user) {
    if (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 || setuid(*what.user) != 0) _exit(126);
  }
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  std::vector<char*> args;
  for (const auto& arg : what.argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const auto& variable : what.environment) env.push_back(const_cast<char*>(variable.c_str()));
  env.push_back(nullptr);
  execvpe(args[0], args.data(), env.data());
  _exit(127);
}

// Ends a process group (or one process) and reaps the leader, waiting at
// most `limit` before it is killed.
void end_process(pid_t pid, bool whole_group, std::chrono::milliseconds limit = 5000ms) {
  if (pid <= 0) return;
  kill(whole_group ? -pid : pid, SIGTERM);
  const bool reaped = vyn::testing::wait_until(
      [pid] {
        const pid_t done = waitpid(pid, nullptr, WNOHANG);
        return done == pid || (done < 0 && errno == ECHILD);
      },
      limit, 20ms);
  if (reaped) {
    if (whole_group) kill(-pid, SIGKILL);  // whatever it started and left behind
    return;
  }
  kill(whole_group ? -pid : pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Reads one line from `fd` within the deadline.
std::optional<std::string> read_line(int fd, Clock::time_point deadline) {
  std::string line;
  while (Clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (poll(&ready, 1, static_cast<int>(std::max<int64_t>(left.count(), 1))) <= 0) continue;
    char c;
    const ssize_t got = read(fd, &c, 1);
    if (got <= 0) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
  return std::nullopt;
}

// Turns `ready` every 50 ms until it holds or the deadline passed: the steps
// of a launch share one deadline.
bool wait_until(Clock::time_point deadline, const std::function<bool()>& ready) {
  return vyn::testing::wait_until(
      ready, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()), 50ms);
}

// The XWayland process started for the runtime folder: the one whose
// environment names it (a compositor may start it through a double fork,
// so it is not always a child).
std::optional<std::pair<pid_t, std::string>> find_xwayland(const std::filesystem::path& folder) {
  const std::string wanted = "XDG_RUNTIME_DIR=" + folder.string();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string command = read_file_text(entry.path() / "comm");
    if (command != "Xwayland\n") continue;
    const std::string environment = read_file_text(entry.path() / "environ");
    bool ours = false;
    for (size_t at = 0; at < environment.size();) {
      const size_t end = environment.find('\0', at);
      if (environment.compare(at, (end == std::string::npos ? environment.size() : end) - at,
                              wanted) == 0) {
        ours = true;
      }
      if (end == std::string::npos) break;
      at = end + 1;
    }
    if (!ours) continue;
    const std::string arguments = read_file_text(entry.path() / "cmdline");
    for (size_t at = 0; at < arguments.size();) {
      const size_t end = arguments.find('\0', at);
      std::string argument = arguments.substr(at, end - at);
      if (argument.size() > 1 && argument[0] == ':') return std::pair(std::stoi(name), argument);
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  return std::nullopt;
}

bool wayland_answers(const std::filesystem::path& socket) {
  wl_display* display = wl_display_connect(socket.c_str());
  if (display == nullptr) return false;
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_display_disconnect(display);
  return answered;
}

bool x11_answers(const std::string& display_name) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

// The program a D-Bus service file starts ("Exec=" of
// /usr/share/dbus-1/services/NAME.service): where Debian put it.
std::optional<std::string> service_program(const std::string& name) {
  std::istringstream file(read_file_text("/usr/share/dbus-1/services/" + name + ".service"));
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with("Exec=")) return line.substr(5, line.find(' ') - 5);
  }
  return std::nullopt;
}

bool name_has_owner(const std::string& address, const char* name) {
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (bus == nullptr) return false;
  GVariant* answer = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
      nullptr);
  gboolean owned = FALSE;
  if (answer != nullptr) {
    g_variant_get(answer, "(b)", &owned);
    g_variant_unref(answer);
  }
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return owned;
}

std::string path_variable() {
  const char* path = std::getenv("PATH");
  return std::string("PATH=") + (path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
}

}  // namespace

std::optional<Compositor> compositor_named(std::string_view name) {
  if (name == "sway") return Compositor::Sway;
  if (name == "mutter") return Compositor::Mutter;
  if (name == "kwin") return Compositor::KWin;
  return std::nullopt;
}

const char* compositor_name(Compositor compositor) {
  switch (compositor) {
    case Compositor::Sway:
      return "sway";
    case Compositor::Mutter:
      return "mutter";
    case Compositor::KWin:
      return "kwin";
  }
  return "";
}

const char* compositor_program(Compositor compositor) {
  switch (compositor) {
    case Compositor::Sway:
      return "sway";
    case Compositor::Mutter:
      return "mutter";
    case Compositor::KWin:
      return "kwin_wayland";
  }
  return "";
}

const char* CompositorSession::current_desktop() const {
  switch (compositor_) {
    case Compositor::Sway:
      return "sway";
    case Compositor::Mutter:
      return "GNOME";
    case Compositor::KWin:
      return "KDE";
  }
  return "";
}

std::expected<std::unique_ptr<CompositorSession>, std::string> CompositorSession::start(
    Compositor compositor, std::chrono::seconds limit) {
  std::unique_ptr<CompositorSession> session(new CompositorSession(compositor));
  if (auto launched = session->launch(Clock::now() + limit); !launched) {
    std::string reason = launched.error();
    const std::string output = session->log();
    session->stop();
    return std::unexpected(reason + "\n--- " + compositor_name(compositor) + " said:\n" +
                           output.substr(output.size() > 4000 ? output.size() - 4000 : 0));
  }
  for (const std::string& variable : session->environment()) {
    const size_t equals = variable.find('=');
    setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
  }
  return session;
}

std::vector<std::string> CompositorSession::environment() const {
  std::vector<std::string> variables = {
      "XDG_RUNTIME_DIR=" + runtime_folder_.string(),
      "WAYLAND_DISPLAY=" + wayland_display_,
      "DISPLAY=" + x11_display_,
      "DBUS_SESSION_BUS_ADDRESS=" + bus_address_,
      std::string("XDG_CURRENT_DESKTOP=") + current_desktop(),
      "XDG_SESSION_TYPE=wayland",
  };
  if (!xauthority_.empty()) variables.push_back("XAUTHORITY=" + xauthority_);
  if (compositor_ == Compositor::KWin) {
    variables.push_back("KDE_FULL_SESSION=true");
    variables.push_back("KDE_SESSION_VERSION=5");
  }
  return variables;
}

std::string CompositorSession::log() const {
  if (runtime_folder_.empty()) return {};
  return read_file_text(runtime_folder_ / "compositor.log");
}

std::expected<void, std::string> CompositorSession::launch(Clock::time_point deadline) {
  const char* program = compositor_program(compositor_);
  gchar* found = g_find_program_in_path(program);
  if (found == nullptr) return std::unexpected(std::string(program) + " is not installed");
  const std::string program_path = found;
  g_free(found);
  const bool as_nobody = compositor_ == Compositor::Sway && geteuid() == 0;

  char folder_template[] = "/tmp/vyn-compositor-XXXXXX";
  if (mkdtemp(folder_template) == nullptr) return std::unexpected("no runtime folder");
  runtime_folder_ = folder_template;
  chmod(runtime_folder_.c_str(), 0700);
  if (as_nobody && chown(runtime_folder_.c_str(), kNobody, kNoGroup) != 0) {
    return std::unexpected("the runtime folder cannot be given to nobody");
  }

  // The session bus.
  write_file_text(runtime_folder_ / "bus.conf", kBusConfig);
  int address_pipe[2];
  if (pipe2(address_pipe, O_CLOEXEC) != 0) return std::unexpected("no pipe");
  bus_ = vyn::testing::launch(Launch{
      .argv = {"dbus-daemon", "--config-file=" + (runtime_folder_ / "bus.conf").string(),
               "--nofork", "--nosyslog", "--print-address=" + std::to_string(address_pipe[1])},
      .environment = {path_variable()},
      .keep_open = address_pipe[1]});
  close(address_pipe[1]);
  auto address = read_line(address_pipe[0], deadline);
  close(address_pipe[0]);
  if (!address || address->empty()) return std::unexpected("dbus-daemon did not start");
  bus_address_ = *address;

  // The compositor, its output in the runtime folder.
  std::vector<std::string> environment = {
      path_variable(),
      "HOME=" + runtime_folder_.string(),
      "XDG_RUNTIME_DIR=" + runtime_folder_.string(),
      "XDG_CONFIG_HOME=" + (runtime_folder_ / "config").string(),
      "XDG_CACHE_HOME=" + (runtime_folder_ / "cache").string(),
      "DBUS_SESSION_BUS_ADDRESS=" + bus_address_,
      "LANG=C.UTF-8",
  };
  std::vector<std::string> argv;
  switch (compositor_) {
    case Compositor::Sway: {
      const auto config = runtime_folder_ / "sway.config";
      // XWayland from the start, so its display is known at once; root's X11
      // clients (the tests) let in.
      write_file_text(config, "xwayland force\nexec xhost +si:localuser:root\n");
      chmod(config.c_str(), 0644);
      argv = {program_path, "-c", config.string()};
      environment.insert(environment.end(), {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                                             "WLR_RENDERER=pixman"});
      break;
    }
    case Compositor::Mutter:
      wayland_display_ = "wayland-vyn";
      argv = {program_path,        "--headless", "--wayland",
              "--virtual-monitor", "1280x800",   "--wayland-display=" + wayland_display_};
      environment.push_back("XDG_CURRENT_DESKTOP=GNOME");
      break;
    case Compositor::KWin: {
      // The test program may press keys and take screenshots, as a desktop
      // entry of the user's own allows; kwin finds it among the entries of
      // its data folder (its HOME's).
      std::error_code ignored;
      const auto applications = runtime_folder_ / ".local/share/applications";
      std::filesystem::create_directories(applications, ignored);
      const auto self = std::filesystem::read_symlink("/proc/self/exe", ignored);
      write_file_text(applications / "vyn-tests.desktop",
                      "[Desktop Entry]\nType=Application\nName=vyn tests\nNoDisplay=true\nExec=" +
                          self.string() +
                          "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n"
                          "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n");
      // A copy carries no file capability.
      const auto copy = runtime_folder_ / "kwin_wayland";
      std::error_code error;
      std::filesystem::copy_file(program_path, copy, error);
      if (error) return std::unexpected("kwin_wayland cannot be copied: " + error.message());
      chmod(copy.c_str(), 0755);
      wayland_display_ = "wayland-vyn";
      argv = {copy.string(), "--virtual", "--xwayland", "--no-lockscreen", "--width",
              "1280",        "--height",  "800",        "--socket",        wayland_display_};
      environment.insert(environment.end(), {"XDG_CURRENT_DESKTOP=KDE", "KDE_FULL_SESSION=true",
                                             "KDE_SESSION_VERSION=5"});
      break;
    }
  }
  const int output = open((runtime_folder_ / "compositor.log").c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (as_nobody) fchown(output, kNobody, kNoGroup);
  compositor_process_ =
      vyn::testing::launch(Launch{.argv = argv,
                                  .environment = environment,
                                  .user = as_nobody ? std::optional<uid_t>(kNobody) : std::nullopt,
                                  .output = output});
  close(output);

  auto still_running = [&] { return waitpid(compositor_process_, nullptr, WNOHANG) == 0; };
  // sway names its socket itself: the one it makes in the empty folder.
  if (wayland_display_.empty()) {
    wait_until(deadline, [&] {
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(runtime_folder_, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("wayland-") && !name.ends_with(".lock") && entry.is_socket()) {
          wayland_display_ = name;
          return true;
        }
      }
      return !still_running();
    });
    if (wayland_display_.empty()) return std::unexpected("no Wayland socket appeared");
  }
  if (!wait_until(deadline,
                  [&] {
                    return wayland_answers(runtime_folder_ / wayland_display_) || !still_running();
                  }) ||
      !still_running()) {
    return std::unexpected("the Wayland display did not answer");
  }

  std::optional<std::pair<pid_t, std::string>> xwayland;
  if (!wait_until(deadline,
                  [&] {
                    xwayland = find_xwayland(runtime_folder_);
                    return xwayland.has_value() || !still_running();
                  }) ||
      !xwayland) {
    return std::unexpected("XWayland did not start");
  }
  xwayland_ = xwayland->first;
  x11_display_ = xwayland->second;
  if (compositor_ == Compositor::Mutter) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtime_folder_, error)) {
      if (entry.path().filename().string().starts_with(".mutter-Xwaylandauth.")) {
        xauthority_ = entry.path().string();
      }
    }
    if (xauthority_.empty()) return std::unexpected("mutter made no XWayland cookie");
  }
  // Xlib reads the cookie's file from the environment.
  if (!xauthority_.empty()) setenv("XAUTHORITY", xauthority_.c_str(), 1);
  if (!wait_until(deadline, [&] { return x11_answers(x11_display_) || !still_running(); }) ||
      !still_running()) {
    return std::unexpected("the X11 display " + x11_display_ + " did not let this process in");
  }

  if (compositor_ == Compositor::Mutter) {
    GError* error = nullptr;
    remote_desktop_bus_ = g_dbus_connection_new_for_address_sync(
        bus_address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (remote_desktop_bus_ == nullptr) {
      std::string text = error->message;
      g_error_free(error);
      return std::unexpected("the session bus refused a connection: " + text);
    }
    GVariant* created = nullptr;
    wait_until(deadline, [&] {
      g_clear_error(&error);
      created = g_dbus_connection_call_sync(
          remote_desktop_bus_, "org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
          "org.gnome.Mutter.RemoteDesktop", "CreateSession", nullptr, G_VARIANT_TYPE("(o)"),
          G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
      return created != nullptr;
    });
    if (created == nullptr) {
      std::string text = error != nullptr ? error->message : "no answer";
      g_clear_error(&error);
      return std::unexpected("mutter made no remote-desktop session: " + text);
    }
    const gchar* path = nullptr;
    g_variant_get(created, "(&o)", &path);
    remote_desktop_session_ = path;
    g_variant_unref(created);
    GVariant* started = g_dbus_connection_call_sync(
        remote_desktop_bus_, "org.gnome.Mutter.RemoteDesktop", remote_desktop_session_.c_str(),
        "org.gnome.Mutter.RemoteDesktop.Session", "Start", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE,
        5000, nullptr, &error);
    if (started == nullptr) {
      std::string text = error->message;
      g_error_free(error);
      return std::unexpected("mutter's remote-desktop session did not start: " + text);
    }
    g_variant_unref(started);
    // The virtual keyboard joins the seat with its first key: a Shift
    // pressed and released.
    for (const gboolean pressed : {gboolean(TRUE), gboolean(FALSE)}) {
      GVariant* sent = g_dbus_connection_call_sync(
          remote_desktop_bus_, "org.gnome.Mutter.RemoteDesktop", remote_desktop_session_.c_str(),
          "org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeycode",
          g_variant_new("(ub)", 42u, pressed), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
          &error);
      if (sent == nullptr) {
        std::string text = error->message;
        g_error_free(error);
        return std::unexpected("mutter's virtual keyboard took no key: " + text);
      }
      g_variant_unref(sent);
    }
  }
  return {};
}

std::expected<void, std::string> CompositorSession::start_desktop_portal(
    std::chrono::seconds limit) {
  if (!portal_processes_.empty()) return {};
  if (compositor_ != Compositor::KWin) {
    return std::unexpected(std::string("no desktop portal back end with global shortcuts is "
                                       "installed for ") +
                           compositor_name(compositor_));
  }
  const auto deadline = Clock::now() + limit;
  const auto back_end = service_program("org.freedesktop.impl.portal.desktop.kde");
  const auto portal = service_program("org.freedesktop.portal.Desktop");
  if (!back_end || !portal || access(back_end->c_str(), X_OK) != 0 ||
      access(portal->c_str(), X_OK) != 0) {
    return std::unexpected("xdg-desktop-portal or xdg-desktop-portal-kde is not installed");
  }
  std::vector<std::string> environment = {
      path_variable(),
      "HOME=" + runtime_folder_.string(),
      "XDG_CONFIG_HOME=" + (runtime_folder_ / "config").string(),
      "XDG_CACHE_HOME=" + (runtime_folder_ / "cache").string(),
      "LANG=C.UTF-8",
      // Its dialogs would be Qt windows on the session's Wayland display.
      "QT_QPA_PLATFORM=wayland",
  };
  for (const std::string& variable : this->environment()) environment.push_back(variable);
  const int output = open((runtime_folder_ / "portal.log").c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // The back end first: the portal asks it what it offers as it starts.
  for (const auto& [program, name] :
       {std::pair(*back_end, "org.freedesktop.impl.portal.desktop.kde"),
        std::pair(*portal, "org.freedesktop.portal.Desktop")}) {
    portal_processes_.push_back(vyn::testing::launch(
        Launch{.argv = {program}, .environment = environment, .output = output}));
    if (!wait_until(deadline, [&] { return name_has_owner(bus_address_, name); })) {
      close(output);
      return std::unexpected(std::string(name) + " did not come up:\n" + portal_log());
    }
  }
  close(output);
  return {};
}

std::string CompositorSession::portal_log() const {
  if (runtime_folder_.empty()) return {};
  return read_file_text(runtime_folder_ / "portal.log");
}

void CompositorSession::stop() {
  // The portal first, while the display and the bus it uses are there.
  for (auto process = portal_processes_.rbegin(); process != portal_processes_.rend(); ++process) {
    end_process(*process, true);
  }
  portal_processes_.clear();
  if (remote_desktop_bus_ != nullptr) {
    g_dbus_connection_close_sync(remote_desktop_bus_, nullptr, nullptr);
    g_object_unref(remote_desktop_bus_);
    remote_desktop_bus_ = nullptr;
  }
  end_process(compositor_process_, true);
  compositor_process_ = -1;
  // XWayland ends with its compositor; one started through a double fork is
  // in the compositor's group, but not its child: make sure.
  if (xwayland_ > 0 && kill(xwayland_, 0) == 0) {
    const std::string environment =
        read_file_text("/proc/" + std::to_string(xwayland_) + "/environ");
    if (environment.find("XDG_RUNTIME_DIR=" + runtime_folder_.string()) != std::string::npos) {
      kill(xwayland_, SIGKILL);
    }
  }
  xwayland_ = -1;
  end_process(bus_, false);
  bus_ = -1;
  if (!runtime_folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(runtime_folder_, ignored);
  }
}

CompositorSession::~CompositorSession() { stop(); }

}  // namespace vyn::testing
