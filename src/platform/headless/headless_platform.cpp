/*
 * Stands in for a desktop in memory: interface calls change plain fields and are partly logged,
 * and the simulation methods play the user, the desktop and its failures. State is guarded by
 * mutex_. Handlers for keys, tray, exit, programs, folders and notification answers are taken out
 * under that lock and called after it is released, so they can call back into the platform. Event
 * listeners are the exception in that they run under a second lock, emit_mutex_, which keeps
 * deliveries in order. The inspection methods return copies, and snapshot() gathers much of the
 * state as JSON.
 */
#include "platform/headless/headless_platform.h"

#include <algorithm>
#include <utility>

#include "platform/window_definitions.h"

namespace vyn {
namespace {

// Logical sizes are subtracted from the screen and used as physical positions without conversion,
// which amounts to a scale factor of 1.
PhysicalPosition centered(LogicalSize size) {
  return {(HeadlessPlatform::kScreenWidth - size.width) / 2,
          (HeadlessPlatform::kScreenHeight - size.height) / 2};
}

Json to_json(const HeadlessPlatform::WindowState& state) {
  Json json = Json::object();
  json["exists"] = state.exists;
  json["visible"] = state.visible;
  json["minimized"] = state.minimized;
  json["maximized"] = state.maximized;
  json["focused"] = state.focused;
  json["alwaysOnTop"] = state.always_on_top;
  json["position"] = Json{{"x", state.position.x}, {"y", state.position.y}};
  json["size"] = Json{{"width", state.size.width}, {"height", state.size.height}};
  return json;
}

}  // namespace

// platform_ mostly points back at this object, which plays those services itself; files, images
// and text recognition come from the caller. Its initialiser reads clock_, so clock_ must be
// declared before platform_ in the class.
HeadlessPlatform::HeadlessPlatform(Clock& clock, FileSystem& files, ImageCodec& images,
                                   TextRecognizer& text_recognizer)
    : clock_(clock),
      platform_{.windows = *this,
                .events = *this,
                .notifier = *this,
                .clipboard = *this,
                .hot_keys = *this,
                .tray = *this,
                .shell = *this,
                .clock = clock_,
                .folders = *this,
                .files = files,
                .programs = this,
                .shortcut_setup = *this,
                .images = images,
                .text_recognizer = text_recognizer,
                .folder_picker = *this} {
  // Each defined window gets its entry here, whether shown or not, so requests can find it by
  // label. One that is visible at start also starts focused, and one that is not centered keeps
  // the default position.
  for (const WindowDefinition& definition : window_definitions()) {
    WindowState state;
    state.visible = definition.visible_at_start;
    state.focused = definition.visible_at_start;
    state.always_on_top = definition.always_on_top;
    state.size = definition.size;
    if (definition.centered) state.position = centered(definition.size);
    windows_.emplace(std::string(definition.label), state);
  }
}

// The caller must hold mutex_ and use the pointer only while holding it. A closed window keeps its
// map entry, but is reported here just like an unknown label.
HeadlessPlatform::WindowState* HeadlessPlatform::find_locked(std::string_view label) {
  auto found = windows_.find(label);
  if (found == windows_.end() || !found->second.exists) return nullptr;
  return &found->second;
}

std::optional<std::string> HeadlessPlatform::injected_failure(std::string_view label,
                                                              const char* op) {
  // The window's own entry is tried before "*". With failures set for {"main", "show"} and {"*",
  // "show"}, showing "main" gives the first text and showing another window the second. The caller
  // holds mutex_.
  for (const std::string& window : {std::string(label), std::string("*")}) {
    auto found = failures_.find({window, op});
    if (found != failures_.end()) return found->second;
  }
  return std::nullopt;
}

// The common path of the window operations: log, injected failure, lookup, change. The change runs
// with mutex_ held, so it should touch only the window state and not call the public methods,
// which lock again.
template <typename Apply>
Status HeadlessPlatform::request(std::string_view label, const char* op, Apply apply) {
  std::lock_guard lock(mutex_);
  // Logged before anything can fail, so refused requests and those for missing windows appear in
  // requests() too. The oldest entry goes once the limit is passed.
  requests_.push_back({std::string(label), op});
  if (requests_.size() > kDefaultLogLimit) requests_.pop_front();
  // Checked before the lookup, so an injected failure also wins over "window not found".
  if (auto failure = injected_failure(label, op)) return std::unexpected(*failure);
  WindowState* window = find_locked(label);
  if (window == nullptr) return std::unexpected("window not found: " + std::string(label));
  apply(*window);
  return {};
}

// --- WindowShell ---------------------------------------------------------------

bool HeadlessPlatform::exists(std::string_view label) {
  // Unlike the queries below, this one is not logged and cannot be made to fail.
  std::lock_guard lock(mutex_);
  return find_locked(label) != nullptr;
}

Outcome<bool> HeadlessPlatform::is_visible(std::string_view label) {
  bool visible = false;
  // Goes through request() like a change does, so the query is logged and can fail; the captured
  // flag is meaningful only when the status is good.
  auto status = request(label, "is_visible", [&](WindowState& w) { visible = w.visible; });
  if (!status) return std::unexpected(status.error());
  return visible;
}

Outcome<bool> HeadlessPlatform::is_maximized(std::string_view label) {
  bool maximized = false;
  auto status = request(label, "is_maximized", [&](WindowState& w) { maximized = w.maximized; });
  if (!status) return std::unexpected(status.error());
  return maximized;
}

Status HeadlessPlatform::show(std::string_view label) {
  // Showing does not give focus; that takes a separate focus() call.
  return request(label, "show", [&](WindowState& w) { w.visible = true; });
}

Status HeadlessPlatform::hide(std::string_view label) {
  // A hidden window cannot keep the focus, and no other window receives it instead.
  return request(label, "hide", [&](WindowState& w) {
    w.visible = false;
    w.focused = false;
  });
}

Status HeadlessPlatform::minimize(std::string_view label) {
  // The visible flag stays as it was: a minimized window still answers is_visible() with true if
  // it was shown.
  return request(label, "minimize", [&](WindowState& w) {
    w.minimized = true;
    w.focused = false;
  });
}

Status HeadlessPlatform::unminimize(std::string_view label) {
  return request(label, "unminimize", [&](WindowState& w) { w.minimized = false; });
}

Status HeadlessPlatform::maximize(std::string_view label) {
  return request(label, "maximize", [&](WindowState& w) { w.maximized = true; });
}

Status HeadlessPlatform::unmaximize(std::string_view label) {
  return request(label, "unmaximize", [&](WindowState& w) { w.maximized = false; });
}

Status HeadlessPlatform::close(std::string_view label) {
  return request(label, "close", [&](WindowState& w) {
    // Resets everything to defaults but keeps the entry, so window() and snapshot() still show the
    // label as closed while later requests for it fail.
    w = WindowState{};
    w.exists = false;
  });
}

Status HeadlessPlatform::focus(std::string_view label) {
  return request(label, "focus", [&](WindowState& w) {
    // The loop also reaches the target window, so its own flag must be set afterwards. This order
    // leaves exactly one window focused.
    for (auto& [name, other] : windows_) other.focused = false;
    w.focused = true;
  });
}

Status HeadlessPlatform::set_always_on_top(std::string_view label, bool on_top) {
  // The two directions have separate operation names, so the log tells them apart and a failure
  // can be injected for just one.
  return request(label, on_top ? "set_always_on_top" : "unset_always_on_top",
                 [&](WindowState& w) { w.always_on_top = on_top; });
}

Status HeadlessPlatform::set_size(std::string_view label, LogicalSize size) {
  return request(label, "set_size", [&](WindowState& w) { w.size = size; });
}

Status HeadlessPlatform::set_position(std::string_view label, PhysicalPosition position) {
  return request(label, "set_position", [&](WindowState& w) { w.position = position; });
}

Status HeadlessPlatform::center(std::string_view label) {
  // Uses the size at this moment; a later set_size() leaves the position alone.
  return request(label, "center", [&](WindowState& w) { w.position = centered(w.size); });
}

// --- EventSink -------------------------------------------------------------------

void HeadlessPlatform::emit(std::string_view event, const CompactJson& payload) {
  // Held until the last listener returns, so concurrent emits reach the listeners one after
  // another and in the order of the log. mutex_ is taken inside it and released before the
  // listeners run, so they can inspect the platform.
  std::lock_guard emitting(emit_mutex_);
  const std::string name(event);
  {
    std::lock_guard lock(mutex_);
    // Counts events even when logging is off or old ones have been dropped. With a limit of 2,
    // emitting a, b and c leaves b and c in the log and adds 3 here.
    ++events_emitted_;
    if (event_log_limit_ > 0) {
      events_.push_back({name, payload});
      if (events_.size() > event_log_limit_) events_.pop_front();
    }
  }
  for (const EventListener& listener : listeners_) listener(name, payload);
}

void HeadlessPlatform::add_event_listener(EventListener listener) {
  // The listener list is guarded by emit_mutex_, not mutex_, because emit() walks it under that
  // lock. A listener added now gets only later events.
  std::lock_guard emitting(emit_mutex_);
  listeners_.push_back(std::move(listener));
}

// --- Notifier, SystemClipboard ------------------------------------------------------

Status HeadlessPlatform::notify(std::string_view title, std::string_view body) {
  std::lock_guard lock(mutex_);
  // A failed notification leaves no trace in the log.
  if (notification_failure_) return std::unexpected(*notification_failure_);
  notifications_.push_back({std::string(title), std::string(body)});
  // An empty answer keeps this list in step with notifications_: the same index must mean the same
  // notification in both, so both also drop their oldest entry together.
  notification_answers_.emplace_back();
  if (notifications_.size() > kDefaultLogLimit) {
    notifications_.pop_front();
    notification_answers_.pop_front();
  }
  return {};
}

Status HeadlessPlatform::notify_with_actions(const Notice& notice, Answer on_answer) {
  std::lock_guard lock(mutex_);
  if (notification_failure_) return std::unexpected(*notification_failure_);
  notifications_.push_back({notice.title, notice.body, notice.actions});
  notification_answers_.push_back(std::move(on_answer));
  if (notifications_.size() > kDefaultLogLimit) {
    notifications_.pop_front();
    notification_answers_.pop_front();
  }
  return {};
}

// The index counts from the oldest notification still kept, so it shifts by one whenever a full
// log drops an entry. False means that there is no such notification, that it takes no answer, or
// that it was answered already.
bool HeadlessPlatform::answer_notification(size_t index, std::string_view key) {
  Answer answer;
  {
    std::lock_guard lock(mutex_);
    if (index >= notification_answers_.size() || !notification_answers_[index]) return false;
    answer = std::move(notification_answers_[index]);
    // Cleared explicitly, since a move does not promise to leave its source empty. The empty slot
    // is what makes a second answer return false.
    notification_answers_[index] = nullptr;
  }
  answer(key);
  return true;
}

Outcome<std::optional<std::string>> HeadlessPlatform::read_text() {
  std::lock_guard lock(mutex_);
  // Counted before the failure check, so failed reads count as well.
  ++clipboard_reads_;
  if (clipboard_read_failure_) return std::unexpected(*clipboard_read_failure_);
  return clipboard_;
}

Status HeadlessPlatform::write_text(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (clipboard_write_failure_) return std::unexpected(*clipboard_write_failure_);
  // A write replaces the whole clipboard: without the resets below, an earlier image would be
  // offered beside the new text.
  clipboard_ = std::string(text);
  clipboard_html_.reset();
  clipboard_image_.reset();
  return {};
}

Outcome<ClipboardContent> HeadlessPlatform::read() {
  std::lock_guard lock(mutex_);
  ++clipboard_reads_;
  if (clipboard_read_failure_) return std::unexpected(*clipboard_read_failure_);
  ClipboardContent content{.text = clipboard_, .html = std::nullopt, .image = clipboard_image_};
  // As a desktop reads it: the HTML only for an image without text.
  if (clipboard_image_ && !clipboard_) content.html = clipboard_html_;
  return content;
}

// The two dimensions are ignored; only the bytes, their type and their size are kept.
Status HeadlessPlatform::write_image(std::string_view png, uint32_t, uint32_t) {
  std::lock_guard lock(mutex_);
  if (clipboard_write_failure_) return std::unexpected(*clipboard_write_failure_);
  clipboard_.reset();
  clipboard_html_.reset();
  clipboard_image_ = OfferedImage{std::string(png), "image/png", png.size()};
  return {};
}

// --- HotKeys, Tray, AppShell ------------------------------------------------------------

void HeadlessPlatform::set_handler(Handler handler) {
  std::lock_guard lock(mutex_);
  hot_key_handler_ = std::move(handler);
}

Status HeadlessPlatform::register_shortcut(const Shortcut& shortcut) {
  std::lock_guard lock(mutex_);
  // Refusals are matched on the text form, the same key refuse_shortcut() stores. A refused
  // shortcut is not recorded, so press_shortcut() ignores it.
  if (auto refused = refused_shortcuts_.find(shortcut.text_form());
      refused != refused_shortcuts_.end()) {
    return std::unexpected(refused->second);
  }
  // Duplicates are not filtered: registering twice lists the shortcut twice, though a press still
  // calls the handler once.
  registered_.push_back(shortcut);
  return {};
}

Status HeadlessPlatform::install(TraySpec description) {
  std::lock_guard lock(mutex_);
  if (tray_failure_) return std::unexpected(*tray_failure_);
  // A second install replaces the first tray and its handlers, but leaves the last status and the
  // update count.
  tray_ = std::move(description);
  return {};
}

std::optional<std::filesystem::path> HeadlessPlatform::application_data_folder() {
  std::lock_guard lock(mutex_);
  // Without an override, the answer is the real XDG folder of the process.
  if (data_folder_override_) return *data_folder_override_;
  return xdg_application_data_folder();
}

bool HeadlessPlatform::request_exit(int status) {
  std::function<void(int)> handler;
  {
    std::lock_guard lock(mutex_);
    // Recorded even when no handler is set, so exit_status() shows the request either way. The
    // process itself is not ended here.
    exit_status_ = status;
    handler = exit_handler_;
  }
  if (handler) handler(status);
  return true;
}

// --- Simulation --------------------------------------------------------------------------

void HeadlessPlatform::fail(const std::string& window, const std::string& op,
                            const std::string& text) {
  std::lock_guard lock(mutex_);
  // Stays in force for each matching request until clear_failures(); a second call for the same
  // pair replaces the text. The window may be "*" for any label.
  failures_[{window, op}] = text;
}

void HeadlessPlatform::clear_failures() {
  std::lock_guard lock(mutex_);
  failures_.clear();
}

// A text makes both kinds of notification fail until nullopt is passed; the other failure switches
// that take an optional text work the same way.
void HeadlessPlatform::fail_notifications(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  notification_failure_ = std::move(text);
}

void HeadlessPlatform::fail_clipboard(std::optional<std::string> read_error,
                                      std::optional<std::string> write_error) {
  std::lock_guard lock(mutex_);
  // Each call sets both sides, so passing nullopt for one ends an earlier failure there.
  clipboard_read_failure_ = std::move(read_error);
  clipboard_write_failure_ = std::move(write_error);
}

void HeadlessPlatform::refuse_shortcut(const std::string& text_form, const std::string& error) {
  std::lock_guard lock(mutex_);
  // Affects later registrations only; a shortcut registered before stays registered.
  refused_shortcuts_[text_form] = error;
}

void HeadlessPlatform::fail_tray(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  tray_failure_ = std::move(text);
}

void HeadlessPlatform::set_application_data_folder(std::optional<std::filesystem::path> folder) {
  std::lock_guard lock(mutex_);
  data_folder_override_ = std::move(folder);
}

void HeadlessPlatform::on_exit_request(std::function<void(int)> handler) {
  std::lock_guard lock(mutex_);
  exit_handler_ = std::move(handler);
}

void HeadlessPlatform::set_clipboard(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  // Acts as another program's copy: injected write failures do not apply, and nullopt without an
  // image leaves the clipboard empty.
  clipboard_ = std::move(text);
  clipboard_html_.reset();
  clipboard_image_.reset();
}

void HeadlessPlatform::set_clipboard_image(std::string bytes, std::string offered_as,
                                           std::optional<std::string> text,
                                           std::optional<std::string> html) {
  std::lock_guard lock(mutex_);
  // Taken before the bytes may be cleared: an image over the limit is offered with no bytes but
  // its true size, while one exactly at the limit is kept whole.
  const uint64_t size = bytes.size();
  if (size > kMaxOfferedImageBytes) bytes.clear();
  clipboard_image_ = OfferedImage{std::move(bytes), std::move(offered_as), size};
  clipboard_ = std::move(text);
  clipboard_html_ = std::move(html);
}

void HeadlessPlatform::press_shortcut(const Shortcut& shortcut, KeyState state) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    bool registered = false;
    for (const Shortcut& known : registered_) registered = registered || known == shortcut;
    // As on a desktop, a combination nobody registered does not reach the handler.
    if (!registered) return;
    handler = hot_key_handler_;
  }
  if (handler) handler(shortcut, state);
}

