/*
 * Checks how the update settings come from the build and from environment variables. ScopedEnv
 * sets or clears a variable and puts the old state back when it goes out of scope, so the tests do
 * not depend on the caller's environment or disturb each other.
 */
#include "update/update_settings.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tembrix {
namespace {

// Sets or clears an environment variable for one test and restores it after.
class ScopedEnv {
 public:
  // A null value clears the variable. The name is kept as a pointer, so it must outlive the
  // object, as the literals used here do.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied, because changing the variable may invalidate the pointer from g_getenv. An empty
    // old_ means it was unset, which differs from set to an empty text.
    if (const char* old = g_getenv(name)) old_ = old;
    if (value) {
      g_setenv(name, value, TRUE);
    } else {
      g_unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      g_setenv(name_, old_->c_str(), TRUE);
    } else {
      g_unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(UpdateSettings, EnvironmentReplacesTheBuildAddresses) {
  // Declared outside the block so that it outlives the variables set there.
  UpdateSettings built;
  {
    ScopedEnv feed("TEMBRIX_UPDATE_FEED_URL", nullptr);
    ScopedEnv page("TEMBRIX_DOWNLOAD_URL", "");  // empty counts as unset
    ScopedEnv ca("TEMBRIX_UPDATE_CA_FILE", nullptr);
    built = updateSettings();
  }
  EXPECT_TRUE(built.feedAddress.ends_with("/linux/latest.json")) << built.feedAddress;
  EXPECT_TRUE(built.downloadPage.ends_with("/indir")) << built.downloadPage;
  EXPECT_FALSE(built.caFile);

  ScopedEnv feed("TEMBRIX_UPDATE_FEED_URL", "https://127.0.0.1:4443/linux/latest.json");
  ScopedEnv page("TEMBRIX_DOWNLOAD_URL", "https://127.0.0.1:4443/indir");
  ScopedEnv ca("TEMBRIX_UPDATE_CA_FILE", "/tmp/test-ca.pem");
  const UpdateSettings overridden = updateSettings();
  EXPECT_EQ(overridden.feedAddress, "https://127.0.0.1:4443/linux/latest.json");
  EXPECT_EQ(overridden.downloadPage, "https://127.0.0.1:4443/indir");
  EXPECT_EQ(overridden.caFile, "/tmp/test-ca.pem");
}

TEST(UpdateSettings, RelativeCaFileIsMadeAbsolute) {
  ScopedEnv ca("TEMBRIX_UPDATE_CA_FILE", "certs/ca.pem");
  const auto caFile = updateSettings().caFile;
  ASSERT_TRUE(caFile);
  EXPECT_TRUE(g_path_is_absolute(caFile->c_str())) << *caFile;
  // Only the end is compared, as the front depends on the directory the test runs in.
  EXPECT_TRUE(caFile->ends_with("certs/ca.pem")) << *caFile;
}

TEST(UpdateSettings, VersionOfABuildWithoutOneIsZero) {
  EXPECT_EQ(versionOrZero(""), "0");
  EXPECT_EQ(versionOrZero("1.0.0"), "1.0.0");
  EXPECT_FALSE(currentVersion().empty());
}

}  // namespace
}  // namespace tembrix
