// Entry point: chooses the language, makes sure there is a display and a
// session bus, and runs the single-instance application. A second start hands
// its command line (URLs, or nothing: show the game) and its activation token
// to the running instance and exits.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "app/display_backend.h"
#include "app/game_module.h"
#include "common/executable_folder.h"
#include "common/language.h"
#include "app/start_arguments.h"
#include "app/wayland_globals.h"
#include "common/memory_environment.h"
#include "game/card_sink.h"
#include "game/defaults_store.h"

namespace {

constexpr const char* kApplicationId = "app.tembrix.Tembrix";

GtkApplication* app = nullptr;
std::unique_ptr<tembrix::GameViewModule> gameViewModule;
std::unique_ptr<tembrix::DefaultsStore> defaults;
std::unique_ptr<tembrix::AppDelegate> delegate;
bool startedAtLogin = false;

std::vector<std::string> argumentsAfterProgram(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

// The launcher's token for the window a second start shows: an xdg-activation
// token, or the startup-notification id (which GTK forwards; launchers on
// Wayland put the activation token there too).
std::string activationTokenOf(GApplicationCommandLine* commandLine) {
  tembrix::GVariantPtr data(g_application_command_line_get_platform_data(commandLine));
  const gchar* token = nullptr;
  if (data && g_variant_lookup(data.get(), "activation-token", "&s", &token) && *token) return token;
  if (const gchar* fromEnvironment = g_application_command_line_getenv(commandLine, "XDG_ACTIVATION_TOKEN")) {
    if (*fromEnvironment) return fromEnvironment;
  }
  if (data && g_variant_lookup(data.get(), "desktop-startup-id", "&s", &token) && *token) return token;
  return {};
}

void onStartup(GApplication*, gpointer) {
  // WebKit loads while the icon goes up. Only the first instance starts up: a
  // second start, which hands its arguments to the first, never loads it.
  gameViewModule = std::make_unique<tembrix::GameViewModule>(
      tembrix::gameViewModuleCandidates(tembrix::executableFolder()));
  defaults = std::make_unique<tembrix::DefaultsStore>(tembrix::DefaultsStore::defaultLocation());
  delegate = std::make_unique<tembrix::AppDelegate>(app, *defaults, *gameViewModule, startedAtLogin);
  // No window is open most of the time: keep running until Quit.
  g_application_hold(G_APPLICATION(app));
  delegate->applicationDidFinishLaunching();
}

int onCommandLine(GApplication*, GApplicationCommandLine* commandLine, gpointer) {
  gint argc = 0;
  tembrix::GStrvPtr argv(g_application_command_line_get_arguments(commandLine, &argc));
  const auto start = tembrix::parseStartArguments(argumentsAfterProgram(argc, argv.get()));
  if (!delegate) return 0;
  if (g_application_command_line_get_is_remote(commandLine)) {
    delegate->startedAgain(start, activationTokenOf(commandLine));
  } else if (!start.urls.empty()) {
    delegate->openURLs(start.urls);
  }
  return 0;
}

void onShutdown(GApplication*, gpointer) {
  // Hand a copied score card to a clipboard manager while the display is open.
  tembrix::storeClipboardForQuit();
  delegate.reset();
  // The last settings the page sent reach the disk before the process ends;
  // the log hears when they cannot.
  if (defaults) defaults->finalFlush();
  defaults.reset();
  gameViewModule.reset();
}

// SIGTERM (a logout, `kill`) and SIGINT (Ctrl+C) quit through the main loop
// like the menu's Quit, so that shutdown runs and nothing waiting is lost.
gboolean onQuitSignal(gpointer) {
  if (app) g_application_quit(G_APPLICATION(app));
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  tembrix::shellTurkish = tembrix::prefersTurkish(tembrix::preferredLanguages());

  // The popup must sit at the tray icon: XWayland where the compositor
  // places X11 windows as they ask, Wayland with a layer-shell popup where it
  // does not. GDK_BACKEND, when set, still has the last word.
  tembrix::DisplaySession session;
  session.waylandGlobals = tembrix::waylandGlobals();
  session.x11Display = g_getenv("DISPLAY") && *g_getenv("DISPLAY");
  if (const char* desktop = g_getenv("XDG_CURRENT_DESKTOP")) session.currentDesktop = desktop;
  const tembrix::DisplayBackend backend = tembrix::chooseDisplayBackend(session);
  gdk_set_allowed_backends(tembrix::gdkBackends(backend));
  // Leaves out of the app's processes what the page never uses (Mesa, the
  // JIT, the DMA-BUF renderer) and chooses the leaner allocators; programs
  // the app opens get the environment it started with.
  for (const auto& setting : tembrix::memorySavingEnvironment(&g_getenv)) {
    g_setenv(setting.name.c_str(), setting.value.c_str(), TRUE);
  }
  // glibc read its variables when this process started; the arena limit
  // holds for this process too.
  if (const char* arenas = g_getenv("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, std::atoi(arenas));
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "tembrix: no graphical display (is DISPLAY set?); Tembrix runs on a desktop.\n");
    return 1;
  }

  startedAtLogin = tembrix::parseStartArguments(argumentsAfterProgram(argc, argv)).atLogin;
  app = gtk_application_new(kApplicationId, static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                                                           G_APPLICATION_SEND_ENVIRONMENT));
  // The app ships no GResources. Left at its default, GtkApplication looks for
  // icons under this path at startup, which loads GTK's theme before the tray
  // icon is up.
  g_application_set_resource_base_path(G_APPLICATION(app), nullptr);
  g_signal_connect(app, "startup", G_CALLBACK(onStartup), nullptr);
  g_signal_connect(app, "command-line", G_CALLBACK(onCommandLine), nullptr);
  g_signal_connect(app, "shutdown", G_CALLBACK(onShutdown), nullptr);
  g_unix_signal_add(SIGTERM, onQuitSignal, nullptr);
  g_unix_signal_add(SIGINT, onQuitSignal, nullptr);

  GError* rawError = nullptr;
  if (!g_application_register(G_APPLICATION(app), nullptr, &rawError)) {
    tembrix::GErrorPtr error(rawError);
    std::fprintf(stderr, "tembrix: cannot reach the D-Bus session bus: %s\n", error->message);
    g_object_unref(app);
    return 1;
  }
  if (!g_application_get_dbus_connection(G_APPLICATION(app))) {
    std::fprintf(stderr,
                 "tembrix: no D-Bus session bus; the icon uses the legacy system tray and a "
                 "second start opens a second copy.\n");
  }
  const int status = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  return status;
}