void HeadlessPlatform::show_status(const TrayStatus& status) {
  std::lock_guard lock(mutex_);
  // A status sent before the tray is installed is dropped and not counted, rather than kept for
  // later.
  if (!tray_) return;
  tray_status_ = status;
  ++tray_status_updates_;
}

Status HeadlessPlatform::start(const ProgramRun& run, Ended ended) {
  std::lock_guard lock(mutex_);
  if (program_start_failure_) return std::unexpected(*program_start_failure_);
  // Only recorded; nothing is run. program_starts_ and program_ends_ grow together and are not
  // trimmed, so an index stays valid for end_program().
  program_starts_.push_back({run, false});
  program_ends_.push_back(std::move(ended));
  return {};
}

void HeadlessPlatform::fail_program_starts(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  program_start_failure_ = std::move(text);
}

bool HeadlessPlatform::end_program(size_t index, Status outcome) {
  Ended ended;
  {
    std::lock_guard lock(mutex_);
    if (index >= program_starts_.size() || program_starts_[index].ended) return false;
    // Set under the lock before the callback runs, so of two calls for the same index only one
    // reports the end.
    program_starts_[index].ended = true;
    ended = std::move(program_ends_[index]);
  }
  if (ended) ended(std::move(outcome));
  return true;
}

Outcome<FolderAnswer> HeadlessPlatform::choose_folder(const FolderQuestion& question) {
  FolderDialogPerson person;
  {
    std::lock_guard lock(mutex_);
    // Recorded even when nobody is there to answer.
    folder_questions_.push_back(question);
    // Copied so that the answer is worked out without mutex_ held; it may take long or use the
    // platform.
    person = folder_dialog_person_;
  }
  // Having no dialog is an ordinary answer, not a failed Outcome.
  if (!person) return FolderAnswer{FolderAnswer::Kind::kNoDialog, {}};
  return person(question);
}

