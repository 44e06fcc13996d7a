// SIGTERM (a logout, `kill`) and SIGINT (Ctrl+C) end the app the way its Quit
// does: the settings still waiting for a slow disk are written first.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include "common/glib_ptr.h"
#include "tests/support/main_loop.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_processes.h"

namespace tembrix::test {
namespace {

// The parameter is the number of the signal sent to the app.
class CleanQuit : public testing::TestWithParam<int> {};

TEST_P(CleanQuit, WritesTheLastRecordBeforeTheAppEnds) {
  TempDir dir;
  const std::string binary = std::string(TEMBRIX_BUILD_DIR) + "/tembrix";
  const auto config = dir.path() / "config";
  const auto folder = config / "tembrix";
  std::filesystem::create_directories(folder);
  // Written before the start so that the end of the test can check that a key the page does not
  // store survives the rewriting of the file.
  writeFile(folder / "defaults.json", R"({"launchAtLoginConfigured": true})");

  GObjectPtr<GSubprocessLauncher> launcher(g_subprocess_launcher_new(
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE)));
  g_subprocess_launcher_setenv(launcher.get(), "XDG_CONFIG_HOME", config.c_str(), TRUE);
  g_subprocess_launcher_setenv(launcher.get(), "XDG_DATA_HOME", (dir.path() / "data").c_str(), TRUE);
  g_subprocess_launcher_setenv(launcher.get(), "TEMBRIX_RESOURCE_DIR",
                               TEMBRIX_SOURCE_DIR "/tests/fixtures/store-burst", TRUE);
  // Every fsync takes a second: the first record is still being written
  // while the other four arrive.
  GError* error = nullptr;
  // strace holds each traced call for 1000000 microseconds on its way out, and -f extends that to
  // the app's threads and child processes.
  GObjectPtr<GSubprocess> strace(g_subprocess_launcher_spawn(
      launcher.get(), &error, "strace", "-f", "-qq", "-o", "/dev/null", "--seccomp-bpf", "-e",
      "trace=fsync,fdatasync", "-e", "inject=fsync,fdatasync:delay_exit=1000000", binary.c_str(), nullptr));
  ASSERT_TRUE(strace) << error->message;

  // The trailing dot matters: it matches a file such as "defaults.json.x" beside the store, which
  // is there while a write is under way, but not defaults.json itself, which exists from the
  // start.
  auto writing = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename().string().starts_with("defaults.json.")) return true;
    }
    return false;
  };
  ASSERT_TRUE(runUntil(writing, std::chrono::seconds(60))) << "the page never stored";
  // Long enough for the later records to arrive, yet well inside the one-second delay, so the
  // signal comes while they still wait.
  runFor(std::chrono::milliseconds(300));
  // The subprocess started here is strace, so the app is looked up among its descendants; the
  // signal has to reach the app itself, not the tracer.
  const auto app = descendantsNamed(g_ascii_strtoll(g_subprocess_get_identifier(strace.get()), nullptr, 10), "tembrix");
  ASSERT_EQ(app.size(), 1u);
  ASSERT_EQ(kill(app.front(), GetParam()), 0);

  ASSERT_TRUE(g_subprocess_wait(strace.get(), nullptr, nullptr));
  // strace ends the way its traced program did: with the same exit status, or by the same signal.
  // Its own status therefore tells whether the app caught the signal and left normally.
  EXPECT_TRUE(g_subprocess_get_if_exited(strace.get())) << "ended by the signal, not by itself";
  if (g_subprocess_get_if_exited(strace.get())) {
    EXPECT_EQ(g_subprocess_get_exit_status(strace.get()), 0);
  }
  // With exceptions off, a cut or empty file parses to a discarded value, which the next check
  // turns into a plain failure.
  const auto stored = nlohmann::json::parse(readFile(folder / "defaults.json"), nullptr, false);
  ASSERT_TRUE(stored.is_object());
  // The value is a string holding JSON text, and n is 5 only if the last of the five records was
  // written.
  EXPECT_EQ(stored["tembrix-best"], R"({"n":5})");
  EXPECT_EQ(stored["launchAtLoginConfigured"], true);
}

INSTANTIATE_TEST_SUITE_P(Signals, CleanQuit, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

}  // namespace
}  // namespace tembrix::test
