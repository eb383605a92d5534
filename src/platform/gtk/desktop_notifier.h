// DesktopNotifier: desktop notifications through the freedesktop
// notification service (org.freedesktop.Notifications) on the session bus.
// A notice with buttons sends them as the notification's actions (with
// "default" for a click on the notice itself); the service's ActionInvoked
// signal brings the user's choice back and NotificationClosed forgets a
// notice that was dismissed.
//
// Thread-safe: each notice makes one bounded, synchronous bus call on the
// calling thread and never touches the GTK event loop; the answers are heard
// on the event-loop thread (the default main context).
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/notifier.h"

namespace vyn::gtk {

class DesktopNotifier final : public Notifier {
 public:
  DesktopNotifier() = default;
  ~DesktopNotifier() override;
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  Status notify(std::string_view title, std::string_view body) override;
  Status notify_with_actions(const Notice& notice, Answer on_answer) override;

 private:
  // Sends Notify and answers the service's id for the notice.
  Outcome<uint32_t> send(std::string_view title, std::string_view body,
                         const std::vector<NoticeAction>& actions);
  static void signalled(GDBusConnection*, const gchar* sender, const gchar* path,
                        const gchar* interface, const gchar* signal, GVariant* parameters,
                        gpointer self);

  std::mutex mutex_;
  GDBusConnection* bus_ = nullptr;      // guarded by mutex_; held while subscribed
  guint subscription_ = 0;              // guarded by mutex_
  std::map<uint32_t, Answer> waiting_;  // guarded by mutex_: notices not yet answered
};

}  // namespace vyn::gtk