void HeadlessPlatform::simulate_folder_dialog(FolderDialogPerson person) {
  std::lock_guard lock(mutex_);
  folder_dialog_person_ = std::move(person);
}

std::vector<FolderQuestion> HeadlessPlatform::folder_questions() {
  std::lock_guard lock(mutex_);
  return folder_questions_;
}

bool HeadlessPlatform::click_tray_menu(const std::string& item_id) {
  std::function<void(std::string_view)> handler;
  {
    std::lock_guard lock(mutex_);
    // False means only that no tray is installed. The item id is not compared with the menu's
    // items, and a tray without a handler still returns true.
    if (!tray_) return false;
    handler = tray_->on_menu;
  }
  if (handler) handler(item_id);
  return true;
}

bool HeadlessPlatform::click_tray_icon(const TrayIconEvent& event) {
  std::function<void(const TrayIconEvent&)> handler;
  {
    std::lock_guard lock(mutex_);
    if (!tray_) return false;
    handler = tray_->on_icon;
  }
  if (handler) handler(event);
  return true;
}

// --- Inspection ----------------------------------------------------------------------------

std::optional<HeadlessPlatform::WindowState> HeadlessPlatform::window(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto found = windows_.find(label);
  // Nullopt is for labels that were never defined; a closed window is returned with exists set to
  // false.
  if (found == windows_.end()) return std::nullopt;
  return found->second;
}

