/*
 * Checks how a desktop entry for starting at login is judged, written and removed. Table cases
 * cover reading an entry's text and quoting a program path. Two tests then hand a written entry to
 * GIO, so that a real reader judges the text. The fixture's tests register and remove entries
 * below a temporary home, and its collected log lines tell a silent success from a reported
 * failure.
 */
#include "app/autostart.h"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "common/glib_ptr.h"
#include "tests/support/main_loop.h"
#include "tests/support/temp_dir.h"

namespace tembrix {
namespace {

namespace fs = std::filesystem;

struct StatusCase {
  const char* label;
  // nullopt stands for a missing file, which is a separate input from an empty string; both count
  // as not enabled.
  std::optional<std::string> contents;
  bool enabled;
};

// GoogleTest finds this overload through the argument's namespace and prints the label in failures
// in place of a byte dump.
void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.label; }

class AutostartStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(AutostartStatus, EnabledOnlyForAnEntryThatIsNeitherHiddenNorDisabled) {
  EXPECT_EQ(autostartContentsEnabled(GetParam().contents), GetParam().enabled);
}

// Ends with a newline so that a case can append one more key line and have it land in the [Desktop
// Entry] group.
const std::string kEntry = "[Desktop Entry]\nType=Application\nName=Tembrix\nExec=tembrix\n";

// Hidden=true wins even when the GNOME key says enabled, and a lone Hidden=false in some other
// group does not make an entry. The last case ties writer and reader together: text from
// autostartEntryText must count as enabled.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutostartStatus,
    testing::Values(
        StatusCase{"no file", std::nullopt, false},
        StatusCase{"plain entry", kEntry, true},
        StatusCase{"hidden", kEntry + "Hidden=true\n", false},
        StatusCase{"not hidden", kEntry + "Hidden=false\n", true},
        StatusCase{"disabled", kEntry + "X-GNOME-Autostart-enabled=false\n", false},
        StatusCase{"explicitly enabled", kEntry + "X-GNOME-Autostart-enabled=true\n", true},
        StatusCase{"hidden though enabled", kEntry + "X-GNOME-Autostart-enabled=true\nHidden=true\n", false},
        StatusCase{"empty file", std::string(), false},
        StatusCase{"not a key file", std::string("just some text\n"), false},
        StatusCase{"another group only", std::string("[Other]\nHidden=false\n"), false},
        StatusCase{"what we write", autostartEntryText("/opt/tembrix/bin/tembrix"), true}));

struct ExecCase {
  std::string path;
  std::string argument;
};

void PrintTo(const ExecCase& c, std::ostream* out) { *out << c.path; }

class ExecArgument : public testing::TestWithParam<ExecCase> {};

TEST_P(ExecArgument, QuotesAndEscapesOnlyWhatNeedsIt) {
  EXPECT_EQ(execArgument(GetParam().path), GetParam().argument);
}

// Plain paths pass unquoted. A space or an apostrophe needs the surrounding double quotes but no
// escape, while a double quote, dollar, backtick or backslash also gets a backslash in front. A
// percent sign is doubled because a single one starts a field code in an Exec line, so 100%
// becomes 100%%.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExecArgument,
    testing::Values(ExecCase{"/usr/bin/tembrix", "/usr/bin/tembrix"},
                    ExecCase{"/opt/a-b_c+d.1/tembrix", "/opt/a-b_c+d.1/tembrix"},
                    ExecCase{"/home/u/My Games/tembrix", "\"/home/u/My Games/tembrix\""},
                    ExecCase{"/x/\"$`\\/t", "\"/x/\\\"\\$\\`\\\\/t\""},
                    ExecCase{"/x/100%/t", "\"/x/100%%/t\""},
                    ExecCase{"/x/it's/t", "\"/x/it's/t\""}));

// The entry must start exactly the binary it names, however odd its path,
// telling it that it starts at login:
// GIO reads the written file the way a session starts autostart entries.
// (GIO looks for the program before it turns "%%" back into "%", so a "%" in
// the path is left to the ExecArgument cases.)
TEST(AutostartEntryText, StartsTheNamedBinaryFromAnAwkwardPath) {
  test::TempDir dir;
  // One folder name gathers the characters that need quoting or escaping, except the percent sign.
  // $HOME and `x` would change the path if a shell ever expanded them.
  const fs::path folder = dir.path() / "it's a \"dir\" $HOME `x` back\\slash";
  const fs::path binary = folder / "tembrix";
  const fs::path marker = dir.path() / "started";
  // The script records its own path and arguments. Its marker lies outside the awkward folder, so
  // the single quotes around the marker path are not broken by the apostrophe in the folder's
  // name.
  test::writeFile(binary, "#!/bin/sh\necho \"$0\" \"$@\" > '" + marker.string() + "'\n");
  // GIO rejects an entry whose program is not an executable file, so the script needs its execute
  // bit before the entry is loaded.
  fs::permissions(binary, fs::perms::owner_all);
  const fs::path entryFile = dir.path() / "tembrix.desktop";
  test::writeFile(entryFile, autostartEntryText(binary));

  auto info = adopt(g_desktop_app_info_new_from_filename(entryFile.c_str()));
  ASSERT_TRUE(info) << test::readFile(entryFile);
  // GLib requires an error pointer to be null before a call may fill it.
  GError* raw = nullptr;
  ASSERT_TRUE(g_app_info_launch(G_APP_INFO(info.get()), nullptr, nullptr, &raw))
      << (raw ? raw->message : "");
  // The launch returns without waiting for the script. The shell creates the marker before echo
  // writes to it, so the wait is for the closing newline and not just for the file.
  ASSERT_TRUE(test::runUntil([&] { return test::readFile(marker).ends_with("\n"); }));
  // One exact line proves that the path arrived as a single unexpanded word and that --autostart
  // was the sole argument.
  EXPECT_EQ(test::readFile(marker), binary.string() + " --autostart\n");
}

