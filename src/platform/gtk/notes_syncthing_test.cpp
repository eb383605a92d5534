// Two computers keeping their notes in step with Syncthing: two cores, each
// with its own data folder and the desktop's folder watcher, and two real
// Syncthing instances (Debian's `syncthing`) syncing the two notes folders
// over 127.0.0.1 only: no discovery, no relays, fixed ports, the folder set
// in each instance's config file. Notes are created, edited and deleted on
// both sides, one of them on both at once; once the synchronisers settle,
// both list the same notes and every text typed on either side is there.
// Skips when Syncthing is missing; every wait is bounded, the whole test by
// kTestLimit, and both instances are stopped by their pids.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "app/startup.h"
#include "platform/headless/headless_platform.h"
#include "platform/linux/inotify_folder_watcher.h"
#include "support/test_support.h"
#include "support/wait_until.h"

extern char** environ;

namespace vyn::gtk {
namespace {

using vyn::testing::TempDir;
using vyn::testing::wait_until;

constexpr const char* kSyncthing = "/usr/bin/syncthing";
// Fixed ports on the loopback address, one pair per run: the first pair
// whose two ports are free (another checkout may be running this test).
constexpr int kFirstPort = 22127;
constexpr int kPortPairs = 8;
// The whole test, start-up of both instances included.
constexpr auto kTestLimit = std::chrono::seconds(240);

bool port_is_free(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return free;
}

pid_t spawn(const std::vector<std::string>& arguments, const std::filesystem::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // Nothing from the test's own environment that could point Syncthing at
  // the user's real configuration.
  std::vector<std::string> environment = {"STNODEFAULTFOLDER=1", "STNOUPGRADE=1", "STNORESTART=1",
                                          "STGUIADDRESS=", "HOME=" + log.parent_path().string()};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry(*variable);
    if (entry.starts_with("PATH=") || entry.starts_with("LANG=")) environment.emplace_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for a child; false if it is still running after `limit`.
bool wait_for_exit(pid_t pid, std::chrono::milliseconds limit) {
  return wait_until([pid] { return waitpid(pid, nullptr, WNOHANG) != 0; }, limit,
                    std::chrono::milliseconds(50));
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!wait_for_exit(pid, std::chrono::seconds(10))) {
    kill(pid, SIGKILL);
    wait_for_exit(pid, std::chrono::seconds(5));
  }
}

std::string run_for_output(const std::vector<std::string>& arguments,
                           const std::filesystem::path& log) {
  std::filesystem::remove(log);
  const pid_t pid = spawn(arguments, log);
  if (pid < 0) return {};
  if (!wait_for_exit(pid, std::chrono::seconds(30))) {
    stop(pid);
    return {};
  }
  return vyn::testing::read_file(log);
}

// One computer: a core with its data folder and the desktop's folder
// watcher, and a Syncthing instance.
class Computer {
 public:
  Computer(const std::filesystem::path& root, int number)
      : home_(root / ("computer" + std::to_string(number))), number_(number) {
    std::filesystem::create_directories(home_ / "syncthing");
    os_ = std::make_unique<HeadlessPlatform>(clock_);
    os_->set_application_data_folder(home_ / "data" / "com.vyn.productivity");
    const Platform& headless = os_->platform();
    platform_ = std::make_unique<Platform>(
        Platform{headless.windows, headless.events, headless.notifier, headless.clipboard,
                 headless.hot_keys, headless.tray, headless.shell, clock_, watcher_});
    auto started = Application::start(*platform_, errors_, BackgroundLoops::Manual);
    EXPECT_TRUE(started.has_value()) << errors_.str();
    if (started) app_ = std::move(*started);
  }
  ~Computer() { stop_syncthing(); }

  bool started() const { return app_ != nullptr; }
  std::filesystem::path notes_folder() const {
    return home_ / "data" / "com.vyn.productivity" / "notes";
  }
  std::filesystem::path syncthing_home() const { return home_ / "syncthing"; }

