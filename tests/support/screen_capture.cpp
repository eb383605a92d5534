/*
 * A picture is fetched in the way the running compositor offers and brought into one form, a
 * Screen with tightly packed R, G, B bytes, so that find() need not know where it came from.
 * capture() chooses the route: grim's output is parsed as a PPM image, while kwin is called over
 * the session bus and sends raw pixels through a pipe. Failures come back as text and not as
 * exceptions.
 */
#include "support/screen_capture.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <sstream>

#include "support/loop_wait.h"
#include "support/session_program.h"

namespace vyn::testing {
namespace {

// A binary PPM (P6, 8 bits), as grim writes it.
std::expected<Screen, std::string> parse_ppm(const std::string& data) {
  std::istringstream header(data);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  header >> magic >> width >> height >> maximum;
  if (magic != "P6" || width <= 0 || height <= 0 || maximum != 255) {
    return std::unexpected("not a PPM image");
  }
  // After the last number the stream stands on the single whitespace byte that ends the header.
  // For "P6\n2 1\n255\n" tellg() is 10, so the pixels start at 11, and a 2 by 1 image needs 6
  // bytes from there.
  const size_t start = static_cast<size_t>(header.tellg()) + 1;
  const size_t size = static_cast<size_t>(width) * height * 3;
  if (data.size() < start + size) return std::unexpected("a cut PPM image");
  Screen screen{width, height, {}};
  screen.rgb.assign(data.begin() + start, data.begin() + start + size);
  return screen;
}

std::expected<Screen, std::string> capture_with_grim() {
  SessionProgram grim({"grim", "-t", "ppm", "-"});
  if (!grim.started()) return std::unexpected("grim: " + grim.start_error());
  auto output = grim.finish(20);
  if (!output) return std::unexpected("grim took no screenshot");
  return parse_ppm(*output);
}

std::expected<Screen, std::string> capture_with_kwin() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return std::unexpected("no session bus");
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) {
    g_object_unref(bus);
    return std::unexpected("no pipe");
  }
  GUnixFDList* descriptors = g_unix_fd_list_new();
  const int index = g_unix_fd_list_append(descriptors, pipe_ends[1], nullptr);
  // The list made its own duplicate of this descriptor. Left open here, this one would keep the
  // read loop below from ever seeing the end of the image.
  close(pipe_ends[1]);
  struct Answer {
    bool done = false;
    GVariant* reply = nullptr;
    std::string error;
  } answer;
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "native-resolution", g_variant_new_boolean(TRUE));
  g_dbus_connection_call_with_unix_fd_list(
      bus, "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
      "CaptureActiveScreen", g_variant_new("(@a{sv}h)", g_variant_builder_end(&options), index),
      G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, 20'000, descriptors, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* answer = static_cast<Answer*>(data);
        GError* error = nullptr;
        answer->reply = g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source),
                                                                        nullptr, result, &error);
        if (answer->reply == nullptr) {
          answer->error = error->message;
          g_error_free(error);
        }
        answer->done = true;
      },
      &answer);
  // The list holds a copy of the writing end: the image ends only when kwin
  // closes its own.
  g_object_unref(descriptors);
  // The callback runs on this thread, from inside the loop turned here, so answer needs no lock. A
  // null reply with done still false means the time ran out.
  pump_until([&] { return answer.done; }, 20);
  g_object_unref(bus);
  if (answer.reply == nullptr) {
    close(pipe_ends[0]);
    return std::unexpected("kwin took no screenshot: " +
                           (answer.done ? answer.error : std::string("no answer")));
  }
  GVariant* results = g_variant_get_child_value(answer.reply, 0);
  // A lookup that finds no such key leaves its variable alone, so a missing format stays 0 and is
  // turned down below.
  guint32 width = 0, height = 0, stride = 0, format = 0;
  g_variant_lookup(results, "width", "u", &width);
  g_variant_lookup(results, "height", "u", &height);
  g_variant_lookup(results, "stride", "u", &stride);
  g_variant_lookup(results, "format", "u", &format);
  g_variant_unref(results);
  g_variant_unref(answer.reply);
  std::string data;
  char buffer[65536];
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    data.append(buffer, got);
  close(pipe_ends[0]);
  // QImage's 32-bit formats (ARGB32, RGB32, premultiplied): B, G, R, A in
  // memory on a little-endian machine.
  if (format < 4 || format > 6 || data.size() < static_cast<size_t>(stride) * height) {
    return std::unexpected("kwin's screenshot is in a form this test does not read (format " +
                           std::to_string(format) + ")");
  }
  Screen screen{static_cast<int>(width), static_cast<int>(height), {}};
  screen.rgb.reserve(static_cast<size_t>(width) * height * 3);
  for (guint32 y = 0; y < height; ++y) {
    for (guint32 x = 0; x < width; ++x) {
      // Rows are stride bytes apart, which may be more than width * 4. With a stride of 16, the
      // pixel at x 2, y 1 starts at byte 16 + 8 = 24. Its bytes are stored blue first, hence the
      // reversed order on the next line.
      const auto* pixel = reinterpret_cast<const uint8_t*>(data.data()) + y * stride + x * 4;
      screen.rgb.insert(screen.rgb.end(), {pixel[2], pixel[1], pixel[0]});
    }
  }
  return screen;
}

}  // namespace

std::optional<std::pair<Box, int>> Screen::find(uint32_t colour) const {
  const uint8_t red = (colour >> 16) & 255, green = (colour >> 8) & 255, blue = colour & 255;
  // The edges start beyond the opposite sides, so the first match sets all four.
  int left = width, top = height, right = -1, bottom = -1, count = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* pixel = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      if (pixel[0] != red || pixel[1] != green || pixel[2] != blue) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
      ++count;
    }
  }
  if (count == 0) return std::nullopt;
  // Both edges are inside the box, hence the + 1: a lone pixel at 3, 4 gives a box of 1 by 1
  // there. The box may also hold other colours; a count below its width times height shows that it
  // does.
  return std::pair(Box{left, top, right - left + 1, bottom - top + 1}, count);
}

std::expected<Screen, std::string> capture(CompositorSession& session) {
  switch (session.compositor()) {
    case Compositor::Sway:
      return capture_with_grim();
    case Compositor::KWin:
      return capture_with_kwin();
    case Compositor::Mutter:
      // No capture is tried here: control falls to the failure after the switch.
      break;
  }
  return std::unexpected(
      "mutter lets a program see its screen only through a PipeWire screen cast");
}

}  // namespace vyn::testing
