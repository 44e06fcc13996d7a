// The tray icon's menu: an entry that opens the game (some hosts open the
// menu on a single click, so the menu itself must lead to the game), then the
// entries built anew for every opening from the version, the update state and
// whether the app opens at login.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tembrix {

enum class MenuAction { None, OpenGame, OpenUpdate, ManualUpdateCheck, ToggleLaunchAtLogin, ResetScores, Quit };

struct MenuEntry {
  std::string title;                 // empty for a separator
  MenuAction action = MenuAction::None;
  bool separator = false;
  bool enabled = true;               // an entry without an action is shown disabled
  std::optional<bool> checked;       // set for a check-mark entry
  std::string keyEquivalent;         // "q" for Quit, with the Control key
};

std::vector<MenuEntry> buildStatusMenu(const std::string& version,
                                       const std::optional<std::string>& updateVersion,
                                       bool launchAtLoginEnabled);

}  // namespace tembrix