// A session starts what GIO would: nothing once the program is gone.
TEST(AutostartEntryText, IsSkippedOnceTheProgramIsGone) {
  test::TempDir dir;
  const fs::path binary = dir.path() / "my games" / "tembrix";
  test::writeFile(binary, "#!/bin/sh\n");
  fs::permissions(binary, fs::perms::owner_all);
  const fs::path entryFile = dir.path() / "tembrix.desktop";
  test::writeFile(entryFile, autostartEntryText(binary));
  EXPECT_TRUE(adopt(g_desktop_app_info_new_from_filename(entryFile.c_str())));
  fs::remove(binary);
  // The entry file is the same as in the check above; the missing program alone makes GIO turn it
  // down.
  EXPECT_FALSE(adopt(g_desktop_app_info_new_from_filename(entryFile.c_str())));
}

class LaunchAtLogin : public testing::Test {
 protected:
  // Must stay declared before entry, whose initializer asks it for the config folder; members are
  // initialized in declaration order.
  test::TempHome home;
  AutostartEntry entry{home.configHome() / "autostart" / "tembrix.desktop", "/usr/bin/tembrix"};
  std::vector<std::string> logged;
  std::function<void(const std::string&)> log = [this](const std::string& line) {
    logged.push_back(line);
  };
};

TEST_F(LaunchAtLogin, RegistersAndUnregistersTheEntryWithoutComplaint) {
  setLaunchAtLogin(true, entry, log);
  EXPECT_TRUE(autostartEnabled(entry));
  EXPECT_EQ(test::readFile(entry.file), autostartEntryText(entry.binary));
  // Registering twice, and removing an entry that is already gone further down, must both work
  // without a log line.
  setLaunchAtLogin(true, entry, log);
  EXPECT_TRUE(autostartEnabled(entry));
  setLaunchAtLogin(false, entry, log);
  EXPECT_FALSE(fs::exists(entry.file));
  EXPECT_FALSE(autostartEnabled(entry));
  setLaunchAtLogin(false, entry, log);
  EXPECT_TRUE(logged.empty());
}

TEST_F(LaunchAtLogin, RegisteringReplacesAnEntryTheUserDisabled) {
  // The user's choice is stored inside the file itself, so registering has to overwrite an
  // existing entry and may not skip it because it is there.
  test::writeFile(entry.file, kEntry + "X-GNOME-Autostart-enabled=false\n");
  ASSERT_FALSE(autostartEnabled(entry));
  setLaunchAtLogin(true, entry, log);
  EXPECT_TRUE(autostartEnabled(entry));
}

TEST_F(LaunchAtLogin, AFailureIsLoggedAsOneLine) {
  // A file where the autostart folder should be: registering cannot succeed.
  test::writeFile(entry.file.parent_path(), "in the way");
  setLaunchAtLogin(true, entry, log);
  // A folder with content where the entry should be: removing fails.
  const AutostartEntry blocked{home.home() / "blocked", entry.binary};
  test::writeFile(blocked.file / "inside", "x");
  setLaunchAtLogin(false, blocked, log);

  ASSERT_EQ(logged.size(), 2u);
  for (const auto& line : logged) {
    const std::string prefix = "Oturum açma öğesi ayarlanamadı: ";
    EXPECT_TRUE(line.starts_with(prefix)) << line;
    // The wording after the prefix is left open; it is enough that some error text is there.
    EXPECT_GT(line.size(), prefix.size()) << "the error text follows";
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
  EXPECT_FALSE(autostartEnabled(entry));
}

TEST_F(LaunchAtLogin, DefaultEntryLivesInTheConfigHomeAndStartsThisExecutable) {
  const auto defaults = defaultAutostartEntry();
  EXPECT_EQ(defaults.file, home.configHome() / "autostart" / "tembrix.desktop");
  EXPECT_EQ(defaults.binary.filename(), "tembrix");
  EXPECT_TRUE(defaults.binary.is_absolute());
  EXPECT_FALSE(launchAtLoginEnabled());
  // The short forms take no entry or log, so the state is checked before, between and after them
  // to show that the two calls act on the same entry.
  setLaunchAtLogin(true);
  EXPECT_TRUE(launchAtLoginEnabled());
  setLaunchAtLogin(false);
  EXPECT_FALSE(launchAtLoginEnabled());
}

}  // namespace
}  // namespace tembrix
