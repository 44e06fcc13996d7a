// The update check through the built application: it talks to a local HTTPS
// feed, its notices are found on the display by title and answered with the
// keyboard (xdotool), its status menu is read and clicked over D-Bus
// (com.canonical.dbusmenu), and a stand-in browser records what it opens.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/glib_ptr.h"
#include "common/memory_environment.h"
#include "tests/fixtures/update/feed_server.h"
#include "tests/support/main_loop.h"
#include "tests/support/temp_dir.h"

namespace tembrix {
namespace {

using namespace std::chrono_literals;

constexpr char kBusName[] = "app.tembrix.Tembrix";
constexpr char kMenuPath[] = "/MenuBar";
constexpr char kMenuInterface[] = "com.canonical.dbusmenu";
constexpr int kUpdateEntry = 4;  // the status menu's update entry (after "Open Tembrix" and a separator)

// Output of a command, or nullopt when it fails.
std::optional<std::string> run(const std::vector<std::string>& command) {
  std::vector<const char*> argv;
  for (const auto& word : command) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                nullptr, &out, nullptr, &status, nullptr);
  const GCharPtr output(out);
  if (!ran || !g_spawn_check_wait_status(status, nullptr)) return std::nullopt;
  return std::string(output ? output.get() : "");
}

// Polls until `ready` gives a value or the limit (there only against hangs) is reached.
template <typename F>
auto waitFor(F ready, std::chrono::seconds limit = 30s) -> decltype(ready()) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (auto value = ready()) return value;
    if (std::chrono::steady_clock::now() > deadline) return ready();
    std::this_thread::sleep_for(100ms);
  }
}

// The X window ids whose title matches the pattern, in a list.
std::vector<std::string> windowsNamed(const std::string& pattern) {
  std::vector<std::string> ids;
  const auto out = run({"xdotool", "search", "--name", pattern});
  if (!out) return ids;
  GStrvPtr lines(g_strsplit(out->c_str(), "\n", -1));
  for (gchar** line = lines.get(); *line; ++line) {
    if (**line) ids.emplace_back(*line);
  }
  return ids;
}

std::optional<std::string> waitForWindow(const std::string& pattern, std::chrono::seconds limit = 30s) {
  return waitFor(
      [&]() -> std::optional<std::string> {
        auto ids = windowsNamed(pattern);
        if (ids.empty()) return std::nullopt;
        return ids.front();
      },
      limit);
}

