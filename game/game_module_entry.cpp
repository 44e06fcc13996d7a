// The entry point of the game view module, which the app loads once its icon
// is up. The app looks it up by this unmangled name.
#include <memory>
#include <type_traits>

#include "game/game_page.h"
#include "game/game_view.h"
#include "game/game_view_module.h"

extern "C" __attribute__((visibility("default"))) void tembrix_make_game_page(
    tembrix::DefaultsStore* defaults, tembrix::AppearanceSetter* appearance,
    std::shared_ptr<tembrix::GamePage>* made) {
  *made = std::make_shared<tembrix::GameView>(*defaults, *appearance);
}

static_assert(std::is_same_v<decltype(&tembrix_make_game_page), tembrix::MakeGamePageFunction>,
              "the entry point matches what the app calls");
