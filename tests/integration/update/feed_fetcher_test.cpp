// The feed fetch against a local HTTPS server, and its answer carried through
// the feed reading and the decision as the application does it.
#include "update/feed_fetcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "tests/fixtures/update/feed_server.h"
#include "tests/support/main_loop.h"
#include "tests/support/temp_dir.h"
#include "update/update_decision.h"

namespace tembrix {
namespace {

using namespace std::chrono_literals;

constexpr char kDefaultPage[] = "https://127.0.0.1/default-indir";
constexpr char kInstalled[] = "1.2";

class FeedFetch : public testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new test::FeedServer; }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  struct Result {
    bool delivered = false;
    std::optional<FeedAnswer> answer;
    int ticksWhileWaiting = 0;  // main-loop timeouts that fired before the answer
  };

  // Fetches once and runs the main loop until the answer arrives.
  static Result fetch(const std::string& address, std::optional<std::string> caFile) {
    FeedFetcher fetcher(address, std::move(caFile));
    Result result;
    EXPECT_TRUE(fetcher.fetch([&](std::optional<FeedAnswer> answer) {
      result.delivered = true;
      result.answer = std::move(answer);
    }));
    SourceId ticker(g_timeout_add(
        100,
        [](gpointer data) -> gboolean {
          ++static_cast<Result*>(data)->ticksWhileWaiting;
          return G_SOURCE_CONTINUE;
        },
        &result));
    // Well past the fetcher's own time-out, only so that a fault cannot hang the test.
    test::runUntil([&] { return result.delivered; }, 40s);
    return result;
  }

  // What the application makes of the answer: the outcome of a check.
  static std::string checkOutcome(const std::optional<FeedAnswer>& answer, bool manual) {
    const UpdateOutcome outcome = decideUpdate(manual, readFeed(answer, kDefaultPage), kInstalled);
    std::string text;
    if (outcome.found) text += "found " + outcome.found->version + " at " + outcome.found->url.value_or("(none)") + "; ";
    text += outcome.notice ? "notice " + outcome.notice->title : "no notice";
    return text;
  }

  test::TempHome home_;
  static test::FeedServer* server_;
};

test::FeedServer* FeedFetch::server_ = nullptr;

TEST_F(FeedFetch, AnswersBecomeTheCheckOutcome) {
  const struct {
    std::string path;
    bool manual;
    std::string outcome;
  } cases[] = {
      {"/newer", false, "found 99.1 at https://127.0.0.1/indir-test; notice New Version: v99.1"},
      {"/no-url", false, std::string("found 99.1 at ") + kDefaultPage + "; notice New Version: v99.1"},
      {"/other-scheme", false, "found 99.1 at (none); notice New Version: v99.1"},
      {"/same", true, "notice You’re Up to Date"},
      {"/same", false, "no notice"},
      {"/older", true, "notice You’re Up to Date"},
      {"/no-content", true, "notice Couldn’t Check for Updates"},
      {"/no-content", false, "no notice"},
      {"/missing", true, "notice Couldn’t Check for Updates"},
      {"/error", true, "notice Couldn’t Check for Updates"},
      {"/array", true, "notice Couldn’t Check for Updates"},
      {"/number", true, "notice Couldn’t Check for Updates"},
      {"/big", true, "notice Couldn’t Check for Updates"},
      {"/endless", true, "notice Couldn’t Check for Updates"},
  };
  for (const auto& c : cases) {
    const Result result = fetch(server_->trusted(c.path), server_->caFile());
    ASSERT_TRUE(result.delivered) << c.path;
    EXPECT_EQ(checkOutcome(result.answer, c.manual), c.outcome) << c.path << (c.manual ? " (manual)" : "");
  }
}

