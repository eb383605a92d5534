// WebWindows: the four application windows with the interface in them, as
// the Linux desktop hands them to the core: the GTK top-level windows
// (top_level_windows.h, the WindowShell) each filled by the WebKitGTK view of
// its label (interface_views.h, the EventSink and the bridge).
//
// Threading: built, used and destroyed on the GTK event-loop thread. The
// WindowShell and EventSink methods may be called from any thread (see the
// two parts).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "platform/event_sink.h"
#include "platform/gtk/interface_views.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/top_level_windows.h"
#include "platform/window_shell.h"

namespace vyn::gtk {

class WebWindows final : public WindowShell, public EventSink {
 public:
  using CommandRunner = InterfaceViews::CommandRunner;
  using UriOpener = InterfaceViews::UriOpener;

  // The views' options (the documents, the website data, links, command
  // threads), then the windows' own.
  struct Options : InterfaceViews::Options {
    MainWindowAtStart main_window = MainWindowAtStart::Shown;  // Hidden: tray only
    // Event-loop thread: one of the windows gained the keyboard focus (it was
    // shown by its key, or the user came back to it).
    std::function<void()> on_focus;
  };

  static std::expected<std::unique_ptr<WebWindows>, std::string> create(MainThread& main,
                                                                        Options options);
  ~WebWindows() override;

  // Commands received before this is set wait and run once it is.
  void set_command_runner(CommandRunner runner) { views_->set_command_runner(std::move(runner)); }
  // Stops the command workers (running commands finish; their replies are
  // dropped once MainThread is closed). Call before the core goes away.
  void stop_commands() { views_->stop_commands(); }

  // --- WindowShell: the top-level windows ----------------------------------------
  bool exists(std::string_view label) override { return windows_->exists(label); }
  Outcome<bool> is_visible(std::string_view label) override { return windows_->is_visible(label); }
  Outcome<bool> is_maximized(std::string_view label) override {
    return windows_->is_maximized(label);
  }
  Status show(std::string_view label) override { return windows_->show(label); }
  Status hide(std::string_view label) override { return windows_->hide(label); }
  Status minimize(std::string_view label) override { return windows_->minimize(label); }
  Status unminimize(std::string_view label) override { return windows_->unminimize(label); }
  Status maximize(std::string_view label) override { return windows_->maximize(label); }
  Status unmaximize(std::string_view label) override { return windows_->unmaximize(label); }
  Status close(std::string_view label) override { return windows_->close(label); }
  Status focus(std::string_view label) override { return windows_->focus(label); }
  Status set_always_on_top(std::string_view label, bool on_top) override {
    return windows_->set_always_on_top(label, on_top);
  }
  Status set_size(std::string_view label, LogicalSize size) override {
    return windows_->set_size(label, size);
  }
  Status set_position(std::string_view label, PhysicalPosition position) override {
    return windows_->set_position(label, position);
  }
  Status center(std::string_view label) override { return windows_->center(label); }

  // --- EventSink: every view -----------------------------------------------------
  void emit(std::string_view event, const CompactJson& payload) override {
    views_->emit(event, payload);
  }

  // --- Event-loop thread only: for the tray, the desktop app and tests --------
  GtkWindow* gtk_window(std::string_view label) { return windows_->gtk_window(label); }
  // How the small windows stay above the others here.
  WindowStacking stacking() const { return windows_->stacking(); }
  WebKitWebView* web_view(std::string_view label) { return views_->web_view(label); }
  // How many views have finished loading their document at least once.
  int loaded_views() const { return views_->loaded_views(); }
  // The application icon (the interface's "/icon.png", or a plain mark).
  GdkPixbuf* icon() const { return icon_; }

 private:
  class ViewsInWindows;
  WebWindows();

  GdkPixbuf* icon_ = nullptr;
  std::unique_ptr<InterfaceViews> views_;
  std::unique_ptr<ViewsInWindows> contents_;
  std::unique_ptr<TopLevelWindows> windows_;
};

}  // namespace vyn::gtk
