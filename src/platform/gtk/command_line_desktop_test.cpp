// `vyn <verb>` as a user runs it: the real program against a copy of the
// desktop application, one started for the occasion (hidden in the tray)
// and one already running, on the test's X server and session bus, with a
// runtime folder and a data folder of its own.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/linux/unix_command_socket.h"
#include "support/desktop_test_support.h"
#include "support/wait_until.h"

namespace vyn::testing {
namespace {

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `argv` with `input` on its standard input, the test's environment
// plus `environment`, and waits for it (on the calling thread).
Ran run_program(const std::vector<std::string>& argv, const std::string& input,
                const std::vector<std::pair<std::string, std::string>>& environment) {
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                    G_SUBPROCESS_FLAGS_STDERR_PIPE));
  for (const auto& [name, value] : environment) {
    g_subprocess_launcher_setenv(launcher, name.c_str(), value.c_str(), TRUE);
  }
  std::vector<const gchar*> args;
  for (const std::string& arg : argv) args.push_back(arg.c_str());
  args.push_back(nullptr);
  Ran ran;
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_launcher_spawnv(launcher, args.data(), &error);
  g_object_unref(launcher);
  if (process == nullptr) {
    ran.err = error->message;
    g_error_free(error);
    return ran;
  }
  GBytes* stdin_bytes = g_bytes_new(input.data(), input.size());
  GBytes* out = nullptr;
  GBytes* err = nullptr;
  if (g_subprocess_communicate(process, stdin_bytes, nullptr, &out, &err, &error)) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(out, &size));
    ran.out.assign(data, size);
    data = static_cast<const char*>(g_bytes_get_data(err, &size));
    ran.err.assign(data, size);
    ran.status = g_subprocess_get_if_exited(process) ? g_subprocess_get_exit_status(process) : -2;
    g_bytes_unref(out);
    g_bytes_unref(err);
  } else {
    ran.err = error->message;
    g_error_free(error);
  }
  g_bytes_unref(stdin_bytes);
  g_object_unref(process);
  return ran;
}

// The copies of vyn the command line starts end up as children of this
// process (a subreaper), so the test can find and end them.
std::vector<pid_t> vyn_children() {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string pid, command, state;
    pid_t parent = 0;
    if (!(stat >> pid >> command >> state >> parent)) continue;
    if (parent == getpid() && command == "(vyn)") found.push_back(std::stoi(pid));
  }
  return found;
}

std::string cmdline(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    runtime = home.path() / "run";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    environment = {{"XDG_RUNTIME_DIR", runtime.string()},
                   {"XDG_DATA_HOME", (home.path() / "data").string()},
                   {"XDG_CACHE_HOME", (home.path() / "cache").string()},
                   {"XDG_CONFIG_HOME", (home.path() / "config").string()}};
  }
  void TearDown() override {
    // Every copy started here is ended; each is waited for, bounded.
    for (pid_t pid : vyn_children()) {
      ::kill(pid, SIGTERM);
      if (!wait_until([pid] { return waitpid(pid, nullptr, WNOHANG) != 0; },
                      std::chrono::seconds(10), std::chrono::milliseconds(50))) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  }

  Ran vyn(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), VYN_BINARY);
    return run_program(args, input, environment);
  }
  Json json_of(const Ran& ran) {
    Json json = Json::parse(ran.out, nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << ran.out << ran.err;
    return json;
  }

  TempDir home;
  std::filesystem::path runtime;
  std::vector<std::pair<std::string, std::string>> environment;
};

