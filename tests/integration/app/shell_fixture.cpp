#include "tests/integration/app/shell_fixture.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <fstream>
#include <set>

namespace tembrix::test {

void ShellFixture::startShell(std::optional<std::string> record, const char* page, bool waitForLoad) {
  auto settings = std::make_unique<DefaultsStore>(dir.path() / "defaults.json");
  // Mark the first start as done so tests don't write a real autostart entry.
  settings->setBool("launchAtLoginConfigured", true);
  if (record) settings->setString("tembrix-best", *record);
  launch(std::move(settings), page, waitForLoad);
}

void ShellFixture::launch(std::unique_ptr<DefaultsStore> settings, const char* page, bool waitForLoad) {
  const std::string fixtures = std::string(TEMBRIX_SOURCE_DIR) + "/tests/fixtures/";
  g_setenv("TEMBRIX_RESOURCE_DIR", (fixtures + page).c_str(), TRUE);
  store = std::move(settings);
  application = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  ASSERT_TRUE(g_application_register(G_APPLICATION(application), nullptr, nullptr));
  delegate = std::make_unique<AppDelegate>(application, *store);
  delegate->applicationDidFinishLaunching();
  if (waitForLoad) waitForPageReady();
}

void ShellFixture::waitForPageReady() {
  ASSERT_TRUE(runUntil([this] { return delegate->game().pageLoaded(); }));
  ASSERT_TRUE(waitForPage(webView(), "document.readyState === 'complete'"));
}

void ShellFixture::TearDown() {
  delegate.reset();
  if (application) g_object_unref(application);
  runFor(std::chrono::milliseconds(50));
}

std::optional<std::string> ShellFixture::storedOnDisk(std::string_view key) {
  store->flush();
  return DefaultsStore(dir.path() / "defaults.json").stringForKey(key);
}

void ShellFixture::post(const std::string& name, const std::string& bodyExpression) {
  page("(window.webkit.messageHandlers['" + name + "'].postMessage(" + bodyExpression + "), true)");
  runFor(std::chrono::milliseconds(50));
}

std::filesystem::path installLinkHandler(const std::filesystem::path& folder) {
  const std::string data = g_get_user_data_dir();
  const auto log = folder / "opened.txt";
  std::filesystem::create_directories(data + "/applications");
  const auto handler = folder / "handler.sh";
  std::ofstream(handler) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log.string() << "'\n";
  std::filesystem::permissions(handler, std::filesystem::perms::owner_all);
  std::ofstream(data + "/applications/tembrix-test-handler.desktop")
      << "[Desktop Entry]\nType=Application\nName=Test handler\n"
      << "Exec=" << handler.string() << " %u\n"
      << "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;text/plain;\n";
  std::ofstream(std::string(g_get_user_config_dir()) + "/mimeapps.list")
      << "[Default Applications]\n"
      << "x-scheme-handler/http=tembrix-test-handler.desktop\n"
      << "x-scheme-handler/https=tembrix-test-handler.desktop\n"
      << "x-scheme-handler/mailto=tembrix-test-handler.desktop\n"
      << "text/plain=tembrix-test-handler.desktop\n";
  return log;
}

unsigned long xid(GtkWindow* window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  return gdkWindow ? GDK_WINDOW_XID(gdkWindow) : 0;
}

unsigned long activeWindow() {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) != Success || !data) {
    return 0;
  }
  const unsigned long id = count ? reinterpret_cast<unsigned long*>(data)[0] : 0;
  XFree(data);
  return id;
}

int coloursOnScreen(GtkWindow* window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdkWindow) return 0;
  GdkPixbuf* pixels = gdk_pixbuf_get_from_window(gdkWindow, 0, 0, gdk_window_get_width(gdkWindow),
                                                 gdk_window_get_height(gdkWindow));
  if (!pixels) return 0;
  std::set<uint32_t> colours;
  const int channels = gdk_pixbuf_get_n_channels(pixels);
  const int stride = gdk_pixbuf_get_rowstride(pixels);
  const guchar* data = gdk_pixbuf_get_pixels(pixels);
  for (int y = 0; y < gdk_pixbuf_get_height(pixels); y += 2) {
    for (int x = 0; x < gdk_pixbuf_get_width(pixels); x += 2) {
      const guchar* p = data + y * stride + x * channels;
      colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  }
  g_object_unref(pixels);
  return static_cast<int>(colours.size());
}

void requestClose(GtkWindow* window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  Display* display = GDK_WINDOW_XDISPLAY(gdkWindow);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = GDK_WINDOW_XID(gdkWindow);
  event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;  // a request from a pager or the user
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

}  // namespace tembrix::test
