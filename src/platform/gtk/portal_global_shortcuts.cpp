/*
 * Binds global shortcuts through a chain of asynchronous D-Bus calls to the desktop portal. Each
 * portal request answers twice: the method call returns a request path, then a Response signal on
 * that path carries the result and starts the next step. on_response_, request_path_,
 * response_subscription_ and answer_timeout_ describe the one request in flight, so a step must
 * finish before the next is sent. The chain ends in settle(), which stores the state and tells the
 * owner; key signals are passed on only once it is kBound. Callbacks hold weak links, so a late
 * one finds the object gone and does nothing.
 */
#include "platform/gtk/portal_global_shortcuts.h"

#include <algorithm>

#include "platform/application_id.h"
#include "platform/linux/glib_error.h"
#include "text/ascii_case.h"

namespace vyn::gtk {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";
// Fixed, so the desktop finds the person's keys again at the next start.
constexpr const char* kSessionToken = "vyn_global_shortcuts";
// A portal that takes longer than this to make a session (or list its
// shortcuts) is taken as absent; asking the person (BindShortcuts) may take
// as long as the person likes.
constexpr guint kAnswerSeconds = 15;
// Bounds only the method call's own reply. The Response has its own timer, kAnswerSeconds, started
// when the reply arrives, so a step that does not wait for the person can take up to about 15 + 15
// seconds.
constexpr int kCallMilliseconds = 15'000;

// The request object path the portal uses for `token` (documented by the
// portal): /org/freedesktop/portal/desktop/request/SENDER/TOKEN, SENDER
// being this connection's unique name without the ':' and with '_' for '.'.
std::string request_path(GDBusConnection* bus, const std::string& token) {
  // For example, the unique name ":1.42" becomes "1_42", and with token "vyn_1" the path is
  // /org/freedesktop/portal/desktop/request/1_42/vyn_1.
  std::string sender = g_dbus_connection_get_unique_name(bus);
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  std::ranges::replace(sender, '.', '_');
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// The XDG shortcut form of a key name ("Space" → "space", "KeyV" → "v").
std::string trigger_key(const std::string& key) {
  if (key == "Space") return "space";
  if (key == "Enter") return "Return";
  // The length checks keep longer names that merely start with "Key" or "Digit" from being cut:
  // "KeyV" gives "v" and "Digit1" gives "1", while any other length falls through unchanged.
  if (key.starts_with("Key") && key.size() == 4) {
    return std::string(1, text::to_ascii_lower(key[3]));
  }
  if (key.starts_with("Digit") && key.size() == 6) return key.substr(5);
  return key;  // "Tab", "Escape", "F1"… are keysym names already
}

}  // namespace

// The object's link_ holds the lasting shared pointer and callbacks hold weak copies, so resetting
// link_ makes every outstanding callback see an expired link.
struct PortalGlobalShortcuts::Link {
  PortalGlobalShortcuts* self;
};

namespace {

using Weak = std::weak_ptr<PortalGlobalShortcuts::Link>;

// Destroy notifier for the heap-allocated Weak given to signal subscriptions and timers. Plain
// D-Bus calls take no such notifier, so their callbacks own the data through a unique_ptr instead.
void forget_link(gpointer data) { delete static_cast<Weak*>(data); }

// Gives the object behind a callback's Weak, or null once its destructor has begun. The raw
// pointer does not keep the object alive, so use it within the callback and do not store it.
PortalGlobalShortcuts* alive(gpointer data) {
  auto link = static_cast<Weak*>(data)->lock();
  return link ? link->self : nullptr;
}

}  // namespace

// Modifiers come in a fixed order, whatever was pressed first: control, shift and "KeyV" give
// "CTRL+SHIFT+v". No modifiers leaves just the key name.
std::string PortalGlobalShortcuts::trigger(const Shortcut& shortcut) {
  std::string text;
  if (shortcut.control) text += "CTRL+";
  if (shortcut.alt) text += "ALT+";
  if (shortcut.shift) text += "SHIFT+";
  if (shortcut.super) text += "LOGO+";
  return text + trigger_key(shortcut.key);
}

// link_ and cancellable_ must exist before start() runs, since its first call uses both. The
// replies come later from the event loop, so on_state never runs inside the constructor.
PortalGlobalShortcuts::PortalGlobalShortcuts(GDBusConnection* bus, std::vector<Binding> bindings,
                                             KeyHandler on_key, StateHandler on_state)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      bindings_(std::move(bindings)),
      on_key_(std::move(on_key)),
      on_state_(std::move(on_state)),
      link_(std::make_shared<Link>(Link{this})),
      cancellable_(g_cancellable_new()) {
  start();
}

PortalGlobalShortcuts::~PortalGlobalShortcuts() {
  // The link goes first: cancelling still makes the pending calls' callbacks run later, and they
  // must find it expired. They then only free their own data.
  link_.reset();
  g_cancellable_cancel(cancellable_);
  for (guint subscription : {response_subscription_, activated_subscription_,
                             deactivated_subscription_, changed_subscription_}) {
    // An id of 0 means nothing is subscribed. Unsubscribing also releases the Weak held by the
    // subscription, through forget_link.
    if (subscription != 0) g_dbus_connection_signal_unsubscribe(bus_, subscription);
  }
  if (answer_timeout_ != 0) g_source_remove(answer_timeout_);
  // The desktop drops the session's shortcuts when told; it keeps the keys
  // chosen for them for the next session of the same token.
  if (!session_path_.empty()) {
    // Sent without a callback, as nobody is left to hear the answer. NO_AUTO_START keeps a portal
    // that has already gone from being started merely to close a session.
    g_dbus_connection_call(bus_, kPortal, session_path_.c_str(), "org.freedesktop.portal.Session",
                           "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000,
                           nullptr, nullptr, nullptr);
  }
  g_object_unref(cancellable_);
  g_object_unref(bus_);
}

// A binding counts as missing both when the desktop left its id out and when it listed it with an
// empty key description. Before the first take_keys() every binding is missing, so the result
// means something only after binding.
std::vector<std::string> PortalGlobalShortcuts::without_keys() const {
  std::vector<std::string> missing;
  for (const Binding& binding : bindings_) {
    auto found = keys_.find(binding.id);
    if (found == keys_.end() || found->second.empty()) missing.push_back(binding.description);
  }
  return missing;
}

// Each request needs its own token because the token names its Response path. The first request
// uses "vyn_1", the next "vyn_2".
std::string PortalGlobalShortcuts::next_token() { return "vyn_" + std::to_string(++tokens_); }

// Builds the a(sa{sv}) list used by both CreateSession and BindShortcuts: the binding id, then its
// description and preferred trigger. The result is a floating reference that the enclosing variant
// takes over, so callers do not unref it.
GVariant* PortalGlobalShortcuts::shortcuts_variant() const {
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  for (const Binding& binding : bindings_) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "description",
                          g_variant_new_string(binding.description.c_str()));
    g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                          g_variant_new_string(trigger(binding.shortcut).c_str()));
    g_variant_builder_add(&shortcuts, "(s@a{sv})", binding.id.c_str(),
                          g_variant_builder_end(&properties));
  }
  return g_variant_builder_end(&shortcuts);
}

