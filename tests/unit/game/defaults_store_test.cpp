#include <gtest/gtest.h>

#include "game/defaults_store.h"
#include "tests/support/temp_dir.h"

namespace tembrix {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

class DefaultsStoreTest : public testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path file = dir.path() / "tembrix" / "defaults.json";
};

TEST_F(DefaultsStoreTest, StartsEmptyWithoutAFile) {
  DefaultsStore store(file);
  EXPECT_EQ(store.stringForKey("tembrix-best"), std::nullopt);
  EXPECT_FALSE(store.boolForKey("launchAtLoginConfigured"));
  EXPECT_FALSE(store.setAside());
}

TEST_F(DefaultsStoreTest, StringsComeBackByteForByteAfterARestart) {
  const std::vector<std::string> values = {
      "",
      R"({"snake":12,"prefs":{"theme":"dark"}})",
      "not json at all",
      "Türkçe ğüşıöç \u2026 \U0001F3AE",
      std::string("nul\0inside", 10),
      "\xff\xfe invalid utf-8 \xc3",
      "line\nbreak\r\n\ttab \"quotes\" \\ backslash",
  };
  for (const auto& value : values) {
    {
      DefaultsStore store(file);
      ASSERT_TRUE(store.setString("tembrix-best", value));
    }
    DefaultsStore reopened(file);
    EXPECT_EQ(reopened.stringForKey("tembrix-best"), value);
  }
}

TEST_F(DefaultsStoreTest, KeepsKeysApartAndRemovesOne) {
  {
    DefaultsStore store(file);
    store.setString("tembrix-best", "{}");
    store.setBool("launchAtLoginConfigured", true);
    store.remove("tembrix-best");
  }
  DefaultsStore reopened(file);
  EXPECT_EQ(reopened.stringForKey("tembrix-best"), std::nullopt);
  EXPECT_TRUE(reopened.boolForKey("launchAtLoginConfigured"));
}

TEST_F(DefaultsStoreTest, AnUnreadableStoreIsKeptAsideNotOverwritten) {
  const std::string broken = "{\"tembrix-best\": \"half a rec";
  writeFile(file, broken);
  DefaultsStore store(file);
  EXPECT_EQ(store.stringForKey("tembrix-best"), std::nullopt);
  ASSERT_TRUE(store.setAside());
  EXPECT_EQ(readFile(*store.setAside()), broken);
  EXPECT_FALSE(std::filesystem::exists(file));

  // Saving afterwards makes a new store and leaves the kept copy alone.
  store.setString("tembrix-best", "{}");
  EXPECT_EQ(DefaultsStore(file).stringForKey("tembrix-best"), "{}");
  EXPECT_EQ(readFile(*store.setAside()), broken);
}

TEST_F(DefaultsStoreTest, AStoreThatIsNotAnObjectIsKeptAside) {
  writeFile(file, "[1, 2, 3]");
  DefaultsStore store(file);
  EXPECT_TRUE(store.setAside());
}

TEST_F(DefaultsStoreTest, AFailedWriteIsReportedAndKeepsTheValueForTheRun) {
  // A file where the folder should be: no one, not even root, can write there.
  writeFile(dir.path() / "blocker", "");
  DefaultsStore store(dir.path() / "blocker" / "defaults.json");
  EXPECT_FALSE(store.setString("tembrix-best", "{\"a\":1}"));
  EXPECT_FALSE(store.lastError().empty());
  EXPECT_EQ(store.stringForKey("tembrix-best"), "{\"a\":1}");
}

}  // namespace
}  // namespace tembrix
