// DesktopNotifier: desktop notifications through the freedesktop
// notification service (org.freedesktop.Notifications) on the session bus.
// Thread-safe: each call makes one bounded, synchronous bus call on the
// calling thread and never touches the GTK event loop.
#pragma once

#include "platform/notifier.h"

namespace vyn::gtk {

class DesktopNotifier final : public Notifier {
 public:
  Status notify(std::string_view title, std::string_view body) override;
};

}  // namespace vyn::gtk
