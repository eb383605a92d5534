// FocusedWindow: a window of the test program, shown and given the focus,
// as when the user works in one of the program's windows. A compositor
// whose seat has no keyboard focuses nothing: mapped is as far as it goes.
#pragma once

#include <gtk/gtk.h>

#include "support/loop_wait.h"

namespace vyn::testing {

class FocusedWindow {
 public:
  FocusedWindow() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 300, 200);
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_));
    pump_until([&] { return gtk_widget_get_mapped(window_); }, 5);
    pump_for(0.2);
  }
  ~FocusedWindow() { gtk_widget_destroy(window_); }
  FocusedWindow(const FocusedWindow&) = delete;
  FocusedWindow& operator=(const FocusedWindow&) = delete;

  // Waits (at most `seconds`) until the window has the keyboard focus.
  bool wait_for_focus(double seconds = 5) {
    return pump_until([&] { return gtk_window_is_active(GTK_WINDOW(window_)) == TRUE; }, seconds);
  }

 private:
  GtkWidget* window_;
};

}  // namespace vyn::testing
