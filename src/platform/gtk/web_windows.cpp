#include "platform/gtk/web_windows.h"

namespace vyn::gtk {

// The views as the windows' contents.
class WebWindows::ViewsInWindows final : public WindowContents {
 public:
  explicit ViewsInWindows(InterfaceViews& views) : views_(views) {}
  GtkWidget* attach(const WindowDefinition& definition, GtkWindow* window) override {
    return views_.attach(definition, window);
  }
  void detach(std::string_view label) override { views_.detach(label); }
  void state_changed(std::string_view label, bool maximized) override {
    views_.window_state_changed(label, maximized);
  }

 private:
  InterfaceViews& views_;
};

namespace {

// The plain application mark, used when the interface carries no icon.
GdkPixbuf* plain_icon() {
  // The caller owns the returned reference. The fill value is read as red, green, blue and alpha,
  // one byte each, so the last ff makes the square opaque.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 128, 128);
  gdk_pixbuf_fill(pixbuf, 0x6355f6ff);
  return pixbuf;
}

// Returns a reference the caller owns on each path. A missing, unreadable or empty image falls
// back to the plain mark, so the result needs no separate error.
GdkPixbuf* load_icon(const AssetSource& assets) {
  std::optional<embedded::Asset> png = assets("/icon.png");
  if (!png) return plain_icon();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->bytes.data()),
                              png->bytes.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns the pixbuf it returns; this extra reference keeps the image alive once the
    // loader is released below.
    if (pixbuf != nullptr) g_object_ref(pixbuf);
  } else {
    // A loader has to be closed before its last reference goes, also after a failed write. The
    // pixbuf stays null here, which selects the plain mark.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf != nullptr ? pixbuf : plain_icon();
}

}  // namespace

WebWindows::WebWindows() = default;

std::expected<std::unique_ptr<WebWindows>, std::string> WebWindows::create(MainThread& main,
                                                                           Options options) {
  std::unique_ptr<WebWindows> made(new WebWindows());
  made->icon_ = load_icon(options.assets);
  TopLevelWindows::Options window_options;
  window_options.icon = made->icon_;
  window_options.main_window = options.main_window;
  window_options.on_focus = std::move(options.on_focus);

  // The views are made before the windows they fill, so a page's operation
  // finds its window through the windows made next.
  auto operate = [windows = made.get()](std::string_view label,
                                        shared::WindowOperation operation) -> Outcome<Json> {
    if (!windows->windows_) return failure("the windows are not there yet");
    return windows->windows_->operate(label, operation);
  };
  InterfaceViews::Options& view_options = options;
  auto views = InterfaceViews::create(main, std::move(view_options), std::move(operate));
  if (!views) return std::unexpected(views.error());
  made->views_ = std::move(*views);
  made->contents_ = std::make_unique<ViewsInWindows>(*made->views_);

  window_options.contents = made->contents_.get();
  auto windows = TopLevelWindows::create(main, std::move(window_options));
  if (!windows) return std::unexpected(windows.error());
  made->windows_ = std::move(*windows);
  return made;
}

WebWindows::~WebWindows() {
  // The views let go of their pages first (their handlers, the commands
  // that may still reach for a window), then the windows go, and with them
  // the widgets the views filled them with.
  views_.reset();
  windows_.reset();
  contents_.reset();
  if (icon_ != nullptr) g_object_unref(icon_);
}

}  // namespace vyn::gtk
