/*
 * Checks what an update check leads to: a version to remember, a notice to show, both or neither.
 * decideUpdate gets whether the user asked, the release read from the feed or nothing, and the
 * installed version. describe() flattens its outcome to one line, and the parameterised tests
 * compare that line in English and in Turkish. A separate test covers which links are kept as
 * download addresses.
 */
#include "update/update_decision.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/language.h"

namespace tembrix {
namespace {

// The parameter is true for Turkish. It goes into shellTurkish, which outlives the test, so
// TearDown sets it back to false for tests that do not choose a language.
class UpdateDecision : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { shellTurkish = GetParam(); }
  void TearDown() override { shellTurkish = false; }
  bool turkish() const { return GetParam(); }
};

FeedRelease release(std::string latest, std::string link = "https://example.org/tembrix-2.0") {
  return FeedRelease{std::move(latest), std::move(link)};
}

// Writes out both parts of the outcome, so comparing the text also catches a version or notice
// that should not be there.
std::string describe(const UpdateOutcome& outcome) {
  std::string text;
  if (outcome.found) text += "found " + outcome.found->version + " at " + outcome.found->url.value_or("(none)") + "; ";
  if (outcome.notice) {
    text += "notice [" + outcome.notice->title + "] [" + outcome.notice->text + "]" +
            (outcome.notice->offerDownload ? " with download" : "");
  } else {
    text += "no notice";
  }
  return text;
}

TEST_P(UpdateDecision, NewerVersionIsRememberedAndAnnouncedOnAnyCheck) {
  const std::string expected =
      turkish() ? "found 1.4.0 at https://example.org/tembrix-2.0; notice [Yeni sürüm: v1.4.0] "
                  "[Sistem tepsisindeki Tembrix menüsünü açıp indirebilirsin.] with download"
                : "found 1.4.0 at https://example.org/tembrix-2.0; notice [New Version: v1.4.0] "
                  "[Open the Tembrix menu in the system tray to download it.] with download";
  // A newer version gives the same outcome whether or not the user asked.
  for (bool manual : {false, true}) {
    EXPECT_EQ(describe(decideUpdate(manual, release("1.4.0"), "1.3.2")), expected) << "manual " << manual;
  }
}

TEST_P(UpdateDecision, SameOrOlderVersionIsReportedOnlyWhenAsked) {
  // The notice names the installed version, not the feed's.
  const std::string manualNotice = turkish() ? "notice [Güncel] [v1.2 en son sürüm.]"
                                             : "notice [You’re Up to Date] [v1.2 is the latest version.]";
  // Equal, older, and equal in another spelling: "1.02" matches "1.2" because digit runs compare
  // by value. None of them is remembered, as the expected texts have no "found" part.
  for (const char* latest : {"1.2", "1.1.9", "1.02"}) {
    EXPECT_EQ(describe(decideUpdate(false, release(latest), "1.2")), "no notice") << latest;
    EXPECT_EQ(describe(decideUpdate(true, release(latest), "1.2")), manualNotice) << latest;
  }
}

// An empty release stands for a feed that could not be read. A check nobody asked for stays silent
// about it.
TEST_P(UpdateDecision, FailureIsReportedOnlyWhenAsked) {
  EXPECT_EQ(describe(decideUpdate(false, std::nullopt, "1.2")), "no notice");
  EXPECT_EQ(describe(decideUpdate(true, std::nullopt, "1.2")),
            turkish() ? "notice [Güncelleme denetlenemedi] [Sürüm bilgisine ulaşılamadı.]"
                      : "notice [Couldn’t Check for Updates] [Version information is unavailable.]");
}

// Runs each TEST_P once per language and puts the language in the test's name.
INSTANTIATE_TEST_SUITE_P(Languages, UpdateDecision, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Turkish" : "English"; });

TEST(UpdateDecisionLink, OnlyAWebLinkBecomesTheDownloadAddress) {
  const struct {
    std::string link;
    std::optional<std::string> url;
  } cases[] = {
      {"https://tembrix.app/indir", "https://tembrix.app/indir"},
      {"http://mirror.example.org/tembrix", "http://mirror.example.org/tembrix"},
      {"ftp://example.org/tembrix.tar.gz", std::nullopt},
      {"file:///home/user/.bashrc", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"not a link", std::nullopt},
  };
  for (const auto& c : cases) {
    // 9 is newer than 1.0 in every row, so only the link decides what differs.
    const auto outcome = decideUpdate(false, release("9", c.link), "1.0");
    ASSERT_TRUE(outcome.found) << c.link;
    // The version is remembered whatever the link; the download is still
    // offered, and the notice shows it only when an address is known.
    EXPECT_EQ(outcome.found->version, "9");
    EXPECT_EQ(outcome.found->url, c.url) << c.link;
    ASSERT_TRUE(outcome.notice);
    EXPECT_TRUE(outcome.notice->offerDownload);
  }
}

}  // namespace
}  // namespace tembrix
