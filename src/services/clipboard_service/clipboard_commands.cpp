/*
 * Turns bridge calls into work on the clipboard history and the system clipboard. Handlers that
 * use the history lock the service first and answer with an error if the lock reports it as
 * poisoned. Slow or outward steps, such as waking the watcher or writing an image, come after that
 * lock is released. Text put on the system clipboard is not added to the history here; the watcher
 * does that.
 */
#include "services/clipboard_service/clipboard_commands.h"

#include "app/app_state.h"
#include "common/os_files.h"
#include "window_commands/window_commands.h"

namespace vyn::clipboard_commands {
namespace {

// The clipboard commands fail with a plain text, not an AppError.
std::unexpected<CommandError> fail(std::string text) {
  return std::unexpected(CommandError(std::move(text)));
}

// An AppError is flattened to its display text, so callers see one kind of failure.
std::unexpected<CommandError> fail(const AppError& error) { return fail(error.display()); }

// The newest item changed: the clipboard may now hold a text the history
// lacks (the text of the item just deleted), which the watcher captures
// again.
void wake_watcher(AppContext& context) {
  // The hook may be unset, in which case nothing is woken.
  if (context.wake_clipboard_loop) context.wake_clipboard_loop();
}

}  // namespace

// A null query becomes an empty text, while a null category becomes no category at all, which
// differs from an empty string. The views point into args and are used only during the call. The
// service returns finished JSON text, so it is wrapped without building a tree.
CommandResult get_clipboard_history(AppContext& context, const Json& args) {
  auto service = context.state.clipboard.lock();
  if (!service) return fail(poisoned::kClipboard);
  const Json& query = args.at("query");
  const Json& category = args.at("category");
  return CompactJson::from_text((*service)->find_json_text(
      query.is_null() ? std::string_view() : query.get_ref<const std::string&>(),
      category.is_null()
          ? std::nullopt
          : std::optional<std::string_view>(category.get_ref<const std::string&>())));
}

CommandResult copy_to_clipboard(AppContext& context, const Json& args) {
  // Works on the system clipboard only: the watcher records the text at its
  // next tick like any other copy.
  if (!context.platform.clipboard.write_text(args.at("content").get_ref<const std::string&>())) {
    return fail("Failed to write to system clipboard");
  }
  const Json& close_panel = args.at("closePanel");
  // A null closePanel counts as true, so only an explicit false keeps the panel open. A failed
  // write has returned before this point and leaves the panel alone.
  if (close_panel.is_null() || close_panel.get<bool>()) {
    window_commands::hide_clipboard_panel_after_copy(context);
  }
  return Json(nullptr);
}

// The inner block ends the lock before the watcher is woken, so the hook does not run while this
// handler holds the service. The answer says whether an item was removed, and nothing is woken
// when none was.
CommandResult delete_clipboard_item(AppContext& context, const Json& args) {
  bool deleted = false;
  {
    auto service = context.state.clipboard.lock();
    if (!service) return fail(poisoned::kClipboard);
    auto outcome = (*service)->delete_item(args.at("id").get_ref<const std::string&>());
    if (!outcome) return fail(outcome.error());
    deleted = *outcome;
  }
  if (deleted) wake_watcher(context);
  return Json(deleted);
}

// Every successful clear wakes the watcher, since clear does not tell whether there was anything
// to remove.
CommandResult clear_clipboard_history(AppContext& context, const Json&) {
  {
    auto service = context.state.clipboard.lock();
    if (!service) return fail(poisoned::kClipboard);
    if (auto cleared = (*service)->clear(); !cleared) return fail(cleared.error());
  }
  wake_watcher(context);
  return Json(nullptr);
}

CommandResult update_clipboard_category(AppContext& context, const Json& args) {
  auto service = context.state.clipboard.lock();
  if (!service) return fail(poisoned::kClipboard);
  auto updated = (*service)->update_category(args.at("id").get_ref<const std::string&>(),
                                             args.at("category").get<std::string>());
  if (!updated) return fail(updated.error());
  // The outer result carries failure and the inner one may be empty: no item to show is answered
  // with null, not with an error.
  if (!*updated) return Json(nullptr);
  return to_json(**updated);
}

CommandResult get_skipped_captures(AppContext& context, const Json&) {
  auto service = context.state.clipboard.lock();
  if (!service) return fail(poisoned::kClipboard);
  return Json{{"sensitive", (*service)->sensitive_skips()}};
}

CommandResult copy_clipboard_image(AppContext& context, const Json& args) {
  // The path and dimensions are copied out so that they outlast the lock. If the file disappears
  // before it is read, the command answers with the read error.
  std::optional<ClipboardService::ImageFile> image;
  {
    auto service = context.state.clipboard.lock();
    if (!service) return fail(poisoned::kClipboard);
    image = (*service)->image_file(args.at("id").get_ref<const std::string&>());
  }
  if (!image) return fail("No image in the clipboard history has that id");
  // Read and handed over with no lock held: the clipboard may take a while.
  auto png = os::read_regular_file(image->path, ClipboardService::kMaxImageBytes);
  if (!png) return fail("Failed to read the clipboard image: " + png.error().text);
  // The dimensions come from the history's record and are not worked out from the PNG bytes.
  if (!context.platform.clipboard.write_image(*png, image->width, image->height)) {
    return fail("Failed to write to system clipboard");
  }
  const Json& close_panel = args.at("closePanel");
  if (close_panel.is_null() || close_panel.get<bool>()) {
    window_commands::hide_clipboard_panel_after_copy(context);
  }
  return Json(nullptr);
}

CommandResult get_clipboard_storage(AppContext& context, const Json&) {
  auto service = context.state.clipboard.lock();
  if (!service) return fail(poisoned::kClipboard);
  // The usage is taken once under the lock, so the item count, image count and byte total describe
  // the same moment.
  const ClipboardService::Usage usage = (*service)->usage();
  return Json{{"items", usage.items},
              {"maxItems", ClipboardService::kMaxItems},
              {"images", usage.images},
              {"imageBytes", usage.image_bytes},
              {"maxImageBytes", ClipboardService::kMaxImageBytes},
              {"recognizesText", context.platform.text_recognizer.available()}};
}

}  // namespace vyn::clipboard_commands
