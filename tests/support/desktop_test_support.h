// Support for the desktop tests: a private X server (Xvfb) and a private
// session bus started for the test binary, so nothing depends on the
// developer's desktop; helpers to turn the GTK loop until something happened
// and to run script in a web view.
//
// Threading: everything here runs on the test's main thread, which is the
// GTK event-loop thread.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/json.h"
#include "embedded/assets.h"
#include "support/loop_wait.h"

namespace vyn::testing {

// Starts `argv` with its output on a pipe passed as the last argument's
// descriptor number ("{fd}" in argv is replaced); returns the pid and the
// first line the program writes there. The program ends with the test
// program: a test killed by the runner's timeout would otherwise leave it
// running, holding the runner's output pipe open.
inline std::pair<pid_t, std::string> spawn_with_line(std::vector<std::string> argv) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, {}};
  for (auto& arg : argv) {
    if (auto at = arg.find("{fd}"); at != std::string::npos) {
      arg.replace(at, 4, std::to_string(fds[1]));
    }
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    close(fds[0]);
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  std::string line;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
  close(fds[0]);
  return {pid, line};
}

// Waits for the process to end; its exit status, or -1 when it did not end
// in time or did not exit normally.
inline int wait_for_exit(pid_t pid, double seconds) {
  int status = 0;
  const bool ended = wait_until(
      [&] { return waitpid(pid, &status, WNOHANG) != 0; },
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds)),
      std::chrono::milliseconds(20));
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether `program` is on PATH, for tests that skip without it.
inline bool on_path(const char* program) {
  gchar* found = g_find_program_in_path(program);
  g_free(found);
  return found != nullptr;
}

class DesktopEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!on_path("Xvfb") || !on_path("dbus-daemon")) {
      GTEST_SKIP() << "the desktop tests need Xvfb and dbus-daemon";
    }
    auto [x_pid, display] = spawn_with_line({"Xvfb", "-displayfd", "{fd}", "-screen", "0",
                                             "1280x800x24", "-nolisten", "tcp", "-noreset"});
    ASSERT_GT(x_pid, 0);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    x_server_ = x_pid;
    // A bus that activates nothing: a service started on demand (the
    // accessibility bus the web process asks for) would outlive the test.
    config_ = std::filesystem::temp_directory_path() /
              ("vyn-test-bus-" + std::to_string(getpid()) + ".conf");
    {
      std::ofstream config(config_);
      config << kBusConfig;
    }
    auto [bus_pid, address] = spawn_with_line({"dbus-daemon", "--config-file=" + config_.string(),
                                               "--nofork", "--nosyslog", "--print-address={fd}"});
    ASSERT_GT(bus_pid, 0);
    ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";
    bus_ = bus_pid;
    // The runtime folder a session gives each user, private to the run.
    runtime_ =
        std::filesystem::temp_directory_path() / ("vyn-test-runtime-" + std::to_string(getpid()));
    std::filesystem::create_directories(runtime_);
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("DISPLAY", (":" + display).c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    unsetenv("WAYLAND_DISPLAY");
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "GTK could not open the display";
  }
  void TearDown() override {
    for (pid_t pid : {bus_, x_server_}) {
      if (pid <= 0) continue;
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove(config_, ignored);
    if (!runtime_.empty()) std::filesystem::remove_all(runtime_, ignored);
  }

 private:
  static constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
  std::filesystem::path config_;
  std::filesystem::path runtime_;
  pid_t x_server_ = -1;
  pid_t bus_ = -1;
};

inline const bool kDesktopEnvironmentRegistered =
    (::testing::AddGlobalTestEnvironment(new DesktopEnvironment), true);

// Runs `body` as an async function in the page and answers its result as
// JSON ({"error": text} when it threw).
inline Json run_in_page(WebKitWebView* view, const std::string& body) {
  struct Result {
    bool done = false;
    Json value;
  } result;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* async, gpointer data) {
        auto* result = static_cast<Result*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), async, &error);
        if (value == nullptr) {
          result->value = Json{{"error", error->message}};
          g_error_free(error);
        } else if (jsc_value_is_undefined(value)) {
          result->value = nullptr;
          g_object_unref(value);
        } else {
          gchar* json = jsc_value_to_json(value, 0);
          result->value = json != nullptr ? Json::parse(json, nullptr, false) : Json();
          g_free(json);
          g_object_unref(value);
        }
        result->done = true;
      },
      &result);
  if (!pump_until([&] { return result.done; })) return Json{{"error", "timed out"}};
  return result.value;
}

inline void pump_for(double seconds);

// Handles every event the X server has sent so far, such as the report of a
// new clipboard owner.
inline void settle() {
  gdk_display_sync(gdk_display_get_default());
  while (gtk_events_pending()) gtk_main_iteration();
}

// Whether the program carries the built interface (not the placeholder page).
inline bool interface_built() {
  for (std::string_view path : embedded::paths()) {
    if (path.starts_with("/assets/")) return true;
  }
  return false;
}

// Helpers page scripts start with: `until(find, what)` waits for find() to
// answer something (about 6 s at most), `byText(selector, text)` finds an
// element holding a text.
inline constexpr const char* kPageHelpers = R"(
  const until = async (find, what) => {
    for (let i = 0; i < 300; i++) {
      const found = find();
      if (found) return found;
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    throw new Error('no ' + what);
  };
  const byText = (selector, text) =>
    [...document.querySelectorAll(selector)].find((element) => element.textContent.includes(text));
)";

