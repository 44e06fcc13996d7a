// Killing the app at any moment while the page stores records leaves one
// whole record that the page sent, never an empty, cut or mixed one.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>

#include <random>

#include <nlohmann/json.hpp>

#include "common/glib_ptr.h"
#include "tests/support/main_loop.h"
#include "tests/support/temp_dir.h"

namespace tembrix::test {
namespace {

// Length and digit of the padding both follow from n, so a record put together from two neighbours
// gives itself away: n = 23 needs 2000 + 2 * 300 = 2600 characters, all '3', while n = 24 needs
// 2900 of '4'.
bool isWholeRecord(const std::string& text) {
  const auto record = nlohmann::json::parse(text, nullptr, false);
  if (!record.is_object() || !record["n"].is_number_integer() || !record["pad"].is_string()) return false;
  const int n = record["n"].get<int>();
  return record["pad"] == std::string(2000 + (n % 7) * 300, static_cast<char>('0' + n % 10));
}

TEST(CrashSafety, ARecordSurvivesSigkillWhole) {
  TempDir dir;
  const std::string binary = std::string(TEMBRIX_BUILD_DIR) + "/tembrix";
  const std::string page = std::string(TEMBRIX_SOURCE_DIR) + "/tests/fixtures/store-loop";
  const auto config = dir.path() / "config";
  const auto store = config / "tembrix" / "defaults.json";
  std::filesystem::create_directories(config / "tembrix");
  // The first start is over: no autostart entry is written.
  writeFile(store, R"({"launchAtLoginConfigured": true})");

  // The fixed seed repeats the same series of delays on each run with the same standard library.
  std::mt19937 random(20261216);
  std::uniform_int_distribution<int> delay(150, 900);
  int recordsSeen = 0;
  // The config folder outlives the rounds, so each start has to cope with the store as the
  // previous kill left it.
  for (int round = 0; round < 15; ++round) {
    GObjectPtr<GSubprocessLauncher> launcher(g_subprocess_launcher_new(
        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE)));
    g_subprocess_launcher_setenv(launcher.get(), "XDG_CONFIG_HOME", config.c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher.get(), "XDG_DATA_HOME", (dir.path() / "data").c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher.get(), "TEMBRIX_RESOURCE_DIR", page.c_str(), TRUE);
    GError* error = nullptr;
    GObjectPtr<GSubprocess> app(
        g_subprocess_launcher_spawn(launcher.get(), &error, binary.c_str(), nullptr));
    ASSERT_TRUE(app) << (error ? error->message : "");

    // Let it store for a while (the page starts storing once it has loaded).
    const auto before = std::filesystem::last_write_time(store);
    // A changed modification time shows that the store was written after this round's start;
    // without this wait the kill could come before the page has stored anything, and the checks
    // would only see the last round's file.
    ASSERT_TRUE(runUntil([&] { return std::filesystem::last_write_time(store) != before; },
                         std::chrono::seconds(30)));
    // The varying delay lets the kill land at different points of the write cycle.
    runFor(std::chrono::milliseconds(delay(random)));
    // SIGKILL cannot be caught, so the app gets no chance to finish or tidy up a write.
    g_subprocess_send_signal(app.get(), SIGKILL);
    // Once the process has been waited for, it can no longer change the store that is read next.
    g_subprocess_wait(app.get(), nullptr, nullptr);

    const auto stored = nlohmann::json::parse(readFile(store), nullptr, false);
    ASSERT_TRUE(stored.is_object()) << "round " << round << ": the store is not whole";
    // Stops the test here, because get<std::string>() below throws on a value that is not a
    // string.
    ASSERT_TRUE(stored["tembrix-best"].is_string()) << "round " << round;
    EXPECT_TRUE(isWholeRecord(stored["tembrix-best"].get<std::string>())) << "round " << round;
    // The app rewrites the store while it runs, so the key put there before the first round must
    // come through every rewrite.
    EXPECT_EQ(stored["launchAtLoginConfigured"], true);
    ++recordsSeen;
  }
  EXPECT_EQ(recordsSeen, 15);
}

}  // namespace
}  // namespace tembrix::test