class UpdateEndToEnd : public testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new test::FeedServer; }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    bus_ = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    ASSERT_TRUE(bus_) << "run the end-to-end tests through scripts/test-session.sh";
    installBrowser();
  }

  void TearDown() override {
    if (!app_) return;
    g_subprocess_send_signal(app_.get(), SIGTERM);
    g_subprocess_wait(app_.get(), nullptr, nullptr);
  }

  // A browser stand-in: the default handler of http and https links appends
  // every address it is given to a file, and the variables it inherited that
  // the app sets for itself to another.
  void installBrowser() {
    const auto script = home_.home() / "record-url";
    std::string names;
    for (const auto& setting : memorySavingEnvironment([](const char*) -> const char* { return nullptr; })) {
      names += (names.empty() ? "" : "|") + setting.name;
    }
    // The address last: once it is there, so is the environment.
    test::writeFile(script, "#!/bin/sh\nenv | grep -E '^(" + names + ")=' | sort >> '" + browserEnvironment_.string() +
                                "'\necho \"$1\" >> '" + opened_.string() + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    test::writeFile(home_.dataHome() / "applications/test-browser.desktop",
                    "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + script.string() +
                        " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n");
    test::writeFile(home_.configHome() / "mimeapps.list",
                    "[Default Applications]\nx-scheme-handler/https=test-browser.desktop\n"
                    "x-scheme-handler/http=test-browser.desktop\n");
  }

  std::vector<std::string> openedAddresses() const {
    std::vector<std::string> lines;
    GStrvPtr split(g_strsplit(test::readFile(opened_).c_str(), "\n", -1));
    for (gchar** line = split.get(); *line; ++line) {
      if (**line) lines.emplace_back(*line);
    }
    return lines;
  }

  void startApp(const std::string& feedAddress, const char* language = "en") {
    auto launcher = adopt(g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE));
    g_subprocess_launcher_setenv(launcher.get(), "TEMBRIX_UPDATE_FEED_URL", feedAddress.c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher.get(), "TEMBRIX_UPDATE_CA_FILE", server_->caFile().c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher.get(), "TEMBRIX_DOWNLOAD_URL", "https://127.0.0.1/default-indir", TRUE);
    g_subprocess_launcher_setenv(launcher.get(), "LANGUAGE", language, TRUE);
    // The user's own value of a variable the app would set, which the browser inherits.
    g_subprocess_launcher_setenv(launcher.get(), "JSC_useJIT", "1", TRUE);
    app_ = adopt(g_subprocess_launcher_spawn(launcher.get(), nullptr, TEMBRIX_APP_BINARY, nullptr));
    ASSERT_TRUE(app_);
    ASSERT_TRUE(waitFor([&] { return menuCall("AboutToShow", g_variant_new("(i)", 0)) != nullptr; }))
        << "the application's status menu never appeared on the bus";
  }

  GVariantPtr menuCall(const char* method, GVariant* parameters) {
    return GVariantPtr(g_dbus_connection_call_sync(bus_.get(), kBusName, kMenuPath, kMenuInterface, method,
                                                   parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                                                   nullptr));
  }

  // The update entry's label as a tray host sees it when it opens the menu.
  std::string updateEntryLabel() {
    menuCall("AboutToShow", g_variant_new("(i)", 0));
    GVariantPtr reply = menuCall("GetProperty", g_variant_new("(is)", kUpdateEntry, "label"));
    if (!reply) return "(no answer)";
    GVariantPtr value(g_variant_get_child_value(reply.get(), 0));
    GVariantPtr label(g_variant_get_variant(value.get()));
    return g_variant_get_string(label.get(), nullptr);
  }

  // The status menu entry with this label, or -1.
  int menuEntryLabelled(const std::string& wanted) {
    menuCall("AboutToShow", g_variant_new("(i)", 0));
    for (int id = 1; id < 20; ++id) {
      GVariantPtr reply = menuCall("GetProperty", g_variant_new("(is)", id, "label"));
      if (!reply) continue;
      GVariantPtr value(g_variant_get_child_value(reply.get(), 0));
      GVariantPtr label(g_variant_get_variant(value.get()));
      if (g_variant_is_of_type(label.get(), G_VARIANT_TYPE_STRING) &&
          wanted == g_variant_get_string(label.get(), nullptr)) {
        return id;
      }
    }
    return -1;
  }

  // Waits for the app to end by itself; a hung app is killed so the test goes on.
  bool endsByItself() {
    bool ended = false;
    g_subprocess_wait_async(
        app_.get(), nullptr, [](GObject*, GAsyncResult*, gpointer done) { *static_cast<bool*>(done) = true; },
        &ended);
    const bool inTime = test::runUntil([&] { return ended; }, std::chrono::seconds(20));
    if (!inTime) {
      g_subprocess_force_exit(app_.get());
      test::runUntil([&] { return ended; });
    }
    const bool clean = inTime && g_subprocess_get_if_exited(app_.get()) && g_subprocess_get_exit_status(app_.get()) == 0;
    app_.reset();
    return clean;
  }

  void clickUpdateEntry() {
    menuCall("AboutToShow", g_variant_new("(i)", 0));
    menuCall("Event", g_variant_new("(isvu)", kUpdateEntry, "clicked", g_variant_new_int32(0), 0u));
  }

  // Brings the window to the front and types the keys into it.
  static void press(const std::string& window, const std::vector<std::string>& keys) {
    ASSERT_TRUE(run({"xdotool", "windowactivate", "--sync", window}));
    std::vector<std::string> command{"xdotool", "key", "--delay", "100"};
    command.insert(command.end(), keys.begin(), keys.end());
    ASSERT_TRUE(run(command));
  }

  static bool gone(const std::string& pattern) {
    return waitFor([&] { return windowsNamed(pattern).empty(); }, 10s);
  }

  static test::FeedServer* server_;
  test::TempHome home_;
  std::filesystem::path opened_ = home_.home() / "opened-addresses";
  std::filesystem::path browserEnvironment_ = home_.home() / "browser-environment";
  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<GSubprocess> app_;
};

test::FeedServer* UpdateEndToEnd::server_ = nullptr;

TEST_F(UpdateEndToEnd, StartUpCheckAnnouncesNewerVersionAndDownloadOpensIt) {
  ASSERT_NO_FATAL_FAILURE(startApp(server_->trusted("/newer")));
  const auto notice = waitForWindow("^New Version: v99\\.1$");
  ASSERT_TRUE(notice) << "no new-version notice";
  EXPECT_EQ(updateEntryLabel(), "Download Version 99.1…");

  // OK has the focus; the next button is Download.
  press(*notice, {"Tab", "space"});
  EXPECT_TRUE(gone("^New Version"));
  EXPECT_TRUE(waitFor([&] { return !openedAddresses().empty(); }));
  EXPECT_EQ(openedAddresses(), std::vector<std::string>{"https://127.0.0.1/indir-test"});
  // The browser gets the environment the app started with.
  EXPECT_EQ(test::readFile(browserEnvironment_), "JSC_useJIT=1\n");

  // From now on the menu's entry opens the download page.
  clickUpdateEntry();
  EXPECT_TRUE(waitFor([&] { return openedAddresses().size() == 2; }));
  EXPECT_EQ(openedAddresses().back(), "https://127.0.0.1/indir-test");
}

