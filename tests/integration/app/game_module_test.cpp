// The game view module: found among its candidate places, loaded off the main
// thread with the main loop told when it is ready, and a clear end when the
// installation has lost it.
#include <gtest/gtest.h>

#include <fstream>

#include "app/game_module.h"
#include "game/appearance.h"
#include "game/defaults_store.h"
#include "tests/support/main_loop.h"
#include "tests/support/temp_dir.h"

namespace tembrix {
namespace {

const std::filesystem::path kBuiltModule = std::filesystem::path(TEMBRIX_BUILD_DIR) / "libtembrix-game-view.so";

TEST(GameViewModule, TellsTheMainLoopWhenReadyAndBuildsTheGameView) {
  test::TempDir dir;
  DefaultsStore store(dir.path() / "defaults.json");
  AppearanceSetter appearance;
  // The first place has no module: the next one is used.
  GameViewModule module({dir.path() / "libtembrix-game-view.so", kBuiltModule});
  bool ready = false;
  module.whenReady([&] { ready = true; });
  ASSERT_TRUE(test::runUntil([&] { return ready; })) << "the main loop never heard that the module loaded";

  const auto page = module.make(store, appearance);
  ASSERT_TRUE(page);
  page->loadViewIfNeeded();
  EXPECT_TRUE(GTK_IS_WIDGET(page->widget()));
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
        GameViewModule module({file});
        module.make(store, appearance);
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