Outcome<LoginStart> HeadlessPlatform::login_start() {
  std::lock_guard lock(mutex_);
  if (login_start_failure_) return failure(*login_start_failure_);
  return login_start_;
}

Status HeadlessPlatform::set_login_start(LoginStart start) {
  std::lock_guard lock(mutex_);
  // The same failure text serves reading and changing, and a failed change leaves the setting as
  // it was.
  if (login_start_failure_) return failure(*login_start_failure_);
  login_start_ = start;
  return {};
}

void HeadlessPlatform::fail_login_start(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  login_start_failure_ = std::move(text);
}

Outcome<ShortcutSetup> HeadlessPlatform::setup() {
  std::lock_guard lock(mutex_);
  if (shortcut_setup_failure_) return failure(*shortcut_setup_failure_);
  return shortcut_setup_;
}

Status HeadlessPlatform::add_to_desktop() {
  std::lock_guard lock(mutex_);
  if (shortcut_setup_failure_) return failure(*shortcut_setup_failure_);
  // Only shortcuts bound through the desktop's settings can be added or removed; any other binding
  // fails here with set_up unchanged. An injected failure comes before this check.
  if (shortcut_setup_.binding != KeyBinding::kDesktopSettings) {
    return failure("there is nothing to set up on this desktop");
  }
  shortcut_setup_.set_up = true;
  return {};
}