// Any outcome of Register leads on to create_session(), provided the object still exists; the
// error is dropped, because registration is optional and only the session decides whether
// shortcuts work.
void PortalGlobalShortcuts::start() {
  // A program outside a sandbox says who it is first (portals from 1.18
  // on), so the desktop keeps its keys under its application id and names
  // it when it asks; older portals know no such call, and go by no id.
  g_dbus_connection_call(
      bus_, kPortal, kPortalPath, "org.freedesktop.host.portal.Registry", "Register",
      g_variant_new("(s@a{sv})", kApplicationId,
                    g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
      nullptr, G_DBUS_CALL_FLAGS_NONE, kCallMilliseconds, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Owning the Weak here frees it on every path, including the cancelled call whose object
        // is already gone.
        std::unique_ptr<Weak> link(static_cast<Weak*>(data));
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (reply != nullptr) g_variant_unref(reply);
        if (auto alive = link->lock()) alive->self->create_session();
      },
      new Weak(link_));
}

void PortalGlobalShortcuts::create_session() {
  const std::string token = next_token();
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token",
                        g_variant_new_string(kSessionToken));
  // Not in the interface's description, but what Plasma 5.27 registers.
  g_variant_builder_add(&options, "{sv}", "shortcuts", shortcuts_variant());
  // The lambda may capture a bare this: it is stored in on_response_, a member of this same
  // object, and is run only after the signal handler has found the object alive.
  request("CreateSession", g_variant_new("(@a{sv})", g_variant_builder_end(&options)), token,
          [this](guint32 code, GVariant* results) { session_created(code, results); });
}

