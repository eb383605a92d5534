/*
 * Encoded images pass through decode(), which feeds a GdkPixbuf loader, stops at too many pixels
 * and returns an upright first frame. convert() then supplies a PNG, either the incoming bytes or
 * a fresh encoding, and scales the same decoded frame for a thumbnail. gray_pixels() turns the
 * frame into one byte of brightness per pixel. Failures travel as ImageProblem values, whose kind
 * separates a missing loader, too many pixels and damaged data. Nothing is kept between calls.
 */
#include "platform/linux/pixbuf_image_codec.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <memory>

namespace vyn {
namespace {

// How much goes to the loader at a time until its header is read: a JPEG
// may carry its metadata before the frame header.
constexpr size_t kHeaderStep = 16 * 1024;

// Lets unique_ptr drop one GObject reference on every return path. An Owned must therefore be
// given a reference of its own, never a borrowed pointer.
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, ObjectUnref>;

// The names are the ones GdkPixbuf knows its modules by. There is no default label, so a compiler
// that checks switches over enums can point out a format left out here.
const char* loader_name(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png:
      return "png";
    case ImageFormat::Jpeg:
      return "jpeg";
    case ImageFormat::Gif:
      return "gif";
    case ImageFormat::Bmp:
      return "bmp";
    case ImageFormat::WebP:
      return "webp";
    case ImageFormat::Tiff:
      return "tiff";
  }
  return "";
}

std::unexpected<ImageProblem> problem(ImageProblem::Kind kind, std::string text) {
  return std::unexpected(ImageProblem{kind, std::move(text)});
}

// Takes over `error` and frees it, so the caller must not use it afterwards; the message is copied
// first. A null error gives the fallback.
std::string take_message(GError* error, std::string_view fallback) {
  std::string text =
      error != nullptr && error->message != nullptr ? error->message : std::string(fallback);
  if (error != nullptr) g_error_free(error);
  return text;
}

// Filled by the loader's "size-prepared" signal and read by decode() between steps. Until `seen`
// is set, no size counts as too large.
struct HeaderSeen {
  uint64_t max_pixels = 0;
  bool seen = false;
  int width = 0;
  int height = 0;
  // The product is taken in 64 bits: 100,000 × 100,000 is 10,000,000,000, which an int cannot
  // hold. Negative sizes count as 0, and an image of exactly max_pixels is allowed.
  bool too_large() const {
    return seen &&
           static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0)) >
               max_pixels;
  }
};

// The first frame (or page) of the image, or why not.
std::expected<Owned<GdkPixbuf>, ImageProblem> decode(std::string_view encoded, ImageFormat format,
                                                     uint64_t max_pixels,
                                                     std::pair<int, int>* size) {
  GError* error = nullptr;
  Owned<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(loader_name(format), &error));
  if (!loader) {
    // Without a loader for the format nothing can be said about the data, so this is Unavailable
    // and not Damaged.
    return problem(ImageProblem::Kind::Unavailable,
                   "no " + std::string(display_name_of(format)) +
                       " reader: " + take_message(error, "not installed"));
  }
  // The signal handler gets a pointer to this local, so it must stay in place while data is
  // written and the loader is closed.
  HeaderSeen header{.max_pixels = max_pixels};
  g_signal_connect(loader.get(), "size-prepared",
                   G_CALLBACK(+[](GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
                     auto* seen = static_cast<HeaderSeen*>(data);
                     seen->seen = true;
                     seen->width = width;
                     seen->height = height;
                     // GdkPixbuf's modules take a size of 0 as "stop here":
                     // they allocate and decode nothing more.
                     if (seen->too_large()) gdk_pixbuf_loader_set_size(loader, 0, 0);
                   }),
                   &header);
  auto too_large = [&]() { return header.too_large(); };
  // Closes the loader before giving up, because GdkPixbuf warns about a loader that is released
  // unclosed. An error from that close is dropped: the size is the reason to report.
  auto refuse_size = [&]() {
    GError* ignored = nullptr;
    (void)gdk_pixbuf_loader_close(loader.get(), &ignored);
    if (ignored != nullptr) g_error_free(ignored);
    return problem(ImageProblem::Kind::TooLarge,
                   too_many_pixels_text(static_cast<uint64_t>(header.width),
                                        static_cast<uint64_t>(header.height), max_pixels));
  };
  size_t at = 0;
  // The signal fires inside a write, so small steps bound what is handed over before the size is
  // known. A 100 KiB image whose header is in the first step goes in as 16 KiB and then the
  // remaining 84 KiB.
  while (at < encoded.size()) {
    const size_t step =
        header.seen ? encoded.size() - at : std::min(kHeaderStep, encoded.size() - at);
    if (!gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(encoded.data() + at),
                                 step, &error)) {
      // Asked before the error is believed: setting the size to 0 can itself make the loader fail,
      // and that must read as TooLarge, not as Damaged. The loader's own error is freed because
      // refuse_size() words a new one.
      if (too_large()) {
        g_error_free(error);
        return refuse_size();
      }
      GError* ignored = nullptr;
      (void)gdk_pixbuf_loader_close(loader.get(), &ignored);
      if (ignored != nullptr) g_error_free(ignored);
      return problem(ImageProblem::Kind::Damaged, take_message(error, "unreadable image data"));
    }
    at += step;
    if (too_large()) return refuse_size();
  }
  // Closing makes the loader finish its work, so both an error and the size may first appear here;
  // hence the limit is checked again on either outcome.
  if (!gdk_pixbuf_loader_close(loader.get(), &error)) {
    if (too_large()) {
      g_error_free(error);
      return refuse_size();
    }
    return problem(ImageProblem::Kind::Damaged, take_message(error, "the image ends early"));
  }
  if (too_large()) return refuse_size();
  // A close without an error does not prove that the data was complete, so the end is checked
  // separately.
  if (!reaches_end_mark(encoded, format)) {
    return problem(ImageProblem::Kind::Damaged,
                   "the " + std::string(display_name_of(format)) + " data ends early");
  }
  // This pointer is borrowed from the loader, which dies with this function. The orientation call
  // below returns a reference the caller owns, so the result outlives it.
  GdkPixbuf* frame = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (frame == nullptr) return problem(ImageProblem::Kind::Damaged, "no picture in the data");
  // A photograph taken sideways is shown upright, as viewers show it.
  Owned<GdkPixbuf> upright(gdk_pixbuf_apply_embedded_orientation(frame));
  if (!upright) return problem(ImageProblem::Kind::Damaged, "no picture in the data");
  // Measured after turning: a 300 × 200 photograph marked as lying on its side is reported as 200
  // × 300.
  if (size != nullptr) {
    *size = {gdk_pixbuf_get_width(upright.get()), gdk_pixbuf_get_height(upright.get())};
  }
  return upright;
}