Status HeadlessPlatform::remove_from_desktop() {
  std::lock_guard lock(mutex_);
  if (shortcut_setup_failure_) return failure(*shortcut_setup_failure_);
  if (shortcut_setup_.binding != KeyBinding::kDesktopSettings) {
    return failure("there is nothing to set up on this desktop");
  }
  shortcut_setup_.set_up = false;
  return {};
}

void HeadlessPlatform::simulate_desktop_shortcuts(ShortcutSetup setup) {
  std::lock_guard lock(mutex_);
  // Replaces the whole setup, including a set_up flag changed by add_to_desktop() or
  // remove_from_desktop().
  shortcut_setup_ = std::move(setup);
}

void HeadlessPlatform::fail_desktop_shortcuts(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  shortcut_setup_failure_ = std::move(text);
}

std::vector<HeadlessPlatform::Request> HeadlessPlatform::requests() {
  std::lock_guard lock(mutex_);
  return {requests_.begin(), requests_.end()};
}

void HeadlessPlatform::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

std::vector<HeadlessPlatform::Event> HeadlessPlatform::events() {
  // Records are copied under the lock and their payloads turned into trees after it, so a long log
  // does not hold up emit() during the conversion.
  std::vector<RecordedEvent> recorded;
  {
    std::lock_guard lock(mutex_);
    recorded.assign(events_.begin(), events_.end());
  }
  std::vector<Event> events;
  events.reserve(recorded.size());
  for (const RecordedEvent& event : recorded) {
    events.push_back({event.name, event.payload.tree()});
  }
  return events;
}