  // Keys, a default configuration (for its version number) and the device
  // id of this instance; the id is empty on failure.
  std::string generate_identity() {
    run_for_output({kSyncthing, "generate", "--home=" + syncthing_home().string(),
                    "--no-default-folder", "--skip-port-probing"},
                   home_ / "generate.log");
    std::string id =
        run_for_output({kSyncthing, "serve", "--home=" + syncthing_home().string(), "--device-id"},
                       home_ / "id.log");
    id.erase(std::remove_if(id.begin(), id.end(), [](char c) { return std::isspace(c); }),
             id.end());
    return std::regex_match(id, std::regex("[A-Z0-9-]{63}")) ? id : std::string();
  }

  // The whole configuration: this computer and the other one on the
  // loopback address, the notes folder shared with it, and everything that
  // would reach beyond this machine turned off. Quick rescans and retries,
  // so the test is not spent waiting on the defaults (an hour, a minute).
  void configure(const std::string& own_id, const std::string& other_id, int other_number,
                 const int ports[2]) {
    // The version the installed Syncthing writes, so it neither refuses
    // the file nor rewrites it.
    const std::string generated = vyn::testing::read_file(syncthing_home() / "config.xml");
    std::smatch version;
    std::string config_version = "36";
    if (std::regex_search(generated, version, std::regex("<configuration version=\"(\\d+)\""))) {
      config_version = version[1];
    }
    std::ofstream config(syncthing_home() / "config.xml", std::ios::trunc);
    const auto device = [&](const std::string& id, int number) {
      return "    <device id=\"" + id + "\" name=\"computer" + std::to_string(number) +
             "\" compression=\"metadata\" introducer=\"false\">\n"
             "        <address>tcp://127.0.0.1:" +
             std::to_string(ports[number]) +
             "</address>\n"
             "        <paused>false</paused>\n"
             "        <autoAcceptFolders>false</autoAcceptFolders>\n"
             "    </device>\n";
    };
    config << "<configuration version=\"" << config_version << "\">\n"
           << "    <folder id=\"vyn-notes\" label=\"notes\" path=\"" << notes_folder().string()
           << "\" type=\"sendreceive\" rescanIntervalS=\"5\" fsWatcherEnabled=\"true\""
              " fsWatcherDelayS=\"1\" ignorePerms=\"false\" autoNormalize=\"true\">\n"
           << "        <filesystemType>basic</filesystemType>\n"
           << "        <device id=\"" << own_id << "\"></device>\n"
           << "        <device id=\"" << other_id << "\"></device>\n"
           << "        <minDiskFree unit=\"%\">0</minDiskFree>\n"
           << "        <pullerPauseS>1</pullerPauseS>\n"
           // Left out, the count of conflict copies reads as 0: no copies,
           // the losing text dropped.
           << "        <maxConflicts>-1</maxConflicts>\n"
           << "        <disableFsync>true</disableFsync>\n"
           << "        <markerName>.stfolder</markerName>\n"
           << "    </folder>\n"
           << device(own_id, number_) << device(other_id, other_number)
           << "    <gui enabled=\"false\" tls=\"false\">\n"
           << "        <address>127.0.0.1:0</address>\n"
           << "    </gui>\n"
           << "    <options>\n"
           << "        <listenAddress>tcp://127.0.0.1:" << ports[number_] << "</listenAddress>\n"
           << "        <globalAnnounceEnabled>false</globalAnnounceEnabled>\n"
           << "        <localAnnounceEnabled>false</localAnnounceEnabled>\n"
           << "        <relaysEnabled>false</relaysEnabled>\n"
           << "        <natEnabled>false</natEnabled>\n"
           << "        <stunKeepaliveStartS>0</stunKeepaliveStartS>\n"
           << "        <stunKeepaliveMinS>0</stunKeepaliveMinS>\n"
           << "        <announceLANAddresses>false</announceLANAddresses>\n"
           << "        <reconnectionIntervalS>1</reconnectionIntervalS>\n"
           << "        <startBrowser>false</startBrowser>\n"
           << "        <urAccepted>-1</urAccepted>\n"
           << "        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>\n"
           << "        <crashReportingEnabled>false</crashReportingEnabled>\n"
           << "        <minHomeDiskFree unit=\"%\">0</minHomeDiskFree>\n"
           << "        <setLowPriority>false</setLowPriority>\n"
           << "    </options>\n"
           << "</configuration>\n";
    // The folder's marker, so the instance takes the existing folder as its
    // own from the start.
    std::filesystem::create_directories(notes_folder() / ".stfolder");
  }

