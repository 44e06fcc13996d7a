/*
 * Checks which environment variables the app sets to save memory, and which of them a program it
 * opens has to lose again. The functions read the environment through a lookup callback, so plain
 * maps stand in for it and the test process's own variables play no part. A variable that is
 * already set, or that is named in TEMBRIX_MEMORY_SAVING_LEAVE_OUT, drops out of the settings. The
 * expected lists are spelled out in several tests, so a variable added to the settings has to be
 * added in each of them.
 */
#include <gtest/gtest.h>

#include <map>

#include "common/memory_environment.h"

namespace tembrix {
namespace {

// The callback keeps a reference to the map and returns pointers into its strings, so the map must
// outlive every use. A temporary map lives to the end of the full expression, which is enough for
// the calls below.
EnvironmentLookup lookupIn(const std::map<std::string, std::string>& environment) {
  return [&environment](const char* name) -> const char* {
    const auto it = environment.find(name);
    // Null means unset, as with getenv. A variable set to an empty string gives a pointer to that
    // string, which keeps the two cases apart.
    return it == environment.end() ? nullptr : it->second.c_str();
  };
}

// Returns a map, so the comparisons do not depend on the order of the settings.
std::map<std::string, std::string> settingsWith(const std::map<std::string, std::string>& environment) {
  std::map<std::string, std::string> found;
  for (const EnvironmentSetting& setting : memorySavingEnvironment(lookupIn(environment))) {
    // emplace returns false for a name that is already there, so a variable listed twice fails
    // here instead of vanishing in the map.
    EXPECT_TRUE(found.emplace(setting.name, setting.value).second) << setting.name << " twice";
  }
  return found;
}

TEST(MemoryEnvironment, GtkAndWebKitWithoutOpenGLAndTheJit) {
  const std::map<std::string, std::string> expected = {
      {"GDK_GL", "disable"},
      {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null"},
      {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
      {"JSC_useJIT", "0"},
      {"JSC_useWasm", "0"},
      {"GALLIUM_DRIVER", "softpipe"},
      {"Malloc", "1"},
      {"MALLOC_ARENA_MAX", "1"},
      {"G_SLICE", "always-malloc"},
  };
  EXPECT_EQ(settingsWith({}), expected);
  // Variables that are not among the settings change nothing.
  EXPECT_EQ(settingsWith({{"DISPLAY", ":0"}, {"GDK_BACKEND", "x11"}}), expected);
}

TEST(MemoryEnvironment, TheUsersOwnValuesStay) {
  const struct {
    std::map<std::string, std::string> environment;
    // The full list less the names already in environment.
    std::map<std::string, std::string> expected;
  } cases[] = {
      {{{"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD129"}},
       {{"GDK_GL", "disable"},
        {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
        {"JSC_useJIT", "0"},
        {"JSC_useWasm", "0"},
        {"GALLIUM_DRIVER", "softpipe"},
        {"Malloc", "1"},
        {"MALLOC_ARENA_MAX", "1"},
        {"G_SLICE", "always-malloc"}}},
      {{{"GDK_GL", "gles"},
        {"WEBKIT_DISABLE_DMABUF_RENDERER", "0"},
        {"JSC_useJIT", "1"},
        {"JSC_useWasm", "1"},
        {"GALLIUM_DRIVER", "llvmpipe"},
        {"Malloc", "0"},
        {"MALLOC_ARENA_MAX", "8"},
        {"G_SLICE", "debug-blocks"}},
       {{"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null"}}},
      // Set but empty is still the user's choice.
      {{{"GDK_GL", ""}, {"WEBKIT_WEB_RENDER_DEVICE_FILE", ""}, {"WEBKIT_DISABLE_DMABUF_RENDERER", ""}, {"JSC_useJIT", ""},
        {"JSC_useWasm", ""}, {"GALLIUM_DRIVER", ""}, {"Malloc", ""}, {"MALLOC_ARENA_MAX", ""}, {"G_SLICE", ""}},
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(settingsWith(c.environment), c.expected);
}

TEST(MemoryEnvironment, VariablesNamedToLeaveOutAreNotSet) {
  const struct {
    const char* leaveOut;
    std::vector<std::string> missing;
  } cases[] = {
      {"JSC_useJIT", {"JSC_useJIT"}},
      {"Malloc,GALLIUM_DRIVER", {"Malloc", "GALLIUM_DRIVER"}},
      {"all", {"GDK_GL", "WEBKIT_WEB_RENDER_DEVICE_FILE", "WEBKIT_DISABLE_DMABUF_RENDERER", "JSC_useJIT", "JSC_useWasm",
               "GALLIUM_DRIVER", "Malloc", "MALLOC_ARENA_MAX", "G_SLICE"}},
      // Only whole names count.
      {"JSC_use,Malloc1,,", {}},
      {"", {}},
  };
  // The full list with nothing left out. Each case takes its missing names away, so
  // "Malloc,GALLIUM_DRIVER" expects seven of the nine.
  const std::map<std::string, std::string> all = settingsWith({});
  for (const auto& c : cases) {
    std::map<std::string, std::string> expected = all;
    for (const std::string& name : c.missing) expected.erase(name);
    EXPECT_EQ(settingsWith({{"TEMBRIX_MEMORY_SAVING_LEAVE_OUT", c.leaveOut}}), expected) << c.leaveOut;
  }
}

TEST(MemoryEnvironment, OpenedProgramsLoseOnlyTheAppsOwnValues) {
  std::map<std::string, std::string> environment = {{"HOME", "/home/a"}, {"JSC_useJIT", "1"}};
  for (const EnvironmentSetting& setting : memorySavingEnvironment(lookupIn(environment))) {
    environment.emplace(setting.name, setting.value);
  }
  // JSC_useJIT holds the user's 1 rather than the app's 0, so it is not listed and an opened
  // program keeps it. Comparing vectors checks the order too.
  EXPECT_EQ(memorySavingVariablesInEffect(lookupIn(environment)),
            (std::vector<std::string>{"GDK_GL", "WEBKIT_WEB_RENDER_DEVICE_FILE", "WEBKIT_DISABLE_DMABUF_RENDERER",
                                      "JSC_useWasm", "GALLIUM_DRIVER", "Malloc", "MALLOC_ARENA_MAX", "G_SLICE"}));
  EXPECT_TRUE(memorySavingVariablesInEffect(lookupIn({{"GDK_GL", "gles"}})).empty());
  EXPECT_TRUE(memorySavingVariablesInEffect(lookupIn({})).empty());
}

}  // namespace
}  // namespace tembrix
