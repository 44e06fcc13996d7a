/* The baseline of the benchmarks: the smallest WebKitGTK program that shows
   a page in a window, with WebKit's defaults throughout.

     minimal_webview [--hidden] FILE-URI

   Without --hidden the window is shown at start. With it the page loads in
   a window that stays hidden until standard input says so: the lines "show"
   (present the window, as a click on a tray icon would) and "hide" toggle
   it. "ready" is printed on standard output once the main loop runs. */
#include <stdio.h>
#include <string.h>
#include <gdk/gdkx.h>
#include <webkit2/webkit2.h>

static GtkWidget* window;

static gboolean onCommand(GIOChannel* channel, GIOCondition condition, gpointer data) {
  (void)data;
  if (condition & (G_IO_HUP | G_IO_ERR)) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  gchar* line = NULL;
  if (g_io_channel_read_line(channel, &line, NULL, NULL, NULL) != G_IO_STATUS_NORMAL) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  if (g_str_has_prefix(line, "show")) {
    gtk_widget_show_all(window);
    gtk_window_present_with_time(GTK_WINDOW(window), gdk_x11_get_server_time(gtk_widget_get_window(window)));
  } else if (g_str_has_prefix(line, "hide")) {
    gtk_widget_hide(window);
  }
  g_free(line);
  return G_SOURCE_CONTINUE;
}

static gboolean sayReady(gpointer data) {
  (void)data;
  printf("ready\n");
  fflush(stdout);
  return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const gboolean hidden = argc > 2 && strcmp(argv[1], "--hidden") == 0;
  if (argc < 2 || (argc > 2 && !hidden)) {
    g_printerr("usage: %s [--hidden] FILE-URI\n", argv[0]);
    return 2;
  }
  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 460, 760);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[argc - 1]);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  if (hidden) {
    gtk_widget_show(view);
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, G_IO_IN | G_IO_HUP | G_IO_ERR, onCommand, NULL);
    g_io_channel_unref(input);
  } else {
    gtk_widget_show_all(window);
  }
  g_idle_add(sayReady, NULL);
  gtk_main();
  return 0;
}
