// The test pictures of the Linux builds, made with GdkPixbuf.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <stdexcept>

#include "platform/linux/pixbuf_image_codec.h"
#include "support/test_images.h"

namespace vyn::testing {

// Built on the first call and shared by all later callers, who get a reference and must not delete
// it.
ImageCodec& system_image_codec() {
  static PixbufImageCodec codec;
  return codec;
}

std::string solid_image(ImageFormat format, uint32_t width, uint32_t height, uint32_t rgb) {
  // Only PNG gets an alpha channel; the other formats are written from plain RGB.
  const bool alpha = format == ImageFormat::Png;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, static_cast<int>(width),
                                     static_cast<int>(height));
  if (pixbuf == nullptr) throw std::runtime_error("no memory for a test picture");
  // The fill colour is RGBA, so 0x336699 becomes 0x336699FF, fully opaque.
  gdk_pixbuf_fill(pixbuf, (rgb << 8) | 0xFF);
  const char* type = format == ImageFormat::Png    ? "png"
                     : format == ImageFormat::Jpeg ? "jpeg"
                     : format == ImageFormat::Bmp  ? "bmp"
                     : format == ImageFormat::Tiff ? "tiff"
                                                   : nullptr;
  // GIF ends up here, and the pixbuf must be released before throwing.
  if (type == nullptr) {
    g_object_unref(pixbuf);
    throw std::runtime_error("GdkPixbuf writes no such test picture");
  }
  gchar* buffer = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  // The last nullptr ends the variadic list of save options.
  const bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, type, &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    // Copied first, because the message is freed along with the error.
    const std::string message = error != nullptr ? error->message : "unknown";
    if (error != nullptr) g_error_free(error);
    throw std::runtime_error("could not write a test picture: " + message);
  }
  // Built with the length, since image data can contain zero bytes; the buffer is GLib's and needs
  // g_free.
  std::string bytes(buffer, length);
  g_free(buffer);
  return bytes;
}

std::string solid_png(uint32_t width, uint32_t height, uint32_t rgb) {
  return solid_image(ImageFormat::Png, width, height, rgb);
}

}  // namespace vyn::testing
