// The game view module: found among its candidate places, loaded off the main
// thread with the main loop told when it is ready, building its page on what
// the program hands it (not on the program's own state), and a clear end when
// the installation has lost it.
#include <gtest/gtest.h>

#include <fstream>

#include "app/game_module.h"
#include "common/language.h"
#include "game/appearance.h"
#include "game/defaults_store.h"
#include "game/settings_page_host.h"
#include "tests/support/main_loop.h"
#include "tests/support/page_probe.h"
#include "tests/support/temp_dir.h"

namespace tembrix {
namespace {

const std::filesystem::path kBuiltModule = std::filesystem::path(TEMBRIX_BUILD_DIR) / "libtembrix-game-view.so";

// The module keeps its own copy of the language: this program's says English,
// the module is told Turkish, and the page must be in Turkish. The record and
// what the page stores go through the program's settings store.
TEST(GameViewModule, TellsTheMainLoopWhenReadyAndBuildsTheGameViewOnWhatItIsHanded) {
  test::TempDir dir;
  g_setenv("TEMBRIX_RESOURCE_DIR", TEMBRIX_SOURCE_DIR "/tests/fixtures/page", TRUE);
  DefaultsStore store(dir.path() / "defaults.json");
  store.setString("tembrix-best", R"({"from":"the program's store"})");
  AppearanceSetter appearance;
  SettingsPageHost host(store, appearance);
  // The first place has no module: the next one is used.
  GameViewModule module({dir.path() / "libtembrix-game-view.so", kBuiltModule});
  bool ready = false;
  module.whenReady([&] { ready = true; });
  ASSERT_TRUE(test::runUntil([&] { return ready; })) << "the main loop never heard that the module loaded";

  shellTurkish = true;
  const auto page = module.make(host);
  shellTurkish = false;
  ASSERT_TRUE(page);
  page->loadViewIfNeeded();
  ASSERT_TRUE(WEBKIT_IS_WEB_VIEW(page->widget()));
  auto* view = WEBKIT_WEB_VIEW(page->widget());
  ASSERT_TRUE(test::runUntil([&] { return page->pageLoaded(); }));
  EXPECT_EQ(test::evaluateInPage(view, "navigator.language"), "tr-TR");
  EXPECT_EQ(test::evaluateInPage(view, "window.__best.from"), "the program's store");

  test::evaluateInPage(view, R"(window.webkit.messageHandlers.store.postMessage('{"from":"the page"}'), true)");
  EXPECT_TRUE(test::runUntil([&] { return store.stringForKey("tembrix-best") == R"({"from":"the page"})"; }));
}

struct BrokenInstall {
  const char* name;
  const char* fileText;  // written as the module; null: no file at all
  const char* message;
};

void PrintTo(const BrokenInstall& install, std::ostream* out) { *out << install.name; }

class GameViewModuleBroken : public testing::TestWithParam<BrokenInstall> {};

TEST_P(GameViewModuleBroken, EndsWithAMessageThatSaysWhat) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test::TempDir dir;
  const auto file = dir.path() / "libtembrix-game-view.so";
  if (GetParam().fileText) std::ofstream(file) << GetParam().fileText;
  EXPECT_EXIT(
      {
        DefaultsStore store(dir.path() / "defaults.json");
        AppearanceSetter appearance;
        SettingsPageHost host(store, appearance);
        GameViewModule module({file});
        module.make(host);
      },
      testing::ExitedWithCode(EXIT_FAILURE), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Installs, GameViewModuleBroken,
    testing::Values(BrokenInstall{"Missing", nullptr, "cannot load the game view: libtembrix-game-view.so is not installed"},
                    BrokenInstall{"NotALibrary", "not a library", "cannot load the game view: .*libtembrix-game-view.so"}),
    [](const testing::TestParamInfo<BrokenInstall>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tembrix