  bool start_syncthing() {
    pid_ = spawn({kSyncthing, "serve", "--home=" + syncthing_home().string(), "--no-browser",
                  "--no-restart", "--no-upgrade"},
                 home_ / "syncthing.log");
    return pid_ > 0;
  }
  void stop_syncthing() {
    stop(pid_);
    pid_ = -1;
  }
  std::string syncthing_log() const { return vyn::testing::read_file(home_ / "syncthing.log"); }
  // The files in the notes folder with their sizes.
  std::string folder_listing() const {
    std::vector<std::string> lines;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(notes_folder(), error)) {
      std::error_code size_error;
      const auto size = entry.file_size(size_error);
      lines.push_back("  " + entry.path().filename().string() + " " +
                      (size_error ? std::string("-") : std::to_string(size)) + "\n");
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line;
    return text;
  }

  Json run(std::string_view command, const Json& args = Json::object()) {
    DispatchOutcome outcome = app_->dispatcher().dispatch(command, args);
    EXPECT_EQ(outcome.kind, DispatchOutcome::Kind::Ok) << command << ": " << outcome.value.text();
    return outcome.value.tree();
  }
  std::string create(const std::string& title, const std::string& content) {
    const Json note = run("create_note", {{"input", {{"title", title}, {"content", content}}}});
    return note.is_object() ? note["id"].get<std::string>() : std::string();
  }
  void edit(const std::string& id, const std::string& content) {
    run("update_note", {{"input", {{"id", id}, {"content", content}}}});
  }
  // Every note with its text, by id: what the user sees on this computer.
  // Asking takes in what the synchroniser brought, as every command does.
  std::map<std::string, Json> notes() {
    std::map<std::string, Json> all;
    for (const Json& note : run("list_notes")) {
      Json read = app_->dispatcher().dispatch("read_note", {{"id", note["id"]}}).value.tree();
      all[note["id"]] = Json{{"title", note["title"]},
                             {"fileName", note["fileName"]},
                             {"content", read.is_object() ? read["content"] : Json(nullptr)}};
    }
    return all;
  }