TEST_F(CommandLineTest, WithNoCopyRunningOneStartsHiddenInTheTrayAndAnswers) {
  EXPECT_TRUE(vyn_children().empty());
  const Ran added = vyn({"task", "add", "Write report", "--at", "14:30", "--for", "45m", "--json"});
  ASSERT_EQ(added.status, 0) << added.err;
  const Json task = json_of(added);
  EXPECT_EQ(task["title"], "Write report");
  EXPECT_EQ(task["duration"], 2700);
  const auto copies = vyn_children();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_NE(cmdline(copies[0]).find("--hidden"), std::string::npos) << cmdline(copies[0]);

  // The same copy answers the next call.
  const Ran listed = vyn({"task", "list", "--json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  ASSERT_EQ(json_of(listed).size(), 1u);
  EXPECT_EQ(json_of(listed)[0], task);
  EXPECT_EQ(vyn_children(), copies);

  const Ran started = vyn({"timer", "start", "write report", "--for", "25m"});
  ASSERT_EQ(started.status, 0) << started.err;
  EXPECT_EQ(started.out, "25:00 left · Write report\n");
  const Ran status = vyn({"timer", "status", "--format", "{task}|{status}"});
  EXPECT_EQ(status.out, "Write report|running\n");
  const Ran state = vyn({"timer", "status", "--json"});
  EXPECT_EQ(json_of(state)["activeTaskId"], task["id"]);

  const Ran again = vyn({"timer", "resume"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "vyn: Timer already running\n");
  const Ran usage = vyn({"task", "add"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_TRUE(usage.err.starts_with("vyn: missing an argument\nusage: vyn task add")) << usage.err;
  const Ran help = vyn({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* verb : {"task add", "task list", "task done", "timer start", "timer pause",
                           "timer resume", "timer stop", "timer status", "note new", "note search",
                           "clip list", "clip copy", "clip add", "show main"}) {
    EXPECT_NE(help.out.find(std::string("vyn ") + verb), std::string::npos) << verb;
  }

  // A megabyte from standard input reaches the X clipboard whole.
  const std::string megabyte(1 << 20, 'v');
  const Ran copied = vyn({"clip", "add", "-"}, megabyte);
  ASSERT_EQ(copied.status, 0) << copied.err;
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text).size(), megabyte.size());
  EXPECT_EQ(std::string(text), megabyte);
  g_free(text);

  const Ran note =
      vyn({"note", "new", "From the shell", "--text", "-", "--json"}, "piped *text*\n");
  ASSERT_EQ(note.status, 0) << note.err;
  const Ran found = vyn({"note", "search", "piped", "--json"});
  ASSERT_EQ(found.status, 0) << found.err;
  ASSERT_FALSE(json_of(found).empty());
  EXPECT_EQ(json_of(found)[0]["id"], json_of(note)["id"]);
  EXPECT_EQ(vyn({"show", "timer"}).status, 0);
}

TEST_F(CommandLineTest, AnotherUsersCommandsNeverReachTheCopy) {
  if (geteuid() != 0 || !on_path("setpriv")) GTEST_SKIP() << "needs root and setpriv";
  const Ran added = vyn({"task", "add", "Mine", "--json"});
  ASSERT_EQ(added.status, 0) << added.err;
  ASSERT_EQ(vyn({"timer", "start", "Mine"}).status, 0);
  // "nobody", with this user's runtime folder and data: the folder is not
  // theirs, and the socket in it neither.
  std::vector<std::string> argv = {"setpriv",  "--reuid=65534", "--regid=65534", "--clear-groups",
                                   VYN_BINARY, "timer",         "stop"};
  const Ran stranger = run_program(argv, {}, environment);
  EXPECT_EQ(stranger.status, 1) << stranger.out << stranger.err;
  EXPECT_TRUE(stranger.err.starts_with("vyn: ")) << stranger.err;
  EXPECT_EQ(vyn({"timer", "status", "--format", "{status}"}).out, "running\n");
  EXPECT_EQ(vyn_children().size(), 1u);  // and nobody started a copy of theirs here
}

// A copy already running (in this process), its windows listening: what
// the command line does reaches them as any window's command does.
class RunningCopyCommandLineTest : public DesktopFixture {
 protected:
  void SetUp() override {
    runtime = home.path() / "run";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_runtime = old;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    DesktopFixture::SetUp();
    auto socket = command_socket_path(session->application()->data_folder());
    ASSERT_TRUE(socket) << socket.error();
    const Dispatcher* dispatcher = &session->application()->dispatcher();
    auto server =
        UnixCommandServer::open(*socket, [dispatcher](std::string_view name, const Json& args) {
          return dispatcher->dispatch(name, args);
        });
    ASSERT_TRUE(server) << server.error();
    this->server = std::move(*server);
  }
  void TearDown() override {
    session->desktop().main_thread().close();
    server.reset();
    DesktopFixture::TearDown();
    setenv("XDG_RUNTIME_DIR", old_runtime.c_str(), 1);
  }
  Ran vyn(std::vector<std::string> args) {
    args.insert(args.begin(), VYN_BINARY);
    return off_main([&] { return run_program(args, {}, {}); });
  }

  std::filesystem::path runtime;
  std::string old_runtime;
  std::unique_ptr<UnixCommandServer> server;
};

TEST_F(RunningCopyCommandLineTest, TheWindowsHearWhatTheCommandLineDid) {
  run_in_page(view("main"), R"(
    window.heard = [];
    window.__VYN__.onEvent((name, payload) => window.heard.push([name, payload]));)");
  const Ran added = vyn({"task", "add", "From the shell"});
  ASSERT_EQ(added.status, 0) << added.err;
  const Json heard = run_in_page(view("main"), R"(
    for (let i = 0; i < 300 && !window.heard.some(([name]) => name === 'tasks:changed'); i++) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return window.heard.map(([name]) => name);)");
  EXPECT_EQ(heard, (Json{"task:created", "tasks:changed"})) << heard.dump();

  ASSERT_TRUE(off_main([&] { return windows().hide(window_label::kMain).has_value(); }));
  EXPECT_EQ(vyn({"show", "main"}).status, 0);
  EXPECT_TRUE(off_main([&] { return windows().is_visible(window_label::kMain).value_or(false); }));
  // No second copy was started for any of it.
  EXPECT_TRUE(vyn_children().empty());
}

}  // namespace
}  // namespace vyn::testing
