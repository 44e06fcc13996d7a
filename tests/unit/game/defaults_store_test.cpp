/*
 * Exercises a key-value store kept in one JSON file, often by closing one store and opening
 * another on the same path, so that the values read back come from the disk. Changes show in
 * memory at once, flush tells whether they reached the disk, and closing the store writes what is
 * still waiting. Two kinds of bad file are treated differently: one that can be read but holds no
 * JSON object is moved aside and replaced, while one that cannot be read stays untouched and the
 * run goes on in memory.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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
  // Declared after dir because members are initialised in this order and the path needs the
  // folder. The "tembrix" folder is not created here, so a store has to make it before its first
  // write.
  std::filesystem::path file = dir.path() / "tembrix" / "defaults.json";
};

TEST_F(DefaultsStoreTest, StartsEmptyWithoutAFile) {
  DefaultsStore store(file);
  EXPECT_EQ(store.stringForKey("tembrix-best"), std::nullopt);
  EXPECT_FALSE(store.boolForKey("launchAtLoginConfigured"));
  EXPECT_FALSE(store.setAside());
  EXPECT_FALSE(store.unreadable());
}

TEST_F(DefaultsStoreTest, StringsComeBackByteForByteAfterARestart) {
  // A zero byte and invalid UTF-8 cannot stand as they are in JSON text, so the store needs a form
  // for them that gives the same bytes back. The string with the zero byte is built with its
  // length of 10, since it would otherwise end at "nul".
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
      // The inner block closes this store before the next one opens the file.
      DefaultsStore store(file);
      store.setString("tembrix-best", value);
      ASSERT_TRUE(store.flush());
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

TEST_F(DefaultsStoreTest, ChangesMadeFasterThanTheDiskEndWithTheLatest) {
  {
    DefaultsStore store(file);
    // Only the last value is checked; whether the ones between were ever written is left open.
    for (int n = 0; n < 500; ++n) store.setString("tembrix-best", "{\"n\":" + std::to_string(n) + "}");
    store.setBool("launchAtLoginConfigured", true);
  }  // no flush: closing the store writes what is still waiting
  DefaultsStore reopened(file);
  EXPECT_EQ(reopened.stringForKey("tembrix-best"), "{\"n\":499}");
  EXPECT_TRUE(reopened.boolForKey("launchAtLoginConfigured"));
}

TEST_F(DefaultsStoreTest, TextThatDoesNotParseIsKeptAsideNotOverwritten) {
  // Cut off in the middle of a string, as an interrupted write might leave it.
  const std::string broken = "{\"tembrix-best\": \"half a rec";
  writeFile(file, broken);
  DefaultsStore store(file);
  EXPECT_EQ(store.stringForKey("tembrix-best"), std::nullopt);
  // The path of the kept copy is dereferenced below, so the test has to stop here when there is
  // none.
  ASSERT_TRUE(store.setAside());
  EXPECT_EQ(readFile(*store.setAside()), broken);
  EXPECT_FALSE(std::filesystem::exists(file));

  // Saving afterwards makes a new store and leaves the kept copy alone.
  store.setString("tembrix-best", "{}");
  ASSERT_TRUE(store.flush());
  // A second store on the same file while the first is still open; the flush before it is what
  // makes the new value visible here.
  EXPECT_EQ(DefaultsStore(file).stringForKey("tembrix-best"), "{}");
  EXPECT_EQ(readFile(*store.setAside()), broken);
}

TEST_F(DefaultsStoreTest, AStoreThatIsNotAnObjectIsKeptAside) {
  // This is valid JSON, so the text parses, but a list has no keys to hold the settings.
  writeFile(file, "[1, 2, 3]");
  DefaultsStore store(file);
  EXPECT_TRUE(store.setAside());
}

TEST_F(DefaultsStoreTest, AFailedWriteIsReportedAndKeepsTheValueForTheRun) {
  // A file where the folder should be: no one, not even root, can write there.
  writeFile(dir.path() / "blocker", "");
  DefaultsStore store(dir.path() / "blocker" / "defaults.json");
  store.setString("tembrix-best", "{\"a\":1}");
  EXPECT_FALSE(store.flush());
  EXPECT_FALSE(store.lastError().empty());
  // The failed write does not take the value back; readers in this run still see it.
  EXPECT_EQ(store.stringForKey("tembrix-best"), "{\"a\":1}");
}

TEST_F(DefaultsStoreTest, AValueThatFailedReachesTheDiskOnceItCanBeWritten) {
  // Hides the fixture's path of the same name. The store is opened before the blocker exists, so
  // it finds a missing file, not an unreadable one, and only the later writing fails.
  const auto file = dir.path() / "blocker" / "defaults.json";
  DefaultsStore store(file);
  // A file where the folder should be: no one, not even root, can write there.
  writeFile(dir.path() / "blocker", "");
  store.setString("tembrix-best", "{\"a\":1}");
  EXPECT_FALSE(store.flush());
  // The folder can be made now: the value kept since is written.
  std::filesystem::remove(dir.path() / "blocker");
  // No value is set again in between: the change that failed must still be waiting for this flush
  // to write it.
  EXPECT_TRUE(store.flush()) << store.lastError();
  EXPECT_EQ(DefaultsStore(file).stringForKey("tembrix-best"), "{\"a\":1}");
}

// A store that exists but cannot be read is left exactly as it is, whatever
// the app changes during the run.
struct Unreadable {
  const char* what;
  // Makes `file` unreadable; returns the text it must still hold afterwards.
  std::string (*make)(const std::filesystem::path& file);
  bool permissions;  // root reads every file: checked as another user then
};

void PrintTo(const Unreadable& c, std::ostream* os) { *os << c.what; }

// The base fixture is already a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class UnreadableStore : public DefaultsStoreTest, public testing::WithParamInterface<Unreadable> {};

// Opens the store, changes everything, and tells whether it all stayed in memory.
bool staysInMemory(const std::filesystem::path& file) {
  DefaultsStore store(file);
  const bool startsEmpty = !store.stringForKey("tembrix-best") && !store.boolForKey("launchAtLoginConfigured");
  store.setString("tembrix-best", "{\"snake\":1}");
  store.setBool("launchAtLoginConfigured", true);
  store.remove("other");
  const bool kept = store.stringForKey("tembrix-best") == "{\"snake\":1}";
  // The outcome is one bool and not a set of expectations because this also runs in a forked
  // child, where a failed expectation would not reach the parent's results. The terms run from
  // left to right, so lastError is asked after flush has failed.
  return store.unreadable() && startsEmpty && kept && !store.flush() && !store.lastError().empty() &&
         !store.setAside();
}

// Root can read a file whatever its permission bits say, so the check moves to a child process
// that gives up its rights and reports through its exit code.
bool staysInMemoryAsAnotherUser(const std::filesystem::path& file) {
  // The other user needs to pass through both the store's folder and the temporary one above it to
  // reach the file.
  for (const auto& folder : {file.parent_path(), file.parent_path().parent_path()}) {
    std::filesystem::permissions(folder, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
  }
  const pid_t child = fork();
  if (child == 0) {
    // The group goes first, because a process that has given up root may no longer change it. Exit
    // code 2 stands for a failed switch, 1 for a failed check.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    // _exit ends the child without running destructors or exit handlers, so the copy of the
    // fixture in it does not delete the temporary folder that the parent still uses.
    _exit(staysInMemory(file) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit code and counts as a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_P(UnreadableStore, IsLeftAloneAndTheRunGoesOnInMemory) {
  std::filesystem::create_directories(file.parent_path());
  const std::string expected = GetParam().make(file);
  // The condition is both parts together: the other user is needed only when permissions are the
  // obstacle and the tests run as root.
  EXPECT_TRUE(GetParam().permissions && geteuid() == 0 ? staysInMemoryAsAnotherUser(file) : staysInMemory(file));

  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    EXPECT_EQ(entry.path(), file) << "nothing is set aside or written beside it";
  }
  // Links are asked about first because is_directory follows them, and a link to itself leads
  // nowhere.
  if (std::filesystem::is_symlink(file)) {
    EXPECT_EQ(std::filesystem::read_symlink(file), file.filename());
  } else if (std::filesystem::is_directory(file)) {
    EXPECT_TRUE(std::filesystem::is_empty(file));
  } else {
    // The permission case left the file without read permission, so it is given back before the
    // text is compared.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read, std::filesystem::perm_options::add);
    EXPECT_EQ(readFile(file), expected);
  }
}

// Both values differ from what staysInMemory sets, so settings that were read after all, or
// overwritten, would show.
const std::string kSettings = R"({"launchAtLoginConfigured": false, "tembrix-best": "{\"snake\":40}"})";

INSTANTIATE_TEST_SUITE_P(
    Errors, UnreadableStore,
    testing::Values(Unreadable{"a folder in its place",
                               [](const std::filesystem::path& file) {
                                 std::filesystem::create_directory(file);
                                 return std::string();
                               },
                               false},
                    Unreadable{"a link to itself",
                               [](const std::filesystem::path& file) {
                                 // A relative target is looked up in the link's own folder, so the
                                 // bare file name makes the link point at itself.
                                 std::filesystem::create_symlink(file.filename(), file);
                                 return std::string();
                               },
                               false},
                    Unreadable{"no permission to read it",
                               [](const std::filesystem::path& file) {
                                 writeFile(file, kSettings);
                                 // Without an option, permissions replaces the whole set, so only
                                 // writing by the owner remains. The store could overwrite this
                                 // file but not read it, and must still leave it alone.
                                 std::filesystem::permissions(file, std::filesystem::perms::owner_write);
                                 return kSettings;
                               },
                               true}));

}  // namespace
}  // namespace tembrix
