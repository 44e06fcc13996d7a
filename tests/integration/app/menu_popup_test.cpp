// The right-click menu's chosen entry: run once the menu has closed, and
// never after the menu's owner is gone.
#include "app/tray/menu_popup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "tests/support/main_loop.h"

namespace tembrix {
namespace {

using namespace std::chrono_literals;

// Chooses the entry titled `title` as a click would.
void choose(MenuPopup& popup, const char* title) {
  // The returned list belongs to the caller but the items in it stay the menu's, so only the list
  // is freed at the end.
  GList* items = gtk_container_get_children(GTK_CONTAINER(popup.menu()));
  for (GList* item = items; item; item = item->next) {
    const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item->data));
    // An item may have no label text, and g_str_equal must not be given null. Activation emits the
    // signal synchronously, so its handlers have run by the time choose returns.
    if (label && g_str_equal(label, title)) gtk_menu_item_activate(GTK_MENU_ITEM(item->data));
  }
  g_list_free(items);
}

MenuEntry entry(const char* title, MenuAction action, const char* key = "") {
  MenuEntry made;
  made.title = title;
  made.action = action;
  made.keyEquivalent = key;
  return made;
}

MenuEntry separator() {
  MenuEntry made;
  made.separator = true;
  return made;
}

const std::vector<MenuEntry> kEntries = {entry("Reset", MenuAction::ResetScores), separator(),
                                         entry("Quit", MenuAction::Quit, "q")};

TEST(MenuPopup, TheChosenActionRunsFromTheMainLoopOnce) {
  std::vector<MenuAction> ran;
  MenuPopup popup([&](MenuAction action) { ran.push_back(action); });
  popup.popupAt(kEntries, 100, 100);
  choose(popup, "Quit");
  // The main loop has not turned since the choice, so an action recorded here could only have come
  // from inside the signal handler.
  EXPECT_TRUE(ran.empty()) << "ran inside the menu's own signal";
  test::runFor(200ms);
  EXPECT_EQ(ran, std::vector<MenuAction>{MenuAction::Quit});
}

TEST(MenuPopup, AnActionStillToRunGoesWithThePopup) {
  std::vector<MenuAction> ran;
  auto popup = std::make_unique<MenuPopup>([&](MenuAction action) { ran.push_back(action); });
  popup->popupAt(kEntries, 100, 100);
  choose(*popup, "Reset");
  // Destroyed between the choice and the next main loop pass, while the action is still pending.
  // The pass that follows must not call back into the popup that is gone.
  popup.reset();
  test::runFor(200ms);
  EXPECT_TRUE(ran.empty());
}

}  // namespace
}  // namespace tembrix