uint64_t HeadlessPlatform::events_emitted() {
  std::lock_guard lock(mutex_);
  return events_emitted_;
}

void HeadlessPlatform::set_event_log_limit(size_t limit) {
  std::lock_guard lock(mutex_);
  // Zero turns logging off and empties the log below; a smaller limit drops the oldest events.
  // With five events logged, a limit of 2 leaves the last two. The emitted count does not change.
  event_log_limit_ = limit;
  while (events_.size() > limit) events_.pop_front();
}

void HeadlessPlatform::clear_events() {
  std::lock_guard lock(mutex_);
  // Leaves events_emitted_ alone, so that counter keeps rising across clears.
  events_.clear();
}

std::vector<HeadlessPlatform::Notification> HeadlessPlatform::notifications() {
  std::lock_guard lock(mutex_);
  return {notifications_.begin(), notifications_.end()};
}

uint64_t HeadlessPlatform::clipboard_reads() {
  std::lock_guard lock(mutex_);
  return clipboard_reads_;
}

std::optional<std::string> HeadlessPlatform::clipboard() {
  std::lock_guard lock(mutex_);
  return clipboard_;
}

std::optional<OfferedImage> HeadlessPlatform::clipboard_image() {
  std::lock_guard lock(mutex_);
  return clipboard_image_;
}

