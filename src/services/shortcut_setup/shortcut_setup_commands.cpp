/*
 * Answers the commands that show, add and remove the desktop's keyboard shortcuts, by calling the
 * platform and turning its report into JSON. Adding and removing both end in current(), so their
 * answer is a new read of the desktop and not a guess at what the change did. Platform errors
 * become storage errors whose prefix names the step that failed.
 */
#include "services/shortcut_setup/shortcut_setup_commands.h"

#include "app/app_state.h"

namespace vyn::shortcut_setup_commands {
namespace {

const char* binding_name(KeyBinding binding) {
  switch (binding) {
    case KeyBinding::kTakenBySystem:
      return "takenBySystem";
    case KeyBinding::kDesktopPortal:
      return "desktopPortal";
    case KeyBinding::kDesktopSettings:
      return "desktopSettings";
    case KeyBinding::kConfigurationLines:
      return "configurationLines";
  }
  // Reached only by a value that is none of the enumerators; the function must return a name on
  // every path.
  return "takenBySystem";
}

CommandResult current(AppContext& context) {
  auto setup = context.platform.shortcut_setup.setup();
  if (!setup) {
    return std::unexpected(
        AppError::storage("Failed to read the keyboard shortcuts: " + setup.error()));
  }
  return to_json(*setup);
}

}  // namespace

Json to_json(const ShortcutSetup& setup) {
  Json json = Json::object();
  json["desktop"] = setup.desktop;
  json["binding"] = binding_name(setup.binding);
  json["setUp"] = setup.set_up;
  // An empty path is answered as null, so a window can test for "no file" without comparing text.
  json["configurationFile"] =
      setup.configuration_file.empty() ? Json(nullptr) : Json(setup.configuration_file);
  json["lines"] = setup.lines;
  return json;
}

CommandResult get_shortcut_setup(AppContext& context, const Json&) { return current(context); }

CommandResult add_desktop_shortcuts(AppContext& context, const Json&) {
  if (auto added = context.platform.shortcut_setup.add_to_desktop(); !added) {
    return std::unexpected(
        AppError::storage("Failed to add the keyboard shortcuts: " + added.error()));
  }
  return current(context);
}

CommandResult remove_desktop_shortcuts(AppContext& context, const Json&) {
  if (auto removed = context.platform.shortcut_setup.remove_from_desktop(); !removed) {
    return std::unexpected(
        AppError::storage("Failed to remove the keyboard shortcuts: " + removed.error()));
  }
  return current(context);
}

}  // namespace vyn::shortcut_setup_commands
