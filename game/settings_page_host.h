// The program's side of the game page's needs: the page's record in the
// settings store, and its look through the application's appearance.
#pragma once

#include "game/appearance.h"
#include "game/defaults_store.h"
#include "game/game_page.h"

namespace tembrix {

class SettingsPageHost final : public GamePageHost {
 public:
  SettingsPageHost(DefaultsStore& defaults, AppearanceSetter& appearance)
      : defaults_(defaults), appearance_(appearance) {}

  std::optional<std::string> record() const override { return defaults_.stringForKey(bestKey); }
  void storeRecord(const std::string& record) override { defaults_.setString(bestKey, record); }
  void applyAppearance(Appearance appearance) override { appearance_.apply(appearance); }

 private:
  DefaultsStore& defaults_;
  AppearanceSetter& appearance_;
};

}  // namespace tembrix
