// Loads the module that holds the WebKit game view. Mapping WebKit and its
// libraries takes longer than everything else the app does before its icon
// is up, so it happens on a thread of its own while the main thread starts
// GTK and registers the icon; the page is then built on the main thread.
#pragma once

#include <glib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/game_page.h"

namespace tembrix {

// Where the module may be, in the order to try: beside the executable (build
// tree), then in the app's private library folder (installed).
std::vector<std::filesystem::path> gameViewModuleCandidates(const std::filesystem::path& executableFolder);

class GameViewModule final : public GamePageSource {
 public:
  // Starts loading the first candidate that exists.
  explicit GameViewModule(std::vector<std::filesystem::path> candidates);
  ~GameViewModule() override;
  GameViewModule(const GameViewModule&) = delete;
  GameViewModule& operator=(const GameViewModule&) = delete;

  void whenReady(std::function<void()> ready) override;
  // Ends the program with a message on standard error when the module cannot
  // be loaded: the installation is broken and there is no game to show.
  std::shared_ptr<GamePage> make(GamePageHost& host) override;

 private:
  static gboolean onLoaded(gpointer self);
  void* waitForModule();

  std::vector<std::filesystem::path> candidates_;
  // Attached to the main context by the loading thread when it is done.
  GSource* loaded_;
  std::function<void()> ready_;
  // Written by the loading thread, read after it has been joined.
  void* handle_ = nullptr;
  std::string error_;
  std::thread loader_;
};

}  // namespace tembrix