// Keeps a single Response subscription, replacing the earlier one. request_path_ records what is
// being listened to, so the method reply can tell whether the portal chose another path.
void PortalGlobalShortcuts::listen_to_request(const std::string& path) {
  if (response_subscription_ != 0)
    g_dbus_connection_signal_unsubscribe(bus_, response_subscription_);
  request_path_ = path;
  response_subscription_ = g_dbus_connection_signal_subscribe(
      bus_, kPortal, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
         GVariant* parameters, gpointer data) {
        PortalGlobalShortcuts* self = alive(data);
        // A Response of another shape is ignored and leaves the request open, so a later
        // well-formed one can still complete it.
        if (self == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) {
          return;
        }
        guint32 code = 2;
        GVariant* results = nullptr;
        g_variant_get(parameters, "(u@a{sv})", &code, &results);
        // A request is answered once, so its subscription and timer end here. This must come
        // before the next step runs, since that step sets up its own subscription.
        g_dbus_connection_signal_unsubscribe(self->bus_, self->response_subscription_);
        self->response_subscription_ = 0;
        if (self->answer_timeout_ != 0) {
          g_source_remove(self->answer_timeout_);
          self->answer_timeout_ = 0;
        }
        // Moved out before it is called: the step usually calls request() again, which stores the
        // following handler in on_response_. Clearing the member afterwards would lose that new
        // handler.
        Response next = std::move(self->on_response_);
        self->on_response_ = nullptr;
        if (next) next(code, results);
        g_variant_unref(results);
      },
      new Weak(link_), &forget_link);
}

