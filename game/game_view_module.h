// The contract between the app and the module that holds the WebKit game
// view: the file's name and the one function it exports. The module is built
// from the same static libraries as the program but shares none of their
// state: it exports nothing else and binds every other symbol to its own
// copy, so what it needs of the program comes through the arguments.
#pragma once

#include <memory>

namespace tembrix {

class GamePage;
class GamePageHost;

// The module's file name, found beside the executable in the build tree and
// in the app's private library folder once installed.
inline constexpr const char* kGameViewModuleFile = "libtembrix-game-view.so";
inline constexpr const char* kMakeGamePageSymbol = "tembrix_make_game_page";

struct GameViewModuleArguments {
  // The interface language the program chose at start.
  bool turkish = false;
  // The settings and the appearance, the program's; outlives the page.
  GamePageHost* host = nullptr;
};

// Builds the game page into `made`.
using MakeGamePageFunction = void (*)(const GameViewModuleArguments* arguments, std::shared_ptr<GamePage>* made);

}  // namespace tembrix
