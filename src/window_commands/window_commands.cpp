/*
 * Carries out the window commands as requests to the platform's WindowShell. Apart from the
 * clipboard panel's, a command that changes a window checks that it exists, makes its main
 * request, and turns a refusal into an error through fail_with; the results of side requests are
 * dropped. The clipboard panel commands answer null whatever the shell says. The floating timer's
 * position is shared state: it is read and written under its own lock, and a copy goes to the
 * store so that it outlasts the process.
 */
#include "window_commands/window_commands.h"

#include "app/app_state.h"
#include "platform/window_definitions.h"

namespace vyn::window_commands {
namespace {

namespace label = window_label;

// Turns a refused main request into WindowError "<prefix><shell's text>".
CommandResult fail_with(const std::string& prefix, const Status& status) {
  // Call it only with a refused status, since it reads the error text without checking. With
  // "Failed to hide main window: " and "nope" the message is "Failed to hide main window: nope".
  return std::unexpected(AppError::window(prefix + status.error()));
}

// A visibility question that fails counts as "not visible".
bool visible(WindowShell& windows, std::string_view window) {
  // A toggle whose question fails therefore goes on to show its window instead of hiding it.
  return windows.is_visible(window).value_or(false);
}

// Copies the position out, so the lock is released on return and callers make their window
// requests without it. Two kinds of absence must be kept apart: an error means the lock could not
// be had, while an empty optional inside a good result means that no position has been stored.
std::expected<std::optional<WindowPosition>, AppError> read_position(AppContext& context) {
  auto position = context.state.floating_position.lock();
  if (!position) return std::unexpected(poisoned::position());
  return **position;
}

const AppError kMainMissing = AppError::window("Main window not found");
const AppError kFloatingMissing = AppError::window("Floating timer window not found");
const AppError kQuickNoteMissing = AppError::window("Quick note window not found");

// Shows the quick-note window on top with focus and announces it.
CommandResult show_quick_note(AppContext& context) {
  WindowShell& windows = context.platform.windows;
  // The main request goes first: when it is refused, the window is neither raised nor focused, and
  // no event is sent.
  if (auto shown = windows.show(label::kQuickNote); !shown) {
    return fail_with("Failed to show quick note window: ", shown);
  }
  (void)windows.set_always_on_top(label::kQuickNote, true);
  (void)windows.focus(label::kQuickNote);
  // Sent after each successful show, also when the window was already visible, so listeners must
  // accept repeats.
  context.platform.events.emit("quick_note:opened", nullptr);
  return Json(nullptr);
}

// Shows the floating timer at `position` (when one is stored), sized, on top.
CommandResult show_floating(AppContext& context, const std::optional<WindowPosition>& position) {
  WindowShell& windows = context.platform.windows;
  // Moved before it is shown, so that it does not appear at its old place and then jump. With
  // nothing stored the window stays where it is.
  if (position) {
    (void)windows.set_position(label::kFloatingTimer, PhysicalPosition{position->x, position->y});
  }
  if (auto shown = windows.show(label::kFloatingTimer); !shown) {
    return fail_with("Failed to show floating window: ", shown);
  }
  (void)windows.set_always_on_top(label::kFloatingTimer, true);
  (void)windows.focus(label::kFloatingTimer);
  return Json(nullptr);
}

// The timer goes back to the size it was made with whenever it is shown.
void set_floating_size(WindowShell& windows) {
  (void)windows.set_size(label::kFloatingTimer,
                         find_window_definition(label::kFloatingTimer)->size);
}

// Centres before showing, so the panel appears in its place. The result of the show itself is
// dropped too, which is why the panel's commands cannot report a refusal.
void show_clipboard_panel(WindowShell& windows) {
  (void)windows.center(label::kClipboardPanel);
  (void)windows.show(label::kClipboardPanel);
  (void)windows.focus(label::kClipboardPanel);
}

}  // namespace

// --- main window -------------------------------------------------------------

CommandResult show_main_window(AppContext& context, const Json&) {
  WindowShell& windows = context.platform.windows;
  if (!windows.exists(label::kMain)) return std::unexpected(kMainMissing);
  // Showing alone does not bring back a minimised window, hence the unminimise that follows; focus
  // comes last, once there is a window on screen to receive it.
  if (auto shown = windows.show(label::kMain); !shown) {
    return fail_with("Failed to show main window: ", shown);
  }
  (void)windows.unminimize(label::kMain);
  (void)windows.focus(label::kMain);
  return Json(nullptr);
}

CommandResult hide_main_window(AppContext& context, const Json&) {
  WindowShell& windows = context.platform.windows;
  if (!windows.exists(label::kMain)) return std::unexpected(kMainMissing);
  if (auto hidden = windows.hide(label::kMain); !hidden) {
    return fail_with("Failed to hide main window: ", hidden);
  }
  return Json(nullptr);
}

CommandResult minimize_window(AppContext& context, const Json&) {
  WindowShell& windows = context.platform.windows;
  if (!windows.exists(label::kMain)) return std::unexpected(kMainMissing);
  if (auto minimized = windows.minimize(label::kMain); !minimized) {
    return fail_with("Failed to minimize main window: ", minimized);
  }
  return Json(nullptr);
}

CommandResult toggle_maximize_window(AppContext& context, const Json&) {
  WindowShell& windows = context.platform.windows;
  if (!windows.exists(label::kMain)) return std::unexpected(kMainMissing);
  // A failed question counts as "not maximised" and leads to the maximise request. The answer is
  // the new state: false after restoring, true after maximising.
  if (windows.is_maximized(label::kMain).value_or(false)) {
    if (auto restored = windows.unmaximize(label::kMain); !restored) {
      return fail_with("Failed to unmaximize: ", restored);
    }
    return Json(false);
  }
  if (auto maximized = windows.maximize(label::kMain); !maximized) {
    return fail_with("Failed to maximize: ", maximized);
  }
  return Json(true);
}

CommandResult is_window_maximized(AppContext& context, const Json&) {
  WindowShell& windows = context.platform.windows;
  // A missing window is a plain "no" here, where the other main window commands answer an error.
  if (!windows.exists(label::kMain)) return Json(false);
  return Json(windows.is_maximized(label::kMain).value_or(false));
}

CommandResult close_window(AppContext& context, const Json&) {
  WindowShell& windows = context.platform.windows;
  if (!windows.exists(label::kMain)) return std::unexpected(kMainMissing);
  // Unlike hiding, this removes the window: the commands that follow no longer find it.
  if (auto closed = windows.close(label::kMain); !closed) {
    return fail_with("Failed to close window: ", closed);
  }
  return Json(nullptr);
}

// --- floating timer ------------------------------------------------------------

CommandResult open_floating_window(AppContext& context, const Json&) {
  WindowShell& windows = context.platform.windows;
  if (!windows.exists(label::kFloatingTimer)) return std::unexpected(kFloatingMissing);
  // The size is requested before the position is read, so it is reset even when the lock fails and
  // the command ends in an error.
  set_floating_size(windows);
  auto position = read_position(context);
  if (!position) return std::unexpected(position.error());
  return show_floating(context, *position);
}

CommandResult close_floating_window(AppContext& context, const Json&) {
  WindowShell& windows = context.platform.windows;
  if (!windows.exists(label::kFloatingTimer)) return std::unexpected(kFloatingMissing);
  // The window is only hidden, so it still exists and the open and toggle commands can show it
  // again.
  if (auto hidden = windows.hide(label::kFloatingTimer); !hidden) {
    return fail_with("Failed to hide floating window: ", hidden);
  }
  return Json(nullptr);
}

CommandResult toggle_floating_window(AppContext& context, const Json&) {
  WindowShell& windows = context.platform.windows;
  if (!windows.exists(label::kFloatingTimer)) return std::unexpected(kFloatingMissing);
  if (visible(windows, label::kFloatingTimer)) {
    if (auto hidden = windows.hide(label::kFloatingTimer); !hidden) {
      return fail_with("Failed to hide floating window: ", hidden);
    }
    // The answer is the new visibility, false for hidden and true for shown, so the caller need
    // not ask again.
    return Json(false);
  }
  // Read only on the way to showing; hiding needs no position and so cannot fail on the lock.
  auto position = read_position(context);
  if (!position) return std::unexpected(position.error());
  // Here the position goes first and the size second, unlike the open command.
  if (*position) {
    (void)windows.set_position(label::kFloatingTimer,
                               PhysicalPosition{(*position)->x, (*position)->y});
  }
  set_floating_size(windows);
  // Position and size are already set at this point, so a refused show leaves a hidden window that
  // has been moved and resized.
  if (auto shown = windows.show(label::kFloatingTimer); !shown) {
    return fail_with("Failed to show floating window: ", shown);
  }
  (void)windows.set_always_on_top(label::kFloatingTimer, true);
  (void)windows.focus(label::kFloatingTimer);
  return Json(true);
}

CommandResult set_floating_window_position(AppContext& context, const Json& args) {
  // The coordinates are signed: a monitor to the left of the main one can give x = -1200.
  const WindowPosition position{args["x"].get<int32_t>(), args["y"].get<int32_t>()};
  {
    // The inner block releases the lock before the store is written and the window moved, so
    // neither happens while it is held.
    auto stored = context.state.floating_position.lock();
    // Returning here leaves the store and the window as they were, so the three do not drift
    // apart.
    if (!stored) return std::unexpected(poisoned::position());
    **stored = position;
  }
  // The window and the in-memory position are what matter now; a failed
  // write is retried by the next position change.
  (void)context.state.store->update(
      [&](StorageData& data) { data.floating_window_position = position; });
  // A missing window is no error, because the position has been recorded by now. A hidden one is
  // moved without being shown.
  if (context.platform.windows.exists(label::kFloatingTimer)) {
    (void)context.platform.windows.set_position(label::kFloatingTimer,
                                                PhysicalPosition{position.x, position.y});
  }
  return Json(nullptr);
}

CommandResult get_floating_window_position(AppContext& context, const Json&) {
  auto position = read_position(context);
  if (!position) return std::unexpected(position.error());
  // Null tells the caller that no position has been stored, which differs from a stored 0, 0.
  if (!*position) return Json(nullptr);
  return to_json(**position);
}

// --- quick note ----------------------------------------------------------------

CommandResult open_quick_note_window(AppContext& context, const Json&) {
  if (!context.platform.windows.exists(label::kQuickNote)) {
    return std::unexpected(kQuickNoteMissing);
  }
  return show_quick_note(context);
}

CommandResult close_quick_note_window(AppContext& context, const Json&) {
  WindowShell& windows = context.platform.windows;
  if (!windows.exists(label::kQuickNote)) return std::unexpected(kQuickNoteMissing);
  if (auto hidden = windows.hide(label::kQuickNote); !hidden) {
    return fail_with("Failed to hide quick note window: ", hidden);
  }
  return Json(nullptr);
}

CommandResult toggle_quick_note_window(AppContext& context, const Json&) {
  WindowShell& windows = context.platform.windows;
  if (!windows.exists(label::kQuickNote)) return std::unexpected(kQuickNoteMissing);
  if (visible(windows, label::kQuickNote)) {
    if (auto hidden = windows.hide(label::kQuickNote); !hidden) {
      return fail_with("Failed to hide quick note window: ", hidden);
    }
    return Json(false);
  }
  // show_quick_note answers null on success, so this replaces it with the true that a toggle owes
  // its caller; an error passes through unchanged.
  auto shown = show_quick_note(context);
  if (!shown) return shown;
  return Json(true);
}

// --- clipboard panel -----------------------------------------------------------

CommandResult open_clipboard_panel(AppContext& context, const Json&) {
  WindowShell& windows = context.platform.windows;
  if (windows.exists(label::kClipboardPanel)) show_clipboard_panel(windows);
  return Json(nullptr);
}

CommandResult close_clipboard_panel(AppContext& context, const Json&) {
  WindowShell& windows = context.platform.windows;
  if (windows.exists(label::kClipboardPanel)) (void)windows.hide(label::kClipboardPanel);
  return Json(nullptr);
}

CommandResult toggle_clipboard_panel(AppContext& context, const Json&) {
  WindowShell& windows = context.platform.windows;
  // Null is the answer on each path, so unlike the other toggles this one does not tell whether
  // the panel is now visible.
  if (!windows.exists(label::kClipboardPanel)) return Json(nullptr);
  if (visible(windows, label::kClipboardPanel)) {
    (void)windows.hide(label::kClipboardPanel);
  } else {
    show_clipboard_panel(windows);
  }
  return Json(nullptr);
}

// Sends the hide without asking first whether the panel is visible, and leaves the caller no
// result to check.
void hide_clipboard_panel_after_copy(AppContext& context) {
  WindowShell& windows = context.platform.windows;
  if (windows.exists(label::kClipboardPanel)) (void)windows.hide(label::kClipboardPanel);
}

}  // namespace vyn::window_commands
