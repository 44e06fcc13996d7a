// The page's light/dark choice against GTK's own setting: "System" always
// brings back what the desktop had set, whatever was chosen before.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <vector>

#include "game/appearance.h"

namespace tembrix {
namespace {

bool gtkPrefersDark() {
  // g_object_get writes a whole gboolean, which is an int, through this pointer; a C++ bool would
  // be too small to receive it.
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark;
}

void setDesktopPrefersDark(bool dark) {
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
}

struct Case {
  bool desktopDark;
  std::vector<Appearance> choices;
  bool expectedDark;
};

TEST(AppearanceOnTheDesktop, SystemBringsBackTheDesktopsSetting) {
  const std::vector<Case> cases = {
      {true, {Appearance::System}, true},
      {false, {Appearance::System}, false},
      {true, {Appearance::Light}, false},
      {false, {Appearance::Dark}, true},
      {true, {Appearance::Light, Appearance::System}, true},
      {false, {Appearance::Dark, Appearance::System}, false},
      {true, {Appearance::Light, Appearance::Dark, Appearance::Light, Appearance::System}, true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // The desktop's value is written before the setter is built, and each case gets a setter of
    // its own, so no choice carries over through the object. In case 4 the desktop is dark, Light
    // is applied and then System, and dark is expected again, while case 2 stops after Light and
    // expects false.
    setDesktopPrefersDark(c.desktopDark);
    AppearanceSetter setter;
    for (Appearance choice : c.choices) setter.apply(choice);
    EXPECT_EQ(gtkPrefersDark(), c.expectedDark) << "case " << i;
  }
}

}  // namespace
}  // namespace tembrix