void PortalGlobalShortcuts::request(const char* method, GVariant* parameters,
                                    const std::string& token, Response on_response) {
  // Listening before asking: the answer may come before the call returns.
  on_response_ = std::move(on_response);
  listen_to_request(request_path(bus_, token));
  struct Call {
    Weak link;
    bool waits_for_person;
  };
  // BindShortcuts gets no answer timer, so the state stays kWaiting for as long as the person's
  // dialog is open.
  const bool waits_for_person = std::string_view(method) == "BindShortcuts";
  g_dbus_connection_call(
      bus_, kPortal, kPortalPath, kInterface, method, parameters, G_VARIANT_TYPE("(o)"),
      G_DBUS_CALL_FLAGS_NONE, kCallMilliseconds, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        auto link = call->link.lock();
        PortalGlobalShortcuts* self = link ? link->self : nullptr;
        // Covers the cancelled call after destruction: the reply or error still has to be freed,
        // but no member may be touched.
        if (self == nullptr) {
          if (reply != nullptr) g_variant_unref(reply);
          g_clear_error(&error);
          return;
        }
        if (reply == nullptr) {
          // No portal, or one without this interface (GNOME before 48,
          // wlroots' own portal), or one whose back end failed.
          gchar* remote = g_dbus_error_get_remote_error(error);
          // The remote error name goes in front of the message, as in
          // "org.freedesktop.DBus.Error.ServiceUnknown: …". Local errors such as a timeout have no
          // remote name and give the message alone.
          std::string reason = remote != nullptr ? remote : "";
          g_free(remote);
          reason += (reason.empty() ? "" : ": ") + take_error_text(error);
          self->settle(State::kUnavailable, reason);
          return;
        }
        const gchar* path = nullptr;
        // "&o" borrows the string from the reply, so the comparison and the new subscription,
        // which copy what they need, come before the unref.
        g_variant_get(reply, "(&o)", &path);
        // Portals before 0.9 made up their own path: follow it.
        if (path != nullptr && self->request_path_ != path) self->listen_to_request(path);
        g_variant_unref(reply);
        if (!call->waits_for_person) {
          self->answer_timeout_ = g_timeout_add_seconds_full(
              G_PRIORITY_DEFAULT, kAnswerSeconds,
              [](gpointer data) -> gboolean {
                PortalGlobalShortcuts* self = alive(data);
                if (self == nullptr) return G_SOURCE_REMOVE;
                // Cleared first because the source removes itself by returning G_SOURCE_REMOVE; a
                // stale id would later be passed to g_source_remove. Dropping on_response_ as well
                // means a late Response starts no further step.
                self->answer_timeout_ = 0;
                self->on_response_ = nullptr;
                self->settle(State::kUnavailable, "the desktop portal did not answer");
                return G_SOURCE_REMOVE;
              },
              new Weak(self->link_), &forget_link);
        }
      },
      new Call{link_, waits_for_person});
}

void PortalGlobalShortcuts::session_created(guint32 code, GVariant* results) {
  if (code != 0) {
    settle(State::kUnavailable,
           "the desktop refused a global shortcuts session (answer " + std::to_string(code) + ")");
    return;
  }
  const gchar* session = nullptr;
  // A string in the interface's description; some portals send a path.
  if (!g_variant_lookup(results, "session_handle", "&s", &session) &&
      !g_variant_lookup(results, "session_handle", "&o", &session)) {
    settle(State::kUnavailable, "the desktop made a session without a handle");
    return;
  }
  // Set before subscribing, because the signal handler compares each signal's session with it, and
  // ListShortcuts below sends it.
  session_path_ = session;
  // One handler serves all three signals and tells them apart by name. Each subscription gets its
  // own Weak, freed separately.
  auto subscribe = [this](const char* signal) {
    return g_dbus_connection_signal_subscribe(
        // arg0 is an object path, which a bus's arg0 match leaves out: the
        // session is compared here.
        bus_, kPortal, kInterface, signal, kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
           GVariant* parameters, gpointer data) {
          PortalGlobalShortcuts* self = alive(data);
          // The session and the value after it are read by index, so there must be at least two
          // children. The full type is checked later, as it differs between the signals.
          if (self == nullptr || g_variant_n_children(parameters) < 2) return;
          GVariant* session = g_variant_get_child_value(parameters, 0);
          const bool ours = g_variant_is_of_type(session, G_VARIANT_TYPE_OBJECT_PATH) &&
                            self->session_path_ == g_variant_get_string(session, nullptr);
          g_variant_unref(session);
          if (!ours) return;
          if (std::string_view(signal) == "ShortcutsChanged") {
            if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oa(sa{sv}))"))) {
              GVariant* shortcuts = g_variant_get_child_value(parameters, 1);
              // The signal carries a bare list, while take_keys() expects a dictionary with a
              // "shortcuts" entry as in a Response, so the list is wrapped. Only keys_ is renewed;
              // the state stays as it is.
              GVariantBuilder results;
              g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
              g_variant_builder_add(&results, "{sv}", "shortcuts", shortcuts);
              // The builder's result is floating; sinking it gives a real reference that
              // take_keys() can read and the unref below can release.
              GVariant* wrapped = g_variant_ref_sink(g_variant_builder_end(&results));
              self->take_keys(wrapped);
              g_variant_unref(wrapped);
              g_variant_unref(shortcuts);
            }
            return;
          }
          if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
          const gchar* id = nullptr;
          g_variant_get_child(parameters, 1, "&s", &id);
          self->activated(
              id, std::string_view(signal) == "Activated" ? KeyState::Pressed : KeyState::Released);
        },
        new Weak(link_), &forget_link);
  };
  // Subscribed before the shortcuts are listed, so a change made while the requests run is not
  // missed. Presses arriving that early are dropped by activated().
  activated_subscription_ = subscribe("Activated");
  deactivated_subscription_ = subscribe("Deactivated");
  changed_subscription_ = subscribe("ShortcutsChanged");
  // What the desktop already holds for this session's token: nothing to ask
  // the person when it holds them all.
  const std::string token = next_token();
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  request("ListShortcuts",
          g_variant_new("(o@a{sv})", session_path_.c_str(), g_variant_builder_end(&options)), token,
          [this](guint32 code, GVariant* results) { listed(code, results); });
}