 private:
  std::filesystem::path home_;
  int number_;
  SystemClock clock_;
  InotifyFolderWatcher watcher_;
  std::unique_ptr<HeadlessPlatform> os_;
  std::unique_ptr<Platform> platform_;
  std::ostringstream errors_;
  std::unique_ptr<Application> app_;
  pid_t pid_ = -1;
};

using NoteList = std::map<std::string, Json>;

bool holds_text(const NoteList& notes, const std::string& text) {
  return std::ranges::any_of(notes, [&](const auto& entry) {
    const Json& content = entry.second["content"];
    return content.is_string() && content.get<std::string>().find(text) != std::string::npos;
  });
}

std::string described(const NoteList& notes) {
  std::string text;
  for (const auto& [id, note] : notes) text += id + " " + note.dump() + "\n";
  return text;
}

class NotesSyncthingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kSyncthing)) {
      GTEST_SKIP() << "Syncthing is not installed (apt install syncthing): the two-computer "
                      "notes test needs it";
    }
    for (int pair = 0; pair < kPortPairs && ports_[0] == 0; ++pair) {
      const int first = kFirstPort + 2 * pair;
      if (port_is_free(first) && port_is_free(first + 1)) {
        ports_[0] = first;
        ports_[1] = first + 1;
      }
    }
    ASSERT_NE(ports_[0], 0) << "no free pair of ports from " << kFirstPort;
    computers_[0] = std::make_unique<Computer>(root_.path(), 0);
    computers_[1] = std::make_unique<Computer>(root_.path(), 1);
    ASSERT_TRUE(one().started() && two().started());
    const std::string ids[2] = {one().generate_identity(), two().generate_identity()};
    ASSERT_FALSE(ids[0].empty()) << "syncthing generate gave no device id";
    ASSERT_FALSE(ids[1].empty()) << "syncthing generate gave no device id";
    one().configure(ids[0], ids[1], 1, ports_);
    two().configure(ids[1], ids[0], 0, ports_);
    ASSERT_TRUE(one().start_syncthing()) << "could not start syncthing";
    ASSERT_TRUE(two().start_syncthing()) << "could not start syncthing";
  }
  void TearDown() override {
    // Both instances stopped before the folders they sync are removed.
    for (auto& computer : computers_) {
      if (computer) computer->stop_syncthing();
    }
  }

  // Asks both cores until `done` holds for both lists and still holds
  // three seconds later; false once the test's time is up.
  template <typename Done>
  bool settle(Done done) {
    int steady = 0;
    const auto began = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline_) {
      const NoteList first = one().notes();
      const NoteList second = two().notes();
      steady = done(first, second) ? steady + 1 : 0;
      if (steady >= 5) {
        std::cerr << "settled in "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - began)
                         .count()
                  << " ms\n";
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    return false;
  }
  // Both list the same notes with the same texts, and every one of `texts`
  // is in one of them.
  bool same_with(const std::vector<std::string>& texts) {
    return settle([&](const NoteList& a, const NoteList& b) {
      return a == b && std::ranges::all_of(
                           texts, [&](const std::string& text) { return holds_text(a, text); });
    });
  }

  std::string state() {
    return "computer 0:\n" + described(one().notes()) + one().folder_listing() + "computer 1:\n" +
           described(two().notes()) + two().folder_listing() + "syncthing 0 log:\n" +
           one().syncthing_log() + "syncthing 1 log:\n" + two().syncthing_log();
  }

  Computer& one() { return *computers_[0]; }
  Computer& two() { return *computers_[1]; }

  const std::chrono::steady_clock::time_point deadline_ =
      std::chrono::steady_clock::now() + kTestLimit;
  int ports_[2] = {0, 0};
  TempDir root_;
  std::unique_ptr<Computer> computers_[2];
};

TEST_F(NotesSyncthingTest, BothComputersListTheSameNotesAndNoTypedTextIsMissing) {
  // Each computer's welcome note reaches the other.
  ASSERT_TRUE(settle([](const NoteList& a, const NoteList& b) { return a == b && a.size() == 2; }))
      << state();

  // A note made on each side in turn.
  const std::string alpha = one().create("From one", "alpha typed on one");
  ASSERT_TRUE(same_with({"alpha typed on one"})) << state();
  const std::string bravo = two().create("From two", "bravo typed on two");
  ASSERT_TRUE(same_with({"alpha typed on one", "bravo typed on two"})) << state();

  // A note made on each side at once: on the same day both take the same
  // file name, so the synchroniser sees one file written on both sides.
  // Neither text is lost; the other shows as a conflict note.
  one().create("Made at once on one", "echo typed on one");
  two().create("Made at once on two", "foxtrot typed on two");
  ASSERT_TRUE(same_with(
      {"alpha typed on one", "bravo typed on two", "echo typed on one", "foxtrot typed on two"}))
      << state();

  // Each edits the other's note.
  one().edit(bravo, "bravo, edited on one");
  two().edit(alpha, "alpha, edited on two");
  ASSERT_TRUE(same_with({"bravo, edited on one", "alpha, edited on two"})) << state();

  // The same note edited on both at once: both texts survive, one of them
  // as a conflict note.
  one().edit(alpha, "charlie from one");
  two().edit(alpha, "delta from two");
  ASSERT_TRUE(same_with({"charlie from one", "delta from two", "bravo, edited on one",
                         "echo typed on one", "foxtrot typed on two"}))
      << state();

  // A delete on one side: gone on both, nothing else lost.
  one().run("delete_note", {{"id", bravo}});
  ASSERT_TRUE(settle([&](const NoteList& a, const NoteList& b) {
    return a == b && !a.contains(bravo) &&
           std::ranges::all_of(
               std::vector<std::string>{"charlie from one", "delta from two", "echo typed on one",
                                        "foxtrot typed on two"},
               [&](const std::string& text) { return holds_text(a, text); });
  })) << state();
}

}  // namespace
}  // namespace vyn::gtk
