// Time from the tray host's Activate call to the popup being mapped, over
// repeated open/close cycles. Run inside scripts/test-session.sh.
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/app_delegate.h"
#include "game/game_view.h"
#include "tests/support/main_loop.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tray_host.h"

using namespace tembrix;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) return 1;
  test::TempDir dir;
  DefaultsStore store(dir.path() / "defaults.json");
  store.setBool("launchAtLoginConfigured", true);
  test::TrayHost host;
  // G_APPLICATION_NON_UNIQUE makes this process its own primary instance, so registering cannot
  // hand activation to another running one.
  GtkApplication* application = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_application_register(G_APPLICATION(application), nullptr, nullptr);
  ImmediateGamePages pages([](GamePageHost& pageHost) { return std::make_shared<GameView>(pageHost); });
  AppDelegate delegate(application, store, pages);
  delegate.applicationDidFinishLaunching();
  const std::string item = host.waitForItem();
  // Wait for the page first, so that its initial load does not fall into the first sample.
  test::runUntil([&] { return delegate.game().pageLoaded(); });

  Clock::time_point mapped;
  // The handler stamps the time inside the event itself, so a sample leaves out any delay before
  // the wait below notices it. Returning FALSE lets GTK handle the event further.
  g_signal_connect(delegate.popover().window(), "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer at) {
                     *static_cast<Clock::time_point*>(at) = Clock::now();
                     return FALSE;
                   }),
                   &mapped);
  std::vector<double> samples;
  for (int i = 0; i < 30; ++i) {
    // The epoch value means "not mapped yet"; without this reset the wait would end at once on the
    // previous cycle's stamp.
    mapped = {};
    const auto start = Clock::now();
    host.click(item, "Activate", 600, 30);
    test::runUntil([&] { return mapped != Clock::time_point{}; });
    samples.push_back(std::chrono::duration<double, std::milli>(mapped - start).count());
    // The same click now closes the popup, and the next cycle must start from a hidden one.
    host.click(item, "Activate", 600, 30);
    test::runUntil([&] { return !delegate.popover().isShown(); });
    test::runFor(std::chrono::milliseconds(200));
  }
  // The indexes below need sorted samples: with 30, the median is element 15, the upper middle
  // one, and p90 is element 27.
  std::sort(samples.begin(), samples.end());
  std::printf("activate_to_popup_mapped_ms median=%.2f p90=%.2f max=%.2f (n=%zu)\n",
              samples[samples.size() / 2], samples[samples.size() * 9 / 10], samples.back(),
              samples.size());
  g_object_unref(application);
  return 0;
}