std::vector<Shortcut> HeadlessPlatform::registered_shortcuts() {
  std::lock_guard lock(mutex_);
  return registered_;
}

std::optional<TraySpec> HeadlessPlatform::tray() {
  std::lock_guard lock(mutex_);
  return tray_;
}

std::optional<TrayStatus> HeadlessPlatform::tray_status() {
  std::lock_guard lock(mutex_);
  return tray_status_;
}

uint64_t HeadlessPlatform::tray_status_updates() {
  std::lock_guard lock(mutex_);
  return tray_status_updates_;
}

std::vector<HeadlessPlatform::ProgramStart> HeadlessPlatform::program_starts() {
  std::lock_guard lock(mutex_);
  return program_starts_;
}

std::optional<int> HeadlessPlatform::exit_status() {
  std::lock_guard lock(mutex_);
  return exit_status_;
}

Json HeadlessPlatform::snapshot() {
  // Held throughout, so the parts of the snapshot belong to the same moment. The fields are read
  // directly rather than through the inspection methods, which would lock again.
  std::lock_guard lock(mutex_);
  Json json = Json::object();
  Json windows = Json::object();
  for (const auto& [label, state] : windows_) {
    Json window = to_json(state);
    // A closed window has no meaningful position, so null replaces the default coordinates.
    if (!state.exists) window["position"] = nullptr;
    windows[label] = std::move(window);
  }
  json["windows"] = std::move(windows);
  Json requests = Json::array();
  for (const Request& request : requests_) {
    requests.push_back({{"window", request.window}, {"op", request.op}});
  }
  json["requests"] = std::move(requests);
  Json notifications = Json::array();
  for (const Notification& notification : notifications_) {
    notifications.push_back({{"title", notification.title}, {"body", notification.body}});
  }
  json["notifications"] = std::move(notifications);
  json["clipboard"] = clipboard_ ? Json(*clipboard_) : Json(nullptr);
  // Describes the image without its data. The size is the one offered, even if the bytes were
  // dropped for being too large.
  json["clipboardImage"] = clipboard_image_ ? Json{{"offeredAs", clipboard_image_->offered_as},
                                                   {"bytes", clipboard_image_->size}}
                                            : Json(nullptr);
  json["clipboardReads"] = clipboard_reads_;
  Json shortcuts = Json::array();
  for (const Shortcut& shortcut : registered_) shortcuts.push_back(shortcut.text_form());
  json["shortcuts"] = std::move(shortcuts);
  if (tray_) {
    Json items = Json::array();
    for (const TrayMenuItem& item : tray_->items) {
      items.push_back({{"id", item.id}, {"label", item.label}});
    }
    json["tray"] = {{"items", std::move(items)}, {"menuOnLeftClick", tray_->menu_on_left_click}};
  } else {
    json["tray"] = nullptr;
  }
  json["exitStatus"] = exit_status_ ? Json(*exit_status_) : Json(nullptr);
  json["startAtLogin"] = login_start_ == LoginStart::On;
  json["desktopShortcutsSetUp"] = shortcut_setup_.set_up;
  return json;
}

// --- FolderWatcher -----------------------------------------------------------------

