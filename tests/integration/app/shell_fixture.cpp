/*
 * Runs the shell inside the test process and checks it from outside through the X server.
 * startShell prepares a settings file and passes it to launch, which sets the page folder,
 * registers the application and starts the delegate; TearDown takes them down again. The free
 * functions read or ask for window state over X11, so a test can compare GTK's view with what the
 * window manager really did. Replies from the page and the window manager arrive through the main
 * loop, so callers wait with runUntil or runFor.
 */
#include "tests/integration/app/shell_fixture.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <fstream>
#include <set>

namespace tembrix::test {

void ShellFixture::startShell(std::optional<std::string> record, const char* page, bool waitForLoad) {
  // storedOnDisk reopens this same path, so the two must stay equal.
  auto settings = std::make_unique<DefaultsStore>(dir.path() / "defaults.json");
  // Mark the first start as done so tests don't write an autostart entry.
  if (!firstStart) settings->setBool("launchAtLoginConfigured", true);
  // Without a record the key stays unset, while an empty string would be stored as a record.
  if (record) settings->setString("tembrix-best", *record);
  launch(std::move(settings), page, waitForLoad);
}

// The ASSERT macros return from the function they stand in, so this and waitForPageReady have to
// return void.
void ShellFixture::launch(std::unique_ptr<DefaultsStore> settings, const char* page, bool waitForLoad) {
  const std::string fixtures = std::string(TEMBRIX_SOURCE_DIR) + "/tests/fixtures/";
  // Set before the delegate exists, so anything that looks up the folder during the launch finds
  // the fixture. The default page gives tests/fixtures/page under the source directory.
  g_setenv("TEMBRIX_RESOURCE_DIR", (fixtures + page).c_str(), TRUE);
  store = std::move(settings);
  application = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  // Registering emits the startup signal, in which GtkApplication initialises GTK. Nothing here
  // calls g_application_run, so it has to happen by hand before the delegate builds widgets.
  ASSERT_TRUE(g_application_register(G_APPLICATION(application), nullptr, nullptr));
  delegate = std::make_unique<AppDelegate>(application, *store, pages, startedAtLogin);
  delegate->applicationDidFinishLaunching();
  if (waitForLoad) waitForPageReady();
}

void ShellFixture::waitForPageReady() {
  ASSERT_TRUE(runUntil([this] { return delegate->game().pageLoaded(); }));
  // This runs script in the page, so it comes after the view's own report of the load; asked
  // earlier, a previous or blank document could answer.
  ASSERT_TRUE(waitForPage(webView(), "document.readyState === 'complete'"));
}

void ShellFixture::TearDown() {
  // The delegate was built on the application and the store, so it goes first. The loop then runs
  // briefly so that leftover callbacks are handled here and not in the next test.
  delegate.reset();
  if (application) g_object_unref(application);
  runFor(std::chrono::milliseconds(50));
}

std::optional<std::string> ShellFixture::storedOnDisk(std::string_view key) {
  // Pending writes go out first, then a second store reads the file, so the answer comes from disk
  // and not from the memory of the running one.
  store->flush();
  return DefaultsStore(dir.path() / "defaults.json").stringForKey(key);
}

void ShellFixture::post(const std::string& name, const std::string& bodyExpression) {
  // The body is JavaScript source, not text: "'dark'" sends a string and "null" sends null. The
  // trailing ", true" gives the expression a plain value to return, whatever postMessage itself
  // returns.
  page("(window.webkit.messageHandlers['" + name + "'].postMessage(" + bodyExpression + "), true)");
  runFor(std::chrono::milliseconds(50));
}

std::filesystem::path installLinkHandler(const std::filesystem::path& folder) {
  // This folder and the config folder below follow XDG_DATA_HOME and XDG_CONFIG_HOME, which must
  // point into the test session before GLib first reads them.
  const std::string data = g_get_user_data_dir();
  const auto log = folder / "opened.txt";
  std::filesystem::create_directories(data + "/applications");
  const auto handler = folder / "handler.sh";
  // The temporary stream closes at the end of the statement, so the script is complete before it
  // is made executable and run.
  std::ofstream(handler) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log.string() << "'\n";
  std::filesystem::permissions(handler, std::filesystem::perms::owner_all);
  std::ofstream(data + "/applications/tembrix-test-handler.desktop")
      << "[Desktop Entry]\nType=Application\nName=Test handler\n"
      << "Exec=" << handler.string() << " %u\n"
      << "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;text/plain;\n";
  // MimeType above only makes the entry a candidate; this list makes it the default. Opening the
  // stream replaces any earlier list.
  std::ofstream(std::string(g_get_user_config_dir()) + "/mimeapps.list")
      << "[Default Applications]\n"
      << "x-scheme-handler/http=tembrix-test-handler.desktop\n"
      << "x-scheme-handler/https=tembrix-test-handler.desktop\n"
      << "x-scheme-handler/mailto=tembrix-test-handler.desktop\n"
      << "text/plain=tembrix-test-handler.desktop\n";
  // The script's first append creates this file, so it doesn't exist until a link has been opened.
  return log;
}

unsigned long xid(GtkWindow* window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  // A window that isn't realized gives 0, the same value activeWindow uses for none.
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
  // Xlib returns 32-bit items as an array of long, even where long has 64 bits. The count is 0
  // when the property is empty or of another type, and there is then no item to read.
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
      // Rows may be padded, so they are addressed by stride; a pixel has 3 or 4 channels and alpha
      // is ignored. Red 255, green 128, blue 0 becomes 0xFF8000.
      const guchar* p = data + y * stride + x * channels;
      colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  }
  g_object_unref(pixels);
  return static_cast<int>(colours.size());
}