std::expected<std::string, ImageProblem> encode_png(GdkPixbuf* pixbuf) {
  gchar* buffer = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", &error, nullptr)) {
    return problem(ImageProblem::Kind::Damaged, take_message(error, "cannot write PNG"));
  }
  // Built with the length, since PNG data contains zero bytes. The buffer belongs to GLib's
  // allocator and must go back through g_free.
  std::string png(buffer, length);
  g_free(buffer);
  return png;
}

}  // namespace

std::expected<ConvertedImage, ImageProblem> PixbufImageCodec::convert(std::string_view encoded,
                                                                      ImageFormat format,
                                                                      uint64_t max_pixels,
                                                                      uint32_t thumbnail_side) {
  std::pair<int, int> size;
  auto pixbuf = decode(encoded, format, max_pixels, &size);
  if (!pixbuf) return std::unexpected(pixbuf.error());
  ConvertedImage converted;
  converted.width = static_cast<uint32_t>(size.first);
  converted.height = static_cast<uint32_t>(size.second);
  // A PNG is kept as it came: every byte, and so every pixel, stays.
  const bool keep_bytes =
      format == ImageFormat::Png && gdk_pixbuf_get_option(pixbuf->get(), "orientation") == nullptr;
  if (keep_bytes) {
    converted.png = std::string(encoded);
  } else {
    auto png = encode_png(pixbuf->get());
    if (!png) return std::unexpected(png.error());
    converted.png = std::move(*png);
  }
  // A side of 0 asks for no thumbnail, and thumbnail_png stays empty.
  if (thumbnail_side == 0) return converted;
  const auto scaled = thumbnail_size(converted.width, converted.height, thumbnail_side);
  // No scaled size means that the picture serves as its own thumbnail, so the PNG bytes are reused
  // without another encoding.
  if (!scaled) {
    converted.thumbnail_png = converted.png;
    return converted;
  }
  const int width = static_cast<int>(scaled->width);
  const int height = static_cast<int>(scaled->height);
  Owned<GdkPixbuf> small(
      gdk_pixbuf_scale_simple(pixbuf->get(), width, height, GDK_INTERP_BILINEAR));
  // GdkPixbuf answers null when it cannot allocate the scaled picture.
  if (!small) return problem(ImageProblem::Kind::Damaged, "not enough memory for a thumbnail");
  auto thumbnail = encode_png(small.get());
  if (!thumbnail) return std::unexpected(thumbnail.error());
  converted.thumbnail_png = std::move(*thumbnail);
  return converted;
}

std::expected<GrayPixels, ImageProblem> PixbufImageCodec::gray_pixels(std::string_view png,
                                                                      uint64_t max_pixels) {
  auto pixbuf = decode(png, ImageFormat::Png, max_pixels, nullptr);
  if (!pixbuf) return std::unexpected(pixbuf.error());
  GdkPixbuf* image = pixbuf->get();
  const int width = gdk_pixbuf_get_width(image);
  const int height = gdk_pixbuf_get_height(image);
  const int channels = gdk_pixbuf_get_n_channels(image);
  // Rows may be padded, so the step from row to row is the stride and not width × channels: 3 RGB
  // pixels take 9 bytes, but the next row may start at 12. The output is packed without gaps.
  const int stride = gdk_pixbuf_get_rowstride(image);
  const bool alpha = gdk_pixbuf_get_has_alpha(image);
  const guchar* pixels = gdk_pixbuf_read_pixels(image);
  GrayPixels gray{static_cast<uint32_t>(width), static_cast<uint32_t>(height), {}};
  gray.bytes.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Widened before multiplying, as the offset into a large image can exceed an int.
    const guchar* row = pixels + static_cast<ptrdiff_t>(y) * stride;
    unsigned char* out = gray.bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) {
      const guchar* pixel = row + static_cast<ptrdiff_t>(x) * channels;
      // ITU-R BT.601 weights, in fixed point.
      unsigned luma = (299u * pixel[0] + 587u * pixel[1] + 114u * pixel[2] + 500u) / 1000u;
      // Transparent parts read as white paper, as text on them is shown.
      if (alpha) luma = (luma * pixel[3] + 255u * (255u - pixel[3]) + 127u) / 255u;
      // Always fits a byte. The weights add up to 1000, so white gives (255000 + 500) / 1000 =
      // 255, and pure red gives 76745 / 1000 = 76. Black at alpha 128 blends to (255 × 127 + 127)
      // / 255 = 127, and at alpha 0 to 255.
      out[x] = static_cast<unsigned char>(luma);
    }
  }
  return gray;
}

}  // namespace vyn