TEST_F(FeedFetch, DeliversStatusAndBodyAsSent) {
  const Result ok = fetch(server_->trusted("/newer"), server_->caFile());
  ASSERT_TRUE(ok.answer);
  EXPECT_EQ(ok.answer->status, 200u);
  EXPECT_EQ(ok.answer->body, R"({"version": "v99.1", "url": "https://127.0.0.1/indir-test"})");

  const Result missing = fetch(server_->trusted("/missing"), server_->caFile());
  ASSERT_TRUE(missing.answer);
  EXPECT_EQ(missing.answer->status, 404u);

  // One byte over the limit, or a body without end: no answer at all.
  EXPECT_FALSE(fetch(server_->trusted("/big"), server_->caFile()).answer);
  EXPECT_FALSE(fetch(server_->trusted("/endless"), server_->caFile()).answer);
}

TEST_F(FeedFetch, CertificateMustBeTrusted) {
  // Signed by a CA that nobody trusts.
  const Result rogue = fetch(server_->untrusted("/newer"), server_->caFile());
  EXPECT_TRUE(rogue.delivered);
  EXPECT_FALSE(rogue.answer);
  // The test CA is not among the system's: without the extra CA file the
  // same server is refused.
  const Result system = fetch(server_->trusted("/newer"), std::nullopt);
  EXPECT_TRUE(system.delivered);
  EXPECT_FALSE(system.answer);
  // An unreadable CA file adds nothing.
  EXPECT_FALSE(fetch(server_->trusted("/newer"), home_.home().string() + "/no-such-ca.pem").answer);
}

TEST_F(FeedFetch, CertificateForAnotherHostIsRefused) {
  // Signed by the test CA, but for updates.example.org, not 127.0.0.1.
  const Result result = fetch(server_->misnamed("/newer"), server_->caFile());
  EXPECT_TRUE(result.delivered);
  EXPECT_FALSE(result.answer);
}

// Each of these waits out the 10-second time-out while the main loop goes on.
TEST_F(FeedFetch, ServerThatNeverAnswersTimesOutWhileTheLoopRuns) {
  const struct {
    const char* what;
    std::string address;
  } cases[] = {
      {"accepts and never starts TLS", server_->silent()},
      {"reads the request and never answers", server_->trusted("/stall")},
      {"stops in the middle of the body", server_->trusted("/stall-body")},
  };
  for (const auto& c : cases) {
    const Result result = fetch(c.address, server_->caFile());
    ASSERT_TRUE(result.delivered) << c.what;
    EXPECT_FALSE(result.answer) << c.what;
    EXPECT_EQ(checkOutcome(result.answer, true), "notice Couldn’t Check for Updates") << c.what;
    // 100 ms ticks kept firing while the fetch waited.
    EXPECT_GT(result.ticksWhileWaiting, 20) << c.what;
  }
}

TEST_F(FeedFetch, ChecksRunSideBySide) {
  FeedFetcher fetcher(server_->trusted("/newer"), server_->caFile());
  int answers = 0;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(fetcher.fetch([&](std::optional<FeedAnswer> answer) {
      EXPECT_TRUE(answer);
      ++answers;
    }));
  }
  EXPECT_EQ(answers, 0);  // never inside fetch()
  EXPECT_TRUE(test::runUntil([&] { return answers == 3; }, 30s));
}

TEST_F(FeedFetch, NothingArrivesAfterTheFetcherIsGone) {
  const struct {
    const char* path;
    std::chrono::milliseconds runBefore;
  } cases[] = {
      {"/stall", 300ms},       // connected, waiting for the answer
      {"/stall-body", 300ms},  // reading a body that does not come
      {"/newer", 0ms},    // not even connected yet
  };
  for (const auto& c : cases) {
    bool delivered = false;
    auto fetcher = std::make_unique<FeedFetcher>(server_->trusted(c.path), server_->caFile());
    ASSERT_TRUE(fetcher->fetch([&](std::optional<FeedAnswer>) { delivered = true; }));
    test::runFor(c.runBefore);
    fetcher.reset();
    test::runFor(500ms);
    EXPECT_FALSE(delivered) << c.path;
  }
}

TEST_F(FeedFetch, AddressThatIsNotAWebAddressStartsNothing) {
  for (const char* address : {"", "not an address", "ftp://127.0.0.1/linux/latest.json"}) {
    FeedFetcher fetcher(address, std::nullopt);
    bool delivered = false;
    EXPECT_FALSE(fetcher.fetch([&](std::optional<FeedAnswer>) { delivered = true; })) << address;
    test::runFor(100ms);
    EXPECT_FALSE(delivered) << address;
  }
}

}  // namespace
}  // namespace tembrix
