#include <gtest/gtest.h>

#include "app/tray/item_reregistration.h"

namespace tembrix {
namespace {

using std::chrono::milliseconds;

TEST(ItemReregistration, RecognisesThisItemInTheWatchersWords) {
  const char* own = "org.kde.StatusNotifierItem-42-1";
  const struct {
    const char* reported;
    bool ours;
  } cases[] = {
      {"org.kde.StatusNotifierItem-42-1", true},                     // GNOME's extension, XFCE
      {"org.kde.StatusNotifierItem-42-1/StatusNotifierItem", true},  // KDE's watcher
      {":1.77/StatusNotifierItem", true},                            // by unique name and path
      {":1.77", true},
      {"org.kde.StatusNotifierItem-42-1/MenuBar", false},  // another object of ours
      {"org.kde.StatusNotifierItem-421-1", false},
      {"org.kde.StatusNotifierItem-43-1/StatusNotifierItem", false},
      {":1.7", false},
      {"/StatusNotifierItem", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(namesThisItem(c.reported, own, ":1.77", "/StatusNotifierItem"), c.ours) << c.reported;
  }
}

TEST(ItemReregistration, IsBoundedWithinAMinute) {
  ItemReregistration retry;
  for (int i = 0; i < ItemReregistration::kAttempts; ++i) {
    EXPECT_TRUE(retry.allow(milliseconds(1000 + 2000 * i))) << "attempt " << i;
  }
  EXPECT_FALSE(retry.allow(milliseconds(20000)));
  EXPECT_FALSE(retry.allow(milliseconds(60999)));
  // A minute after the first attempt, one more is allowed again.
  EXPECT_TRUE(retry.allow(milliseconds(61000)));
  EXPECT_FALSE(retry.allow(milliseconds(61500)));
}

}  // namespace
}  // namespace tembrix
