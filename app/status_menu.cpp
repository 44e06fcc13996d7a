/*
 * Builds the menu as a flat list of plain values, with no link to the tray or to D-Bus. An entry
 * carries an action code, which whoever shows the menu hands back when the entry is chosen.
 */
#include "app/status_menu.h"

#include "common/language.h"

namespace tembrix {
namespace {

MenuEntry separator() {
  MenuEntry entry;
  entry.separator = true;
  entry.enabled = false;
  return entry;
}

// An entry without an action, such as the version line, comes out disabled.
MenuEntry item(std::string title, MenuAction action) {
  MenuEntry entry;
  entry.title = std::move(title);
  entry.action = action;
  entry.enabled = action != MenuAction::None;
  return entry;
}

}  // namespace

// The order matters to DBusMenu, which derives an entry's id from its position. Both update states
// add exactly one entry, so the list has nine entries and Quit is the ninth either way.
std::vector<MenuEntry> buildStatusMenu(const std::string& version,
                                       const std::optional<std::string>& updateVersion,
                                       bool launchAtLoginEnabled) {
  std::vector<MenuEntry> menu;
  menu.push_back(item(L("Tembrix'i Aç", "Open Tembrix"), MenuAction::OpenGame));
  menu.push_back(separator());
  menu.push_back(item("Tembrix v" + version, MenuAction::None));
  if (updateVersion) {
    menu.push_back(item(L("Yeni sürüm v" + *updateVersion + " indir…",
                          "Download Version " + *updateVersion + "…"),
                        MenuAction::OpenUpdate));
  } else {
    menu.push_back(item(L("Güncellemeleri denetle", "Check for Updates…"),
                        MenuAction::ManualUpdateCheck));
  }
  menu.push_back(separator());
  MenuEntry login = item(L("Başlangıçta aç", "Open at Login"), MenuAction::ToggleLaunchAtLogin);
  // Set even when false: an empty `checked` would make this a plain entry without a check mark.
  login.checked = launchAtLoginEnabled;
  menu.push_back(std::move(login));
  menu.push_back(item(L("Rekorları sıfırla", "Reset High Scores"), MenuAction::ResetScores));
  menu.push_back(separator());
  MenuEntry quit = item(L("Çıkış", "Quit Tembrix"), MenuAction::Quit);
  quit.keyEquivalent.push_back('q');  // with Control
  menu.push_back(std::move(quit));
  return menu;
}

}  // namespace tembrix
