// The entry point of the game view module, which the app loads once its icon
// is up. The app looks it up by this unmangled name; it is the module's only
// exported symbol (game_view_module.map).
#include <memory>
#include <type_traits>

#include "common/language.h"
#include "game/game_page.h"
#include "game/game_view.h"
#include "game/game_view_module.h"

extern "C" __attribute__((visibility("default"))) void tembrix_make_game_page(
    const tembrix::GameViewModuleArguments* arguments, std::shared_ptr<tembrix::GamePage>* made) {
  // The module's own copy of the language, set before anything in it runs.
  tembrix::shellTurkish = arguments->turkish;
  *made = std::make_shared<tembrix::GameView>(*arguments->host);
}

static_assert(std::is_same_v<decltype(&tembrix_make_game_page), tembrix::MakeGamePageFunction>,
              "the entry point matches what the app calls");
