#include "platform/desktop_shortcuts.h"

namespace vyn {
namespace {

class TakenBySystem final : public DesktopShortcuts {
 public:
  Outcome<ShortcutSetup> setup() override { return ShortcutSetup{}; }
  Status add_to_desktop() override { return failure("the system lets vyn take its keys itself"); }
  Status remove_from_desktop() override { return add_to_desktop(); }
};

}  // namespace

DesktopShortcuts& DesktopShortcuts::taken_by_system() {
  static TakenBySystem instance;
  return instance;
}

}  // namespace vyn
