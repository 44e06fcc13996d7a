// A saved score card is always a new file: the first free numbered name, never
// over a file or through a link that is already there.
#include "game/card_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "tests/support/temp_dir.h"

namespace tembrix {
namespace {

namespace fs = std::filesystem;

// The time has a dot of its own, so a number has to go before the last dot of the name, not the
// first.
constexpr const char* kName = "Tembrix oyun 2025-03-03 14.05.png";

// A set makes the comparison independent of the order in which the directory is read. Links are
// listed under their own names and not followed, so a dangling one counts too.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

struct SaveCase {
  const char* label;
  // What is in the Desktop folder before the save; `outside` is a folder
  // beside it that a link may point into.
  std::function<void(const fs::path& desktop, const fs::path& outside)> before;
  // The bare name; the test joins it to the Desktop folder, whose path differs from run to run.
  std::string expectedName;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.label; }

class SaveNewCardFile : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveNewCardFile, CreatesTheFirstFreeNameAndLeavesWhatWasThere) {
  test::TempDir dir;
  const fs::path desktop = dir.path() / "Desktop";
  const fs::path outside = dir.path() / "outside";
  fs::create_directories(desktop);
  fs::create_directories(outside);
  // Runs once both folders exist, because the cases write files and links into them.
  GetParam().before(desktop, outside);
  std::map<std::string, std::string> was;
  for (const auto& name : namesIn(desktop)) {
    const fs::path at = desktop / name;
    // A link is remembered by its target and not by the content behind it: a dangling link has
    // nothing to read, and a link replaced by a file with equal content would otherwise go
    // unnoticed.
    was[name] = fs::is_symlink(at) ? "link to " + fs::read_symlink(at).string() : test::readFile(at);
  }
  const auto outsideBefore = namesIn(outside);

  // The zero, the line feed and the byte above 0x7f would show a write that treats the picture as
  // text or stops at a terminator.
  const Bytes card = {0x89, 'P', 'N', 'G', 0x00, 0x0a};
  const auto saved = saveNewCardFile(desktop, kName, card);

  // The lines below dereference the result, so the test has to stop here when nothing was saved.
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, desktop / GetParam().expectedName);
  EXPECT_FALSE(fs::is_symlink(*saved));
  const std::string written = test::readFile(*saved);
  EXPECT_EQ(Bytes(written.begin(), written.end()), card);
  // Everything that was there is unchanged, and nothing appeared elsewhere.
  for (const auto& [name, content] : was) {
    const fs::path at = desktop / name;
    EXPECT_EQ(fs::is_symlink(at) ? "link to " + fs::read_symlink(at).string() : test::readFile(at), content) << name;
  }
  // Exactly one entry more: a temporary file left beside the card would fail here even though the
  // card itself is right.
  EXPECT_EQ(namesIn(desktop).size(), was.size() + 1);
  // A save that followed the dangling link would create its target, and the new name would appear
  // in this list.
  EXPECT_EQ(namesIn(outside), outsideBefore);
  for (const auto& name : outsideBefore) EXPECT_EQ(test::readFile(outside / name), "theirs") << name;
}

// Numbering starts at 2 and takes the first gap: with the plain name and 2 taken the card becomes
// 3, and with only 2 taken it gets the plain name. A link occupies its name whether or not its
// target exists.
INSTANTIATE_TEST_SUITE_P(
    Folders, SaveNewCardFile,
    testing::Values(
        SaveCase{"free name", [](const fs::path&, const fs::path&) {}, kName},
        SaveCase{"taken name",
                 [](const fs::path& desktop, const fs::path&) { test::writeFile(desktop / kName, "first card"); },
                 "Tembrix oyun 2025-03-03 14.05 2.png"},
        SaveCase{"taken name and taken 2",
                 [](const fs::path& desktop, const fs::path&) {
                   test::writeFile(desktop / kName, "first card");
                   test::writeFile(desktop / "Tembrix oyun 2025-03-03 14.05 2.png", "second card");
                 },
                 "Tembrix oyun 2025-03-03 14.05 3.png"},
        SaveCase{"only 2 taken",
                 [](const fs::path& desktop, const fs::path&) {
                   test::writeFile(desktop / "Tembrix oyun 2025-03-03 14.05 2.png", "second card");
                 },
                 kName},
        SaveCase{"a link at the name to a file elsewhere",
                 [](const fs::path& desktop, const fs::path& outside) {
                   test::writeFile(outside / "notes.txt", "theirs");
                   fs::create_symlink(outside / "notes.txt", desktop / kName);
                 },
                 "Tembrix oyun 2025-03-03 14.05 2.png"},
        SaveCase{"a dangling link at the name",
                 [](const fs::path& desktop, const fs::path& outside) {
                   // An existence check that follows links reports this name as free, since the
                   // target is not there.
                   fs::create_symlink(outside / "made-through-the-link", desktop / kName);
                 },
                 "Tembrix oyun 2025-03-03 14.05 2.png"}));

TEST(SaveNewCardFile, AFolderThatCannotBeWrittenSavesNothing) {
  test::TempDir dir;
  // The missing folder is not created for the save; the empty listing at the end confirms it.
  EXPECT_FALSE(saveNewCardFile(dir.path() / "missing", kName, {1, 2}).has_value());
  // With the extension the name is 304 bytes long, more than the 255 that common Linux file
  // systems accept, so creating the file fails although the folder is writable.
  EXPECT_FALSE(saveNewCardFile(dir.path(), std::string(300, 'n') + ".png", {1, 2}).has_value());
  EXPECT_TRUE(namesIn(dir.path()).empty());
}

struct NumberCase {
  std::string name;
  int n;
  std::string expected;
};

void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.expected; }

class NumberedCardFileName : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberedCardFileName, PutsTheNumberBeforeTheExtension) {
  EXPECT_EQ(numberedCardFileName(GetParam().name, GetParam().n), GetParam().expected);
}

// Number 1 returns the name unchanged, so the plain name is simply the first in the series. In the
// last case ".png" also occurs in the middle, and only the one at the end counts as the extension.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberedCardFileName,
    testing::Values(NumberCase{kName, 1, kName}, NumberCase{kName, 2, "Tembrix oyun 2025-03-03 14.05 2.png"},
                    NumberCase{kName, 12, "Tembrix oyun 2025-03-03 14.05 12.png"},
                    NumberCase{"Tembrix a.png 2025-03-03 14.05.png", 3, "Tembrix a.png 2025-03-03 14.05 3.png"}));

}  // namespace
}  // namespace tembrix
