/*
 * Checks how an answer from the update feed becomes a release or a failure. readFeed takes the
 * optional answer, a status with a body, and the page to link to when the feed names none. The
 * results go through show(), so success and failure are compared as plain text.
 */
#include "update/feed.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tembrix {
namespace {

constexpr char kDefaultPage[] = "https://tembrix.app/indir";

struct Case {
  const char* what;
  unsigned status;
  std::string body;
  std::optional<FeedRelease> expected;
};

// An empty version still prints as "latest=" with a link, so the bare "v" case cannot be mistaken
// for a failure.
std::string show(const std::optional<FeedRelease>& release) {
  return release ? "latest=" + release->latest + " link=" + release->link : "failure";
}

// The two members are treated differently: a url that is missing or not a string falls back to the
// default page, while such a version fails the whole feed. One leading small v is cut, so
// "vv1.4.0" gives "v1.4.0". The scheme of the url is not judged here. A good body does not help
// when the status is 404, 500 or 301.
TEST(ReadFeed, ReadsVersionAndLink) {
  const Case cases[] = {
      {"version and url", 200, R"({"version":"1.4.0","url":"https://example.org/dl"})",
       FeedRelease{"1.4.0", "https://example.org/dl"}},
      {"one leading v dropped", 200, R"({"version":"v1.4.0"})", FeedRelease{"1.4.0", kDefaultPage}},
      {"only one v dropped", 200, R"({"version":"vv1.4.0"})", FeedRelease{"v1.4.0", kDefaultPage}},
      {"capital V kept", 200, R"({"version":"V1.4.0"})", FeedRelease{"V1.4.0", kDefaultPage}},
      {"bare v", 200, R"({"version":"v"})", FeedRelease{"", kDefaultPage}},
      {"url missing", 200, R"({"version":"2"})", FeedRelease{"2", kDefaultPage}},
      {"url a number", 200, R"({"version":"2","url":5})", FeedRelease{"2", kDefaultPage}},
      {"url null", 200, R"({"version":"2","url":null})", FeedRelease{"2", kDefaultPage}},
      {"url of another scheme passed on", 200, R"({"version":"2","url":"ftp://example.org/x"})",
       FeedRelease{"2", "ftp://example.org/x"}},
      {"other members ignored", 200, R"({"notes":["x"],"version":"2","size":1})", FeedRelease{"2", kDefaultPage}},
      {"version a number", 200, R"({"version":1.4})", std::nullopt},
      {"version null", 200, R"({"version":null})", std::nullopt},
      {"version missing", 200, R"({"url":"https://example.org/dl"})", std::nullopt},
      {"array top level", 200, R"([{"version":"1.4.0"}])", std::nullopt},
      {"string top level", 200, R"("1.4.0")", std::nullopt},
      {"not JSON", 200, "version: 1.4.0", std::nullopt},
      {"cut short", 200, R"({"version":"1.4.0")", std::nullopt},
      {"empty body", 200, "", std::nullopt},
      {"no content", 204, "", std::nullopt},
      {"not found", 404, R"({"version":"1.4.0"})", std::nullopt},
      {"server error", 500, R"({"version":"1.4.0"})", std::nullopt},
      {"redirect status", 301, R"({"version":"1.4.0"})", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(readFeed(FeedAnswer{c.status, c.body}, kDefaultPage)), show(c.expected)) << c.what;
  }
}

// No answer at all is a case of its own, apart from an answer with an empty body.
TEST(ReadFeed, NoAnswerFails) { EXPECT_FALSE(readFeed(std::nullopt, kDefaultPage)); }

TEST(ReadFeed, BodyUpToTheLimitIsReadAndOneByteMoreFails) {
  const std::string feed = R"({"version":"3.0"})";
  // JSON allows spaces after the value, so the padding changes the length and nothing else. The
  // feed text is 17 bytes and the spaces fill the rest.
  std::string atLimit = feed + std::string(kMaxFeedBytes - feed.size(), ' ');
  ASSERT_EQ(atLimit.size(), kMaxFeedBytes);
  EXPECT_EQ(show(readFeed(FeedAnswer{200, atLimit}, kDefaultPage)), show(FeedRelease{"3.0", kDefaultPage}));
  EXPECT_FALSE(readFeed(FeedAnswer{200, atLimit + " "}, kDefaultPage));
}

}  // namespace
}  // namespace tembrix