BottomPanel::BottomPanel(int height) : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
  GdkRectangle monitor;
  gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default())
                               ? gdk_display_get_primary_monitor(gdk_display_get_default())
                               : gdk_display_get_monitor(gdk_display_get_default(), 0),
                           &monitor);
  const int screenHeight = gdk_window_get_height(gdk_get_default_root_window());
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DOCK);
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_default_size(window, monitor.width, height);
  gtk_window_move(window, monitor.x, screenHeight - height);
  // Realizing creates the X window without mapping it, so the struts are in place when the window
  // manager first sees it.
  gtk_widget_realize(window_);
  // left, right, top, bottom, then the start and end of each strip.
  const long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, monitor.x, monitor.x + monitor.width - 1};
  GdkWindow* gdkWindow = gtk_widget_get_window(window_);
  const int scale = gdk_window_get_scale_factor(gdkWindow);
  long scaled[12];
  // GTK counts in logical pixels and the properties in device pixels: a height of 40 at scale 2
  // reserves 80.
  for (int i = 0; i < 12; ++i) scaled[i] = strut[i] * scale;
  Display* display = GDK_WINDOW_XDISPLAY(gdkWindow);
  XChangeProperty(display, GDK_WINDOW_XID(gdkWindow), XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False),
                  XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(scaled), 12);
  XChangeProperty(display, GDK_WINDOW_XID(gdkWindow), XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL,
                  32, PropModeReplace, reinterpret_cast<const unsigned char*>(scaled), 4);
  gtk_widget_show(window_);
  // The window manager has taken the strip off the work area.
  GdkMonitor* primary = gdk_display_get_monitor_at_point(gdk_display_get_default(), monitor.x, monitor.y);
  // On a monitor 800 high at y 0, a panel of 40 is done when the work area ends at 760 or above.
  runUntil([&] {
    GdkRectangle area;
    gdk_monitor_get_workarea(primary, &area);
    return area.y + area.height <= monitor.y + monitor.height - height;
  });
}

BottomPanel::~BottomPanel() {
  gtk_widget_destroy(window_);
  runFor(std::chrono::milliseconds(100));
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
  // The request goes to the root window with the masks a window manager listens on. The window
  // closes later, through the main loop, so callers have to wait for it.
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

Rect frameOnScreen(GtkWindow* window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdkWindow || !gtk_widget_get_mapped(GTK_WIDGET(window))) return {};
  Display* display = GDK_WINDOW_XDISPLAY(gdkWindow);
  Window root = 0;
  Window child = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  // Makes the server handle the requests sent so far, so the geometry isn't older than they are.
  XSync(display, False);
  if (!XGetGeometry(display, GDK_WINDOW_XID(gdkWindow), &root, &x, &y, &width, &height, &border, &depth)) return {};
  // XGetGeometry gives a position relative to the parent, which may be the window manager's frame;
  // this replaces x and y with root coordinates.
  XTranslateCoordinates(display, GDK_WINDOW_XID(gdkWindow), root, 0, 0, &x, &y, &child);
  return {x, y, static_cast<int>(width), static_cast<int>(height)};
}

StartupMessages::StartupMessages() : display_(XOpenDisplay(nullptr)) {
  begin_ = XInternAtom(display_, "_NET_STARTUP_INFO_BEGIN", False);
  more_ = XInternAtom(display_, "_NET_STARTUP_INFO", False);
  // The messages go to the root window, to clients that listen for property changes.
  XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask);
  // The selection must have reached the server before a launch begins, or its first messages would
  // be missed.
  XSync(display_, False);
}

StartupMessages::~StartupMessages() { XCloseDisplay(display_); }

const std::vector<std::string>& StartupMessages::read() {
  // Fetches what the server has already sent but doesn't wait for later messages. The list keeps
  // growing, so each call returns the earlier messages too.
  XSync(display_, False);
  while (XPending(display_)) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type != ClientMessage || event.xclient.format != 8) continue;
    const Atom type = event.xclient.message_type;
    if (type != begin_ && type != more_) continue;
    // Text is gathered per sending window, so messages that interleave don't mix. One of 45 bytes
    // takes three events: 20, 20, then 5 and the NUL.
    std::string& text = partial_[event.xclient.window];
    if (type == begin_) text.clear();
    // Each event carries the next 20 bytes; a NUL ends the message.
    for (int i = 0; i < 20; ++i) {
      const char c = event.xclient.data.b[i];
      if (c == '\0') {
        messages_.push_back(text);
        // This destroys the string that text refers to, so the copy comes first and the loop ends
        // right after.
        partial_.erase(event.xclient.window);
        break;
      }
      text += c;
    }
  }
  return messages_;
}

}  // namespace tembrix::test
