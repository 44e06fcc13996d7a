// The contract between the app and the module that holds the WebKit game
// view: the file's name and the function it exports.
#pragma once

#include <memory>

namespace tembrix {

class AppearanceSetter;
class DefaultsStore;
class GamePage;

// The module's file name, found beside the executable in the build tree and
// in the app's private library folder once installed.
inline constexpr const char* kGameViewModuleFile = "libtembrix-game-view.so";
inline constexpr const char* kMakeGamePageSymbol = "tembrix_make_game_page";

// Builds the game page into `made`.
using MakeGamePageFunction = void (*)(DefaultsStore* defaults, AppearanceSetter* appearance,
                                      std::shared_ptr<GamePage>* made);

}  // namespace tembrix
