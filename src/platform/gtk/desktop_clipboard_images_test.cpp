// Images on the real X11 clipboard, copied and pasted by another program
// (xclip) and by a second connection to the X server, with the whole
// application running: its watcher, its text recognition (Tesseract) and
// its commands.
#include <cairo.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <thread>

#include "common/sha256.h"
#include "support/desktop_test_support.h"
#include "support/test_images.h"

extern char** environ;

namespace vyn::testing {
namespace {

// A picture of `word` in large black letters on white, drawn with cairo.
std::string picture_of_word(const char* word, int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 64);
  cairo_move_to(cr, 40, height / 2 + 24);
  cairo_show_text(cr, word);
  cairo_destroy(cr);
  std::string png;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* out, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(surface);
  return png;
}

// The RGBA pixels of a PNG, row after row, and its size.
struct Pixels {
  int width = 0;
  int height = 0;
  std::string rgba;
  bool operator==(const Pixels&) const = default;
};
Pixels pixels_of(const std::string& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
  gdk_pixbuf_loader_close(loader, nullptr);
  Pixels pixels;
  if (GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader)) {
    GdkPixbuf* rgba = gdk_pixbuf_add_alpha(picture, FALSE, 0, 0, 0);
    pixels.width = gdk_pixbuf_get_width(rgba);
    pixels.height = gdk_pixbuf_get_height(rgba);
    const int stride = gdk_pixbuf_get_rowstride(rgba);
    const guchar* data = gdk_pixbuf_read_pixels(rgba);
    for (int y = 0; y < pixels.height; ++y) {
      pixels.rgba.append(reinterpret_cast<const char*>(data + y * stride), pixels.width * 4);
    }
    g_object_unref(rgba);
  }
  g_object_unref(loader);
  return pixels;
}

// xclip, owning the clipboard with one file as one type until it is
// replaced or the test ends.
class XclipOffer {
 public:
  XclipOffer(const std::filesystem::path& file, const std::string& type) {
    std::vector<std::string> argv = {"xclip", "-quiet", "-selection", "clipboard",
                                     "-t",    type,     "-i",         file.string()};
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "xclip", &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~XclipOffer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// What `xclip -o` pastes of `type`, the GTK loop turning meanwhile (the
// program that owns the clipboard may be this one).
std::string paste_with_xclip(const std::string& type) {
  std::string out;
  std::atomic<bool> done = false;
  std::thread reader([&] {
    const std::string command = "xclip -o -selection clipboard -t " + type + " 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[65536];
      size_t got = 0;
      while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
      pclose(pipe);
    }
    done = true;
  });
  pump_until([&] { return done.load(); }, 20);
  reader.join();
  return out;
}

// Another program on the same X server offering an image beside HTML, as a
// browser's "Copy image" does: a second connection of this process, so the
// data travels through the X server like any other program's.
class BrowserCopy {
 public:
  BrowserCopy(std::string png, std::string html)
      : display_(gdk_display_open(std::getenv("DISPLAY"))),
        png_(std::move(png)),
        html_(std::move(html)) {
    if (display_ == nullptr) return;
    GtkTargetEntry targets[] = {{const_cast<char*>("text/html"), 0, kHtml},
                                {const_cast<char*>("image/png"), 0, kPng}};
    owning_ = gtk_clipboard_set_with_data(
        gtk_clipboard_get_for_display(display_, GDK_SELECTION_CLIPBOARD), targets, 2,
        &BrowserCopy::give, nullptr, this);
  }
  ~BrowserCopy() {
    if (display_ == nullptr) return;
    gtk_clipboard_clear(gtk_clipboard_get_for_display(display_, GDK_SELECTION_CLIPBOARD));
    gdk_display_close(display_);
  }
  bool owning() const { return owning_; }

 private:
  enum : guint { kHtml = 1, kPng = 2 };
  static void give(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
    auto* copy = static_cast<BrowserCopy*>(data);
    const std::string& bytes = info == kPng ? copy->png_ : copy->html_;
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                           reinterpret_cast<const guchar*>(bytes.data()),
                           static_cast<gint>(bytes.size()));
  }

  GdkDisplay* display_;
  std::string png_;
  std::string html_;
  bool owning_ = false;
};

class DesktopClipboardImagesTest : public DesktopFixture {
 protected:
  void SetUp() override {
    if (!on_path("xclip")) GTEST_SKIP() << "xclip is not installed";
    // What an earlier test left on the clipboard is not this test's copy.
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), " ", 1);
    loops = BackgroundLoops::Run;
    DesktopFixture::SetUp();
  }

  Json command(const std::string& name, const Json& args = Json::object()) {
    return off_main(
        [&] { return session->application()->dispatcher().dispatch(name, args).value.tree(); });
  }
  Json history() { return command("get_clipboard_history"); }
  std::filesystem::path data() const { return home.path() / "data" / "com.vyn.productivity"; }
  std::filesystem::path file(const std::string& name, const std::string& bytes) {
    const auto path = home.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  size_t image_files() {
    size_t count = 0;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(data() / "clipboard-images", error)) {
      (void)entry;
      ++count;
    }
    return count;
  }
};