// Both a refused listing and an incomplete one lead to BindShortcuts. It sends the whole set,
// including shortcuts the desktop already listed.
void PortalGlobalShortcuts::listed(guint32 code, GVariant* results) {
  if (code == 0 && take_keys(results)) {
    settle(State::kBound);
    return;
  }
  const std::string token = next_token();
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  request("BindShortcuts",
          g_variant_new("(o@a(sa{sv})s@a{sv})", session_path_.c_str(), shortcuts_variant(), "",
                        g_variant_builder_end(&options)),
          token, [this](guint32 code, GVariant* results) { bound(code, results); });
}

void PortalGlobalShortcuts::bound(guint32 code, GVariant* results) {
  if (code != 0) {
    settle(State::kUnavailable, code == 1 ? "the shortcuts were declined"
                                          : "the desktop did not bind the shortcuts (answer " +
                                                std::to_string(code) + ")");
    return;
  }
  // The return value is not needed: a successful answer counts as bound even if it leaves a
  // shortcut out, and without_keys() then names that one.
  take_keys(results);
  settle(State::kBound);
}

// Replaces the whole map rather than merging, so a shortcut missing from the new list loses its
// old key. Without a list of the right type keys_ stays untouched and the result is false.
bool PortalGlobalShortcuts::take_keys(GVariant* results) {
  GVariant* shortcuts = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
  if (shortcuts == nullptr) return false;
  keys_.clear();
  GVariantIter iter;
  g_variant_iter_init(&iter, shortcuts);
  const gchar* id = nullptr;
  GVariant* properties = nullptr;
  // "&s" borrows the id from the list, while "@a{sv}" hands over a reference that must be released
  // on each round.
  while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
    const gchar* description = nullptr;
    g_variant_lookup(properties, "trigger_description", "&s", &description);
    // A shortcut without a key still gets an entry with empty text. It therefore counts as held
    // here, so nobody is asked again, yet without_keys() reports it.
    keys_[id] = description != nullptr ? description : "";
    g_variant_unref(properties);
  }
  g_variant_unref(shortcuts);
  return std::ranges::all_of(bindings_,
                             [&](const Binding& binding) { return keys_.contains(binding.id); });
}

// Looks the desktop's id up among the bindings and passes on the shortcut asked for, even if the
// person chose other keys. An unknown id matches nothing and is dropped.
void PortalGlobalShortcuts::activated(const std::string& id, KeyState state) {
  if (state_ != State::kBound || !on_key_) return;
  for (const Binding& binding : bindings_) {
    if (binding.id == id) on_key_(binding.shortcut, state);
  }
}

// State and reason are stored before the handler runs, so it can read both. Without a reason
// argument the text is emptied, so a kBound state carries none.
void PortalGlobalShortcuts::settle(State state, std::string reason) {
  state_ = state;
  reason_ = std::move(reason);
  if (on_state_) on_state_();
}

}  // namespace vyn::gtk
