/*
 * Stores a picture beside a note and answers with its path, width and height. The bytes arrive as
 * base64 from the caller, from an entry of the clipboard history, or from the system clipboard.
 * The first and last are converted to PNG, while a history picture skips that step; all three then
 * meet in one function that looks up the note and saves. Decoding, reading and converting finish
 * before the notes lock is taken, so a slow picture does not hold up other users of the notes.
 */
#include "services/note_service/note_image_commands.h"

#include "app/app_state.h"
#include "common/base64.h"
#include "common/image_format.h"
#include "common/os_files.h"
#include "services/note_service/note_attachments.h"

namespace vyn::note_image_commands {
namespace {

std::unexpected<CommandError> invalid(std::string text) {
  return std::unexpected(CommandError(AppError::invalid_input(std::move(text))));
}

// The picture as the PNG a note keeps.
std::expected<ConvertedImage, CommandError> convert(AppContext& context, std::string_view bytes) {
  // Checked before the format is sniffed or anything is decoded; a picture of exactly the limit
  // still passes.
  if (bytes.size() > SystemClipboard::kMaxOfferedImageBytes) {
    return invalid("The picture is larger than 64 MiB");
  }
  const std::optional<ImageFormat> format = sniff_image_format(bytes);
  if (!format)
    return invalid("Not a picture in a format notes take (PNG, JPEG, GIF, BMP, WebP, TIFF)");
  auto converted = convert_checked(context.platform.images, bytes, *format,
                                   ClipboardService::kMaxImagePixels, 0);
  if (!converted) return invalid("The picture cannot be read: " + converted.error().text);
  return std::move(*converted);
}

CommandResult save_for_note(AppContext& context, const std::string& note_id,
                            const ConvertedImage& image) {
  // Held until the return: note points into the service's own list, and its file name must stay
  // valid while the attachment is written.
  auto service = context.state.notes.lock();
  if (!service) return std::unexpected(poisoned::notes());
  const NoteMetadata* note = (*service)->find(note_id);
  if (note == nullptr) {
    return std::unexpected(AppError::internal("Note with id '" + note_id + "' not found"));
  }
  auto saved = note_attachments::save(context.platform.files, (*service)->folder(), note->file_name,
                                      image.png);
  if (!saved) return std::unexpected(AppError::storage(saved.error()));
  return Json{{"path", *saved}, {"width", image.width}, {"height", image.height}};
}

}  // namespace

CommandResult attach_note_image(AppContext& context, const Json& args) {
  const std::optional<std::string> bytes =
      decode_base64(args.at("data").get_ref<const std::string&>());
  if (!bytes) return invalid("The picture's data is not base64");
  auto image = convert(context, *bytes);
  if (!image) return std::unexpected(image.error());
  return save_for_note(context, args.at("noteId").get<std::string>(), *image);
}

CommandResult attach_clipboard_image_to_note(AppContext& context, const Json& args) {
  std::optional<ClipboardService::ImageFile> file;
  {
    // The block ends this lock before the file is read and before the notes lock is taken, so the
    // two are not held together. The entry's file may vanish in between, which then shows as a
    // storage error.
    auto service = context.state.clipboard.lock();
    if (!service) return std::unexpected(AppError::internal(poisoned::kClipboard));
    file = (*service)->image_file(args.at("itemId").get_ref<const std::string&>());
  }
  if (!file) return invalid("No image in the clipboard history has that id");
  auto png = os::read_regular_file(file->path, ClipboardService::kMaxImageBytes);
  if (!png) {
    return std::unexpected(
        AppError::storage("Failed to read the clipboard image: " + png.error().text));
  }
  // Kept as it is: the history's pictures are PNG already.
  const ConvertedImage image{.png = std::move(*png), .width = file->width, .height = file->height};
  return save_for_note(context, args.at("noteId").get<std::string>(), image);
}

CommandResult paste_image_into_note(AppContext& context, const Json& args) {
  auto content = context.platform.clipboard.read();
  if (!content) {
    return std::unexpected(AppError::internal("Failed to read the clipboard: " + content.error()));
  }
  // A clipboard without a picture is no failure: the caller gets null and nothing is saved. A
  // picture that is present but has no bytes is reported as too large instead.
  if (!content->image) return Json(nullptr);
  if (content->image->bytes.empty()) return invalid("The picture is larger than 64 MiB");
  auto image = convert(context, content->image->bytes);
  if (!image) return std::unexpected(image.error());
  return save_for_note(context, args.at("noteId").get<std::string>(), *image);
}

}  // namespace vyn::note_image_commands
