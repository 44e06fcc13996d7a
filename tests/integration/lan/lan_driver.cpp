// Runs one LAN on the real platform for tests that need LAN in a process of
// its own (another network namespace): each line on stdin is a "lan" command
// object as the page would post it, each event goes to stdout as one JSON
// line. Exits at the end of stdin.
//
//   tembrix_lan_driver COMPUTER-NAME
#include <gio/gio.h>
#include <gio/gunixinputstream.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/glib_ptr.h"
#include "lan/avahi_gio_platform.h"
#include "lan/lan.h"
#include "lan/page_bridge.h"

namespace {

struct Driver {
  tembrix::LAN lan;
  GMainLoop* loop;
  tembrix::GObjectPtr<GDataInputStream> input;
};

void readLine(Driver* driver) {
  g_data_input_stream_read_line_async(
      driver->input.get(), G_PRIORITY_DEFAULT, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto* driver = static_cast<Driver*>(data);
        tembrix::GCharPtr line(
            g_data_input_stream_read_line_finish(driver->input.get(), result, nullptr, nullptr));
        if (!line) {
          g_main_loop_quit(driver->loop);
          return;
        }
        auto command = nlohmann::json::parse(line.get(), nullptr, false);
        tembrix::handleLanCommand(driver->lan, command, [](const tembrix::lan::Event& event) {
          std::printf("%s\n", event.text.c_str());
          std::fflush(stdout);
        });
        readLine(driver);
      },
      driver);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = argc > 1 ? argv[1] : "Driver";
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  Driver driver{tembrix::LAN(std::make_shared<tembrix::lan::AvahiGioPlatform>(
                    tembrix::lan::AvahiGioPlatform::Options{name, std::nullopt})),
                loop, tembrix::adopt(g_data_input_stream_new(g_unix_input_stream_new(0, FALSE)))};
  readLine(&driver);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 0;
}