TEST_F(DesktopClipboardImagesTest, ACopiedPngIsRecordedFoundByItsWordAndPastedBackAlike) {
  const std::string png = picture_of_word("LIGHTHOUSE", 900, 240);
  XclipOffer offer(file("word.png", png), "image/png");
  ASSERT_TRUE(offer.started());
  ASSERT_TRUE(pump_until([&] { return history().size() == 1; }, 20)) << errors.str();
  Json item = history()[0];
  EXPECT_EQ(item["category"], "Images");
  EXPECT_EQ(item["preview"], "900 \u00d7 240 PNG");
  EXPECT_EQ(item["image"]["file"], sha256_hex(png) + ".png");
  EXPECT_EQ(item["image"]["bytes"], png.size());
  const auto thumbnail = data() / "clipboard-images" / (sha256_hex(png) + ".thumbnail.png");
  ASSERT_TRUE(std::filesystem::exists(thumbnail));
  std::ifstream thumbnail_file(thumbnail, std::ios::binary);
  const Pixels small = pixels_of(std::string(std::istreambuf_iterator<char>(thumbnail_file), {}));
  EXPECT_EQ(small.width, 256);
  EXPECT_EQ(small.height, 68);

  // Tesseract reads the word in the background.
  ASSERT_TRUE(pump_until([&] { return !history()[0]["image"]["recognizedText"].is_null(); }, 60));
  EXPECT_NE(history()[0]["image"]["recognizedText"].get<std::string>().find("LIGHTHOUSE"),
            std::string::npos)
      << history()[0]["image"]["recognizedText"];
  const Json found =
      command("get_clipboard_history", {{"query", "lighthouse"}, {"category", nullptr}});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["id"], item["id"]);

  // Copied back, another program pastes the same pixels.
  command("copy_to_clipboard", {{"content", "something else"}, {"closePanel", false}});
  ASSERT_TRUE(pump_until([&] { return history().size() == 2; }, 20));
  EXPECT_EQ(command("copy_clipboard_image", {{"id", item["id"]}, {"closePanel", false}}), nullptr);
  const std::string pasted = paste_with_xclip("image/png");
  EXPECT_EQ(pixels_of(pasted), pixels_of(png));
  EXPECT_FALSE(pixels_of(png).rgba.empty());
  // And the history sees the same image again: its item comes to the top.
  ASSERT_TRUE(pump_until([&] { return history()[0]["id"] == item["id"]; }, 20));
  EXPECT_EQ(history().size(), 2u);
  EXPECT_EQ(errors.str().find("[ClipboardService]"), std::string::npos) << errors.str();
}

TEST_F(DesktopClipboardImagesTest, AnImageCopiedWithHtmlKeepsBoth) {
  const std::string png = solid_png(120, 90, 0x2244AA);
  BrowserCopy copy(
      png,
      R"(<meta charset="utf-8"><img src="https://example.org/harbour.png" alt="The harbour at dawn">)");
  ASSERT_TRUE(copy.owning());
  ASSERT_TRUE(
      pump_until([&] { return !history().empty() && history()[0]["image"]["width"] == 120; }, 20))
      << errors.str();
  const Json item = history()[0];
  EXPECT_EQ(item["content"], "The harbour at dawn");
  EXPECT_EQ(item["preview"], "120 \u00d7 90 PNG \u00b7 The harbour at dawn");
  EXPECT_EQ(item["image"]["file"], sha256_hex(png) + ".png");
}

TEST_F(DesktopClipboardImagesTest, AHugeHeaderAndADamagedPngAreRefusedWithAWarning) {
  {
    XclipOffer text(file("text.txt", "kept text"), "UTF8_STRING");
    ASSERT_TRUE(pump_until([&] { return history().size() == 1; }, 20)) << errors.str();
  }
  const std::string before = history().dump();
  std::string damaged = solid_png(300, 300, 0x33AA55);
  damaged.resize(damaged.size() / 2);
  const std::pair<std::string, std::string> cases[] = {
      {png_header_only(20'000, 20'000), "20000 \u00d7 20000 pixels is more than 100 megapixels"},
      {damaged, "the PNG data ends early"},
  };
  for (const auto& [bytes, reason] : cases) {
    errors.str("");
    XclipOffer offer(file("bad.png", bytes), "image/png");
    const std::string line =
        "[ClipboardService] Skipped a copied image (image/png): " + reason + "\n";
    ASSERT_TRUE(pump_until([&] { return errors.str() == line; }, 20)) << errors.str();
    pump_for(1.0);
    EXPECT_EQ(errors.str(), line);
    EXPECT_EQ(history().dump(), before);
    EXPECT_EQ(image_files(), 0u);
  }
}

}  // namespace
}  // namespace vyn::testing
