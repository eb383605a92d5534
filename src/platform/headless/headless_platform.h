// HeadlessPlatform: a complete in-memory operating system for tests and for
// the browser host. Four windows made from their definitions on a virtual
// 1920x1080 screen, a log of every window request, injectable failures, a
// simulated clipboard, recorded notifications, events and exit requests.
// Thread-safe: one mutex guards all simulated state; callbacks (event
// listeners, the hot-key handler, tray handlers) run without it held.
#pragma once

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "platform/platform.h"

namespace vyn {

// A clock that stands still until moved. Starts at a fixed, realistic time.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(uint64_t now_ms = 1'765'000'000'000) : now_(now_ms) {}
  uint64_t now_ms() override { return now_.load(); }
  void set(uint64_t now_ms) { now_.store(now_ms); }
  void advance(uint64_t ms) { now_.fetch_add(ms); }

 private:
  std::atomic<uint64_t> now_;
};

class HeadlessPlatform final : public WindowShell,
                               public EventSink,
                               public FolderWatcher,
                               public Notifier,
                               public SystemClipboard,
                               public HotKeys,
                               public Tray,
                               public ProgramRunner,
                               public FolderPicker,
                               public AppShell,
                               public DesktopShortcuts {
 public:
  static constexpr int kScreenWidth = 1920;
  static constexpr int kScreenHeight = 1080;

  struct WindowState {
    bool exists = true;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool focused = false;
    bool always_on_top = false;
    PhysicalPosition position;
    LogicalSize size;
  };
  struct Request {
    std::string window;
    std::string op;
    bool operator==(const Request&) const = default;
  };
  struct Event {
    std::string name;
    Json payload;
  };
  struct Notification {
    std::string title;
    std::string body;
    std::vector<NoticeAction> actions;  // none for a plain notice
  };
  struct ProgramStart {
    ProgramRun run;
    bool ended = false;
  };

  // `clock` is used by the core, and every change to its files goes through
  // `files`; images are read with `images` and their text recognised with
  // `text_recognizer` (none unless given). The platform keeps references.
  explicit HeadlessPlatform(Clock& clock, FileSystem& files = FileSystem::real(),
                            ImageCodec& images = ImageCodec::none(),
                            TextRecognizer& text_recognizer = TextRecognizer::none());

  // The bundle the core is started with; lives as long as this object.
  Platform& platform() { return platform_; }

  // --- WindowShell -----------------------------------------------------------
  bool exists(std::string_view label) override;
  Outcome<bool> is_visible(std::string_view label) override;
  Outcome<bool> is_maximized(std::string_view label) override;
  Status show(std::string_view label) override;
  Status hide(std::string_view label) override;
  Status minimize(std::string_view label) override;
  Status unminimize(std::string_view label) override;
  Status maximize(std::string_view label) override;
  Status unmaximize(std::string_view label) override;
  Status close(std::string_view label) override;
  Status focus(std::string_view label) override;
  Status set_always_on_top(std::string_view label, bool on_top) override;
  Status set_size(std::string_view label, LogicalSize size) override;
  Status set_position(std::string_view label, PhysicalPosition position) override;
  Status center(std::string_view label) override;

  // --- EventSink -------------------------------------------------------------
  void emit(std::string_view event, const CompactJson& payload) override;
  // Listeners run on the emitting thread, in emission order.
  using EventListener = std::function<void(const std::string& name, const CompactJson& payload)>;
  void add_event_listener(EventListener listener);

  // --- Notifier, SystemClipboard ------------------------------------------------
  Status notify(std::string_view title, std::string_view body) override;
  Status notify_with_actions(const Notice& notice, Answer on_answer) override;
  Outcome<std::optional<std::string>> read_text() override;
  Status write_text(std::string_view text) override;
  Outcome<ClipboardContent> read() override;
  Status write_image(std::string_view png, uint32_t width, uint32_t height) override;

  // --- FolderWatcher: reports only the changes simulated below ------------------
  struct WatchedFolder;  // what the platform and one watch share
  Outcome<std::unique_ptr<FolderWatch>> watch(const std::filesystem::path& folder,
                                              std::function<void()> on_changes) override;

  // --- HotKeys, Tray, AppShell ----------------------------------------------------
  void set_handler(Handler handler) override;
  Status register_shortcut(const Shortcut& shortcut) override;
  Status install(TraySpec description) override;
  void show_status(const TrayStatus& status) override;
  // --- ProgramRunner: records each start; the test says how it ends ---------------
  Status start(const ProgramRun& run, Ended ended) override;
  // --- FolderPicker: no dialog, unless a test plays the person --------------------
  Outcome<FolderAnswer> choose_folder(const FolderQuestion& question) override;
  std::optional<std::filesystem::path> application_data_folder() override;
  bool request_exit(int status) override;
  Outcome<LoginStart> login_start() override;
  Status set_login_start(LoginStart start) override;

  // --- DesktopShortcuts: the desktop simulate_desktop_shortcuts() describes ------
  Outcome<ShortcutSetup> setup() override;
  // On a desktop whose binding is kDesktopSettings, sets `set_up`; elsewhere
  // fails, as the desktop has nothing to set up.
  Status add_to_desktop() override;
  Status remove_from_desktop() override;

  // --- Simulation: what the OS or the user would do ----------------------------
  // Makes every later request `op` on `window` fail with `text` ("*" matches
  // any window). Ops are the request names in the log ("show", "is_visible"...).
  void fail(const std::string& window, const std::string& op, const std::string& text);
  void clear_failures();
  void fail_notifications(std::optional<std::string> text);
  void fail_clipboard(std::optional<std::string> read_error,
                      std::optional<std::string> write_error);
  void refuse_shortcut(const std::string& text_form, const std::string& error);
  void fail_tray(std::optional<std::string> text);
  // nullopt: the application data folder cannot be resolved.
  void set_application_data_folder(std::optional<std::filesystem::path> folder);
  // Called (without the lock) when the core asks to exit.
  void on_exit_request(std::function<void(int)> handler);
  // Makes reading and changing the login start fail with `text`.
  void fail_login_start(std::optional<std::string> text);
  // The desktop whose key bindings are simulated (at first one that lets
  // vyn take the keys, as X11 does).
  void simulate_desktop_shortcuts(ShortcutSetup setup);
  // Makes reading and changing the desktop's shortcuts fail with `text`.
  void fail_desktop_shortcuts(std::optional<std::string> text);

  // Another program changed these files: each watch of a path's folder
  // records the path's name and is told (on the calling thread).
  void change_files(const std::vector<std::filesystem::path>& paths);
  // The system lost track of changes: every watch reports an overflow.
  void lose_file_changes();
  // Makes later watch() calls fail with `text` (nullopt: they work again).
  void fail_folder_watch(std::optional<std::string> text);

  // The user copies text elsewhere (nullopt: the clipboard holds no text).
  void set_clipboard(std::optional<std::string> text);
  // The user copies an image elsewhere: `bytes` offered as `offered_as`
  // ("image/png"), perhaps with text or HTML beside it. An image larger than
  // the clipboard's limit comes with its size only, as a desktop's would.
  void set_clipboard_image(std::string bytes, std::string offered_as,
                           std::optional<std::string> text = std::nullopt,
                           std::optional<std::string> html = std::nullopt);
  // The user presses or releases a global key combination. Only registered
  // combinations reach the handler.
  void press_shortcut(const Shortcut& shortcut, KeyState state);
  // The user answers the notice at `index` in notifications() with a
  // button's key or kNoticeClicked. False when that notice takes no answer
  // (a plain one, or one answered already).
  bool answer_notification(size_t index, std::string_view key);
  // Later program starts fail with `text` (nullopt: they work again).
  void fail_program_starts(std::optional<std::string> text);
  // The program started `index`-th (in program_starts()) ends with `outcome`.
  // False when there is no such start or it ended already.
  bool end_program(size_t index, Status outcome);
  // From now on `person` answers every folder dialog (called on the asking
  // thread, without the lock); null: there is no dialog (kNoDialog), as at
  // first.
  using FolderDialogPerson = std::function<Outcome<FolderAnswer>(const FolderQuestion&)>;
  void simulate_folder_dialog(FolderDialogPerson person);
  // The user picks a tray menu item, or clicks the icon. False without a tray.
  bool click_tray_menu(const std::string& item_id);
  bool click_tray_icon(const TrayIconEvent& event);

  // --- Inspection ----------------------------------------------------------------
  // The logs of requests, events and notifications keep the most recent
  // entries only, so a long-running host does not grow with its history.
  static constexpr size_t kDefaultLogLimit = 1000;
  std::optional<WindowState> window(std::string_view label);
  std::vector<Request> requests();
  void clear_requests();
  // The most recent events, oldest first (at most the event log limit).
  std::vector<Event> events();
  void clear_events();
  // Every event emitted since start, whether still in the log or not.
  uint64_t events_emitted();
  // How many events the log keeps; 0 keeps none (the browser host streams
  // them and needs no record). Older entries are dropped at once.
  void set_event_log_limit(size_t limit);
  std::vector<Notification> notifications();
  std::optional<std::string> clipboard();
  // The image on the simulated clipboard (what the core copied, or the user).
  std::optional<OfferedImage> clipboard_image();
  // How many times the core has read the clipboard.
  uint64_t clipboard_reads();
  std::vector<Shortcut> registered_shortcuts();
  std::optional<TraySpec> tray();
  // What the icon shows of the focus session (nullopt: never set), and how
  // many times it was set.
  std::optional<TrayStatus> tray_status();
  uint64_t tray_status_updates();
  std::vector<ProgramStart> program_starts();
  // Every folder dialog asked for, answered or not, oldest first.
  std::vector<FolderQuestion> folder_questions();
  std::optional<int> exit_status();
  // The whole simulated state as JSON (windows, requests, notifications,
  // clipboard (its text, and its image's type and size) and its read count,
  // shortcuts, tray, exit, the start at login and whether the desktop's
  // shortcuts are set up).
  Json snapshot();

 private:
  // Runs a request: logs it, applies an injected failure or `apply`.
  template <typename Apply>
  Status request(std::string_view label, const char* op, Apply apply);
  std::optional<std::string> injected_failure(std::string_view label, const char* op);
  WindowState* find_locked(std::string_view label);

  Clock& clock_;
  Platform platform_;
  std::mutex mutex_;
  // Guarded by mutex_:
  std::map<std::string, WindowState, std::less<>> windows_;
  std::deque<Request> requests_;
  std::map<std::pair<std::string, std::string>, std::string> failures_;
  // The last events as emitted: a payload is shared with the listeners,
  // never copied, and a payload written on demand is written only if a
  // listener or a reader of the log asks for it.
  struct RecordedEvent {
    std::string name;
    CompactJson payload;
  };
  std::deque<RecordedEvent> events_;
  size_t event_log_limit_ = kDefaultLogLimit;
  uint64_t events_emitted_ = 0;
  std::deque<Notification> notifications_;
  std::deque<Answer> notification_answers_;  // one per notification; empty once used
  std::optional<TrayStatus> tray_status_;
  uint64_t tray_status_updates_ = 0;
  std::vector<ProgramStart> program_starts_;
  std::vector<Ended> program_ends_;
  std::optional<std::string> program_start_failure_;
  FolderDialogPerson folder_dialog_person_;
  std::vector<FolderQuestion> folder_questions_;
  std::optional<std::string> notification_failure_;
  std::optional<std::string> clipboard_;
  std::optional<std::string> clipboard_html_;
  std::optional<OfferedImage> clipboard_image_;
  std::optional<std::string> clipboard_read_failure_;
  std::optional<std::string> clipboard_write_failure_;
  uint64_t clipboard_reads_ = 0;
  std::vector<Shortcut> registered_;
  std::map<std::string, std::string> refused_shortcuts_;
  std::optional<TraySpec> tray_;
  std::optional<std::string> tray_failure_;
  std::optional<std::optional<std::filesystem::path>> data_folder_override_;
  std::optional<int> exit_status_;
  LoginStart login_start_ = LoginStart::Off;
  std::optional<std::string> login_start_failure_;
  ShortcutSetup shortcut_setup_;
  std::optional<std::string> shortcut_setup_failure_;
  std::function<void(int)> exit_handler_;
  // Applies `change` to each live watch (under its lock); those it reports
  // changed are told afterwards, outside every lock.
  void tell_watches(const std::function<bool(WatchedFolder&)>& change);
  std::vector<std::weak_ptr<WatchedFolder>> watched_;
  std::optional<std::string> folder_watch_failure_;
  Handler hot_key_handler_;
  // Listeners are added before events flow; emission order is kept by
  // emit_mutex_, taken around delivery.
  std::mutex emit_mutex_;
  std::vector<EventListener> listeners_;
};

}  // namespace vyn
