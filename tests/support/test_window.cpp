// vyn_test_window: another program's window for the desktop tests, drawn in
// one flat colour: `vyn_test_window RRGGBB [maximized|fullscreen]`. It
// prints "shown" once mapped; each line "raise" on its standard input raises
// it and gives it the focus again; it ends with its standard input.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

gboolean draw(GtkWidget*, cairo_t* cairo, gpointer colour) {
  const unsigned rgb = GPOINTER_TO_UINT(colour);
  cairo_set_source_rgb(cairo, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0,
                       (rgb & 255) / 255.0);
  cairo_paint(cairo);
  return TRUE;
}

gboolean mapped(GtkWidget*, GdkEvent*, gpointer) {
  std::printf("shown\n");
  std::fflush(stdout);
  return FALSE;
}

gboolean command(GIOChannel* input, GIOCondition, gpointer window) {
  gchar* line = nullptr;
  if (g_io_channel_read_line(input, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  if (std::strncmp(line, "raise", 5) == 0) {
    gtk_window_present_with_time(GTK_WINDOW(window), GDK_CURRENT_TIME);
  }
  g_free(line);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const unsigned colour = argc > 1 ? std::strtoul(argv[1], nullptr, 16) : 0x808080;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "vyn test window");
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
  GtkWidget* area = gtk_drawing_area_new();
  g_signal_connect(area, "draw", G_CALLBACK(&draw), GUINT_TO_POINTER(colour));
  gtk_container_add(GTK_CONTAINER(window), area);
  g_signal_connect(window, "map-event", G_CALLBACK(&mapped), nullptr);
  if (argc > 2 && std::strcmp(argv[2], "fullscreen") == 0) {
    gtk_window_fullscreen(GTK_WINDOW(window));
  } else if (argc > 2 && std::strcmp(argv[2], "maximized") == 0) {
    gtk_window_maximize(GTK_WINDOW(window));
  }
  gtk_widget_show_all(window);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), &command, window);
  gtk_main();
  return 0;
}