// Saves the whole X screen as a PNG under $VYN_SCREENSHOT_DIR, if set.
inline void save_screenshot(const std::string& name) {
  const char* folder = std::getenv("VYN_SCREENSHOT_DIR");
  if (folder == nullptr) return;
  // The first frames of a page are drawn a moment after it loaded.
  pump_for(2);
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                               gdk_window_get_height(root));
  if (shot == nullptr) return;
  const std::string path = (std::filesystem::path(folder) / (name + ".png")).string();
  gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(shot);
}

}  // namespace vyn::testing

#include <atomic>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/gtk/desktop_platform.h"
#include "support/test_support.h"

namespace vyn::testing {

// The document the desktop tests serve instead of the built interface: one
// inline script of its own, a link out, and a visible body.
inline constexpr const char* kTestPage = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>vyn test</title>
<script>window.inlineRan = true;</script>
<script type="module" crossorigin src="/app.js"></script>
<style>html, body { margin: 0; height: 100%; background: #6355f6; color: white; }</style>
</head><body><a id="out" href="https://example.com/">a link out</a><div id="root">test page</div>
</body></html>
)";

inline std::optional<embedded::Asset> test_assets(std::string_view path) {
  if (path == "/index.html") return embedded::Asset{"text/html; charset=utf-8", kTestPage};
  if (path == "/app.js") return embedded::Asset{"text/javascript", "window.moduleRan = true;"};
  return std::nullopt;
}

// Owns the CLIPBOARD selection the way a password manager does: `text`
// offered beside the "x-kde-passwordManagerHint" target holding `hint`.
// Counts the requests for each target, so a test can tell whether a reader
// looked at the hint and whether it took the text.
class PasswordManagerOffer {
 public:
  PasswordManagerOffer(std::string text, std::string hint)
      : text_(std::move(text)), hint_(std::move(hint)) {
    GtkTargetEntry targets[] = {{const_cast<char*>("UTF8_STRING"), 0, kText},
                                {const_cast<char*>(gtk::kPasswordManagerHint), 0, kHint}};
    owning_ = gtk_clipboard_set_with_data(clipboard(), targets, 2, &PasswordManagerOffer::give,
                                          &PasswordManagerOffer::lost, this);
  }
  ~PasswordManagerOffer() {
    if (owning_) gtk_clipboard_clear(clipboard());
  }
  PasswordManagerOffer(const PasswordManagerOffer&) = delete;
  PasswordManagerOffer& operator=(const PasswordManagerOffer&) = delete;

  bool owning() const { return owning_; }
  // Offers another text from now on without taking the clipboard again, as
  // a few programs do: no new owner is reported.
  void change_text_in_place(std::string text) { text_ = std::move(text); }
  int text_requests() const { return text_requests_; }
  int hint_requests() const { return hint_requests_; }

 private:
  enum : guint { kText = 1, kHint = 2 };
  static GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }
  static void give(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
    auto* offer = static_cast<PasswordManagerOffer*>(data);
    if (info == kText) {
      ++offer->text_requests_;
      gtk_selection_data_set_text(selection, offer->text_.c_str(), -1);
    } else {
      ++offer->hint_requests_;
      gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                             reinterpret_cast<const guchar*>(offer->hint_.data()),
                             static_cast<gint>(offer->hint_.size()));
    }
  }
  static void lost(GtkClipboard*, gpointer data) {
    static_cast<PasswordManagerOffer*>(data)->owning_ = false;
  }

  std::string text_;
  std::string hint_;
  bool owning_ = false;
  int text_requests_ = 0;
  int hint_requests_ = 0;
};

// Runs `request` on another thread, as the core's commands do, while the
// GTK loop turns; answers its result.
template <typename Request>
auto off_main_thread(Request request) {
  using Result = decltype(request());
  std::optional<Result> result;
  std::atomic<bool> done = false;
  std::thread worker([&] {
    result.emplace(request());
    done = true;
  });
  pump_until([&] { return done.load(); });
  worker.join();
  return std::move(*result);
}

// The whole desktop application in this process over a temporary data
// folder, its four pages loaded, background loops not running.
class DesktopFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home.path() / "cache").c_str(), 1);
    start_session();
  }
  void TearDown() override { session.reset(); }

  void start_session() {
    gtk::DesktopPlatform::Options options;
    options.assets = assets;
    options.open_externally = [this](GtkWindow*, const std::string& uri) { opened.push_back(uri); };
    options.on_exit = [this](int status) { exit_status = status; };
    options.clock = clock;
    auto created = gtk::DesktopSession::create(std::move(options), errors);
    ASSERT_TRUE(created.has_value()) << created.error();
    session = std::move(*created);
    ASSERT_TRUE(session->start(loops).has_value()) << errors.str();
    ASSERT_TRUE(pump_until([&] { return windows().loaded_views() == 4; }))
        << "only " << windows().loaded_views() << " pages loaded";
  }

  gtk::WebWindows& windows() { return session->desktop().windows(); }
  Platform& platform() { return session->desktop().platform(); }
  WebKitWebView* view(std::string_view label) { return windows().web_view(label); }

  template <typename Request>
  auto off_main(Request request) {
    return off_main_thread(std::move(request));
  }

  // A fixture whose test needs the clipboard watcher and the timer running
  // sets this before SetUp.
  BackgroundLoops loops = BackgroundLoops::Manual;
  // The core's clock: the system's, unless a fixture sets one before SetUp.
  Clock* clock = nullptr;
  // The documents the views show: a small test page, unless a fixture sets
  // an empty source (the interface built into the program) before SetUp.
  gtk::AssetSource assets = test_assets;
  TempDir home;
  std::ostringstream errors;
  std::unique_ptr<gtk::DesktopSession> session;
  std::vector<std::string> opened;
  std::optional<int> exit_status;
};

}  // namespace vyn::testing