TEST_F(UpdateEndToEnd, TurkishNoticeAnsweredWithOkOpensNothing) {
  ASSERT_NO_FATAL_FAILURE(startApp(server_->trusted("/no-url"), "tr"));
  const auto notice = waitForWindow("^Yeni sürüm: v99\\.1$");
  ASSERT_TRUE(notice) << "no new-version notice";
  EXPECT_EQ(updateEntryLabel(), "Yeni sürüm v99.1 indir…");

  press(*notice, {"Return"});  // the default button, Tamam
  EXPECT_TRUE(gone("^Yeni sürüm"));
  EXPECT_TRUE(openedAddresses().empty());

  // Without a "url" in the feed, the entry opens the default download page.
  clickUpdateEntry();
  EXPECT_TRUE(waitFor([&] { return !openedAddresses().empty(); }));
  EXPECT_EQ(openedAddresses(), std::vector<std::string>{"https://127.0.0.1/default-indir"});
}

TEST_F(UpdateEndToEnd, ManualCheckOfTheInstalledVersionSaysUpToDate) {
  ASSERT_NO_FATAL_FAILURE(startApp(server_->trusted("/feed?version=v" TEMBRIX_VERSION)));
  EXPECT_EQ(updateEntryLabel(), "Check for Updates…");
  clickUpdateEntry();
  const auto notice = waitForWindow("^You’re Up to Date$");
  ASSERT_TRUE(notice) << "no up-to-date notice";
  // The start-up check of the same feed stayed silent: this is the only notice.
  EXPECT_EQ(windowsNamed("New Version|Up to Date|Check for Updates").size(), 1u);
  press(*notice, {"Return"});
  EXPECT_TRUE(gone("^You’re Up to Date$"));
  EXPECT_EQ(updateEntryLabel(), "Check for Updates…");
}

TEST_F(UpdateEndToEnd, ManualCheckThatFailsSaysSo) {
  const struct {
    const char* what;
    std::string feed;
  } cases[] = {
      {"not found", server_->trusted("/missing")},
      {"untrusted certificate", server_->untrusted("/newer")},
      {"server that never answers", server_->silent()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(startApp(c.feed));
    clickUpdateEntry();
    // The application keeps answering while it waits for the feed.
    EXPECT_EQ(updateEntryLabel(), "Check for Updates…");
    const auto notice = waitForWindow("^Couldn’t Check for Updates$", 40s);
    ASSERT_TRUE(notice) << "no failure notice";
    press(*notice, {"Return"});
    EXPECT_TRUE(gone("^Couldn’t Check for Updates$"));
    TearDown();
    app_.reset();
  }
}

// A notice on screen holds nothing up: SIGTERM (a logout) and the status
// menu's Quit end the app, which writes its settings on the way out.
class EndsWithANoticeShown : public UpdateEndToEnd, public testing::WithParamInterface<const char*> {};

TEST_P(EndsWithANoticeShown, AtOnce) {
  ASSERT_NO_FATAL_FAILURE(startApp(server_->trusted("/newer")));
  ASSERT_TRUE(waitForWindow("^New Version: v99\\.1$")) << "no new-version notice";
  if (std::string(GetParam()) == "SIGTERM") {
    g_subprocess_send_signal(app_.get(), SIGTERM);
  } else {
    const int quit = menuEntryLabelled("Quit Tembrix");
    ASSERT_GT(quit, 0);
    menuCall("Event", g_variant_new("(isvu)", quit, "clicked", g_variant_new_int32(0), 0u));
  }
  EXPECT_TRUE(endsByItself()) << "the app kept running, or did not end cleanly, with the notice up";
  EXPECT_TRUE(windowsNamed("^New Version").empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, EndsWithANoticeShown, testing::Values("SIGTERM", "Quit"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Checks that end while a notice is up bring it forward instead of stacking another.
TEST_F(UpdateEndToEnd, ASecondCheckBringsTheShownNoticeForward) {
  ASSERT_NO_FATAL_FAILURE(startApp(server_->trusted("/feed?version=v" TEMBRIX_VERSION)));
  clickUpdateEntry();
  const auto notice = waitForWindow("^You’re Up to Date$");
  ASSERT_TRUE(notice) << "no up-to-date notice";
  clickUpdateEntry();
  clickUpdateEntry();
  // The answers to both checks have come once the menu answers again after a while.
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(windowsNamed("^You’re Up to Date$").size(), 1u);
  press(*notice, {"Return"});
  EXPECT_TRUE(gone("^You’re Up to Date$"));
  EXPECT_EQ(updateEntryLabel(), "Check for Updates…");
}

}  // namespace
}  // namespace tembrix
