/*
 * Sends notices over the session bus and brings the user's choice back to the callback given with
 * the notice. A plain notify() is one call to send(); notify_with_actions() subscribes to the
 * service's signals first, then sends, then files the callback in waiting_ under the id the
 * service returned. signalled() looks that id up, takes the callback out and runs it. mutex_
 * guards the subscription and waiting_, but is held neither during a Notify call nor while a
 * callback runs.
 */
#include "platform/gtk/desktop_notifier.h"

#include <string>

#include "platform/application_id.h"
#include "platform/linux/glib_error.h"

namespace vyn::gtk {
namespace {

// A service that does not reply makes send() fail after 5 seconds instead of holding its thread
// for good.
constexpr int kCallTimeoutMs = 5000;
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// More waiting notices than this means their answers are not coming (a
// service that never says a notice was closed): the oldest are forgotten.
constexpr size_t kMostWaiting = 64;

}  // namespace

// The subscription belongs to bus_, so it is ended before the reference is dropped. Both are unset
// if no notice with actions was ever attempted.
DesktopNotifier::~DesktopNotifier() {
  std::lock_guard lock(mutex_);
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  if (bus_ != nullptr) g_object_unref(bus_);
}

// Takes its own bus reference and leaves bus_ alone, so it needs no lock and works before any
// subscription exists.
Outcome<uint32_t> DesktopNotifier::send(std::string_view title, std::string_view body,
                                        const std::vector<NoticeAction>& actions) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) return failure(take_error_text(error));
  const std::string summary(title);
  const std::string text(body);
  GVariantBuilder action_list;
  g_variant_builder_init(&action_list, G_VARIANT_TYPE("as"));
  // Keys and labels alternate in one flat list: two actions make four strings.
  for (const NoticeAction& action : actions) {
    g_variant_builder_add(&action_list, "s", action.key.c_str());
    g_variant_builder_add(&action_list, "s", action.label.c_str());
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kApplicationId));
  // The 0 asks for a new notice rather than replacing one, and -1 leaves the display time to the
  // service. g_variant_new() uses up both builders, so neither is cleared afterwards.
  GVariant* answer = g_dbus_connection_call_sync(
      bus, kService, kPath, kService, "Notify",
      g_variant_new("(susssasa{sv}i)", "vyn", 0u, kApplicationId, summary.c_str(), text.c_str(),
                    &action_list, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  g_object_unref(bus);
  if (answer == nullptr) return failure(take_error_text(error));
  guint32 id = 0;
  g_variant_get(answer, "(u)", &id);
  g_variant_unref(answer);
  return id;
}

Status DesktopNotifier::notify(std::string_view title, std::string_view body) {
  auto sent = send(title, body, {});
  if (!sent) return failure(sent.error());
  return ok_status();
}

Status DesktopNotifier::notify_with_actions(const Notice& notice, Answer on_answer) {
  {
    // Listening starts before the first notice goes out, so no answer can
    // come before it.
    std::lock_guard lock(mutex_);
    // A failed connection leaves subscription_ at 0, so the next notice tries again.
    if (subscription_ == 0) {
      GError* error = nullptr;
      bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
      if (bus_ == nullptr) return failure(take_error_text(error));
      // Heard in the calling thread's default main context: the core's
      // threads push none, so that is GTK's, on the event-loop thread. Only
      // signals from the service's owner match.
      subscription_ = g_dbus_connection_signal_subscribe(
          bus_, kService, kService, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
          &DesktopNotifier::signalled, this, nullptr);
    }
  }
  std::vector<NoticeAction> actions;
  actions.push_back({std::string(kNoticeClicked), "Open vyn"});
  actions.insert(actions.end(), notice.actions.begin(), notice.actions.end());
  auto sent = send(notice.title, notice.body, actions);
  if (!sent) return failure(sent.error());
  // Locked only now because send() may block for seconds, and signalled() needs the same mutex on
  // the event-loop thread.
  std::lock_guard lock(mutex_);
  // The map is ordered by id, so the trimming below takes the lowest ids first: a 65th entry
  // pushes out one.
  waiting_[*sent] = std::move(on_answer);
  while (waiting_.size() > kMostWaiting) waiting_.erase(waiting_.begin());
  return ok_status();
}

void DesktopNotifier::signalled(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar* signal, GVariant* parameters, gpointer self) {
  auto* notifier = static_cast<DesktopNotifier*>(self);
  const std::string name = signal;
  Answer answer;
  std::string key;
  {
    std::lock_guard lock(notifier->mutex_);
    guint32 id = 0;
    // The type is checked before unpacking, as g_variant_get() requires a matching format.
    if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      const gchar* action = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &action);
      auto found = notifier->waiting_.find(id);
      if (found == notifier->waiting_.end()) return;
      // Taken out of the map, so a second signal for the same id finds nothing and one notice is
      // answered at most once.
      answer = std::move(found->second);
      notifier->waiting_.erase(found);
      key = action;
    } else if (name == "NotificationClosed" &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      guint32 reason = 0;
      g_variant_get(parameters, "(uu)", &id, &reason);
      notifier->waiting_.erase(id);
      return;
    } else {
      return;
    }
  }
  // Runs after the lock is released: the callback may send another notice, which locks the same
  // non-recursive mutex.
  if (answer) answer(key);
}

}  // namespace vyn::gtk
