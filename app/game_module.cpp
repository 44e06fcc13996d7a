#include "app/game_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/language.h"
#include "game/game_view_module.h"

namespace tembrix {

std::vector<std::filesystem::path> gameViewModuleCandidates(const std::filesystem::path& executableFolder) {
  return {executableFolder / kGameViewModuleFile,
          executableFolder / TEMBRIX_MODULE_FOLDER_FROM_BINARY / kGameViewModuleFile};
}

GameViewModule::GameViewModule(std::vector<std::filesystem::path> candidates)
    : candidates_(std::move(candidates)), loaded_(g_idle_source_new()) {
  // Above redrawing and input: the page should start loading as soon as it can.
  g_source_set_priority(loaded_, G_PRIORITY_DEFAULT);
  g_source_set_callback(loaded_, &GameViewModule::onLoaded, this, nullptr);
  loader_ = std::thread([this] {
    for (const auto& file : candidates_) {
      std::error_code missing;
      if (!std::filesystem::exists(file, missing)) continue;
      // Every symbol resolved now, on this thread, rather than on first use.
      handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle_) error_ = dlerror();
      break;
    }
    if (!handle_ && error_.empty()) error_ = std::string(kGameViewModuleFile) + " is not installed";
    g_source_attach(loaded_, nullptr);
  });
}

GameViewModule::~GameViewModule() {
  if (loader_.joinable()) loader_.join();
  g_source_destroy(loaded_);
  g_source_unref(loaded_);
  // The module stays loaded: objects it made may outlive this loader.
}

gboolean GameViewModule::onLoaded(gpointer self) {
  auto* module = static_cast<GameViewModule*>(self);
  if (auto ready = std::exchange(module->ready_, nullptr)) ready();
  return G_SOURCE_REMOVE;
}

void GameViewModule::whenReady(std::function<void()> ready) { ready_ = std::move(ready); }

void* GameViewModule::waitForModule() {
  if (loader_.joinable()) loader_.join();
  return handle_;
}

std::shared_ptr<GamePage> GameViewModule::make(GamePageHost& host) {
  // Whoever waited for the module is served now.
  ready_ = nullptr;
  void* module = waitForModule();
  auto makePage = module ? reinterpret_cast<MakeGamePageFunction>(dlsym(module, kMakeGamePageSymbol)) : nullptr;
  if (!makePage) {
    std::fprintf(stderr, "tembrix: cannot load the game view: %s. Reinstalling Tembrix should mend this.\n",
                 module ? dlerror() : error_.c_str());
    std::exit(EXIT_FAILURE);
  }
  GameViewModuleArguments arguments;
  arguments.turkish = shellTurkish;
  arguments.host = &host;
  std::shared_ptr<GamePage> page;
  makePage(&arguments, &page);
  return page;
}

}  // namespace tembrix