// What a watch and the platform share: the platform adds names, the watch's
// owner takes them.
struct HeadlessPlatform::WatchedFolder {
  // Stored in normal form, because change_files() compares it with the parent of a normalized
  // path.
  std::filesystem::path folder;
  // Called with neither mutex_ nor this state's mutex held, so it can call take_changes()
  // directly.
  std::function<void()> on_changes;
  // Where both are needed, the platform's mutex_ is taken first and this one second; taking them
  // the other way round could deadlock.
  std::mutex mutex;
  FolderChanges pending;  // guarded by mutex
};

namespace {

// Holds the lasting reference to the shared state, while the platform keeps only weak ones.
// Destroying the watch is therefore all it takes to end it, with no call to unregister.
class HeadlessFolderWatch final : public FolderWatch {
 public:
  explicit HeadlessFolderWatch(std::shared_ptr<HeadlessPlatform::WatchedFolder> state)
      : state_(std::move(state)) {}
  FolderChanges take_changes() override;

 private:
  std::shared_ptr<HeadlessPlatform::WatchedFolder> state_;
};

}  // namespace

FolderChanges HeadlessFolderWatch::take_changes() {
  std::lock_guard lock(state_->mutex);
  // Hands over the collected changes and leaves an empty set in one step under the lock, so each
  // change is taken once and none is lost in between.
  return std::exchange(state_->pending, FolderChanges{});
}

Outcome<std::unique_ptr<FolderWatch>> HeadlessPlatform::watch(const std::filesystem::path& folder,
                                                              std::function<void()> on_changes) {
  std::lock_guard lock(mutex_);
  if (folder_watch_failure_) return std::unexpected(*folder_watch_failure_);
  auto state = std::make_shared<WatchedFolder>();
  state->folder = folder.lexically_normal();
  state->on_changes = std::move(on_changes);
  // Entries of destroyed watches are dropped here, when a new one is added, so the list does not
  // grow with every watch ever made.
  std::erase_if(watched_, [](const auto& weak) { return weak.expired(); });
  // Stores a weak reference, so it must come before the move below, which leaves state empty.
  watched_.push_back(state);
  return std::make_unique<HeadlessFolderWatch>(std::move(state));
}

// Works in two passes: under the locks, change edits each live watch's pending set and returns
// whether its owner should hear of it; the callbacks then run without locks. As change runs with
// both locks held, it should touch only the state it is given.
void HeadlessPlatform::tell_watches(const std::function<bool(WatchedFolder&)>& change) {
  std::vector<std::shared_ptr<WatchedFolder>> told;
  {
    std::lock_guard lock(mutex_);
    for (const auto& weak : watched_) {
      auto state = weak.lock();
      if (!state) continue;
      std::lock_guard pending_lock(state->mutex);
      // The move keeps the state alive in told, so pending_lock can still release its mutex and
      // the callback can run even if the watch is destroyed meanwhile.
      if (change(*state)) told.push_back(std::move(state));
    }
  }
  for (const auto& state : told) {
    if (state->on_changes) state->on_changes();
  }
}

void HeadlessPlatform::change_files(const std::vector<std::filesystem::path>& paths) {
  tell_watches([&paths](WatchedFolder& state) {
    bool any = false;
    for (const auto& path : paths) {
      const auto normal = path.lexically_normal();
      // Only direct children count, not files deeper down. "/w/x/../a.txt" normalizes to
      // "/w/a.txt", whose parent "/w" matches a watch on "/w", and the name recorded is "a.txt".
      if (normal.parent_path() != state.folder) continue;
      auto& names = state.pending.names;
      const std::string name = normal.filename().string();
      // A name is listed once until the owner takes it, however often the file changes; the owner
      // is still told of each later call.
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      any = true;
    }
    return any;
  });
}

void HeadlessPlatform::lose_file_changes() {
  tell_watches([](WatchedFolder& state) {
    // Reaches every live watch, whatever its folder. Names already pending stay beside the flag.
    state.pending.overflowed = true;
    return true;
  });
}

void HeadlessPlatform::fail_folder_watch(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  // Only new watch() calls fail; watches already running go on receiving changes.
  folder_watch_failure_ = std::move(text);
}

}  // namespace vyn
