// Reading the update feed: the server's answer in, the published version and
// its download link out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tembrix {

// A feed body larger than this is not read to the end: the check fails.
inline constexpr std::size_t kMaxFeedBytes = 1024 * 1024;

// What the server answered: the HTTP status code and the body bytes.
struct FeedAnswer {
  unsigned status = 0;
  std::string body;
};

// A version that the feed announces.
struct FeedRelease {
  std::string latest;  // the "version" text without one leading "v"
  std::string link;    // the feed's "url" text, or the default download page
};

// No answer at all (no connection, time-out, refused certificate, a body over
// the limit), a status other than 200, a body that is not a JSON object, or a
// "version" that is missing or not a string: the check fails (nullopt).
// A "url" that is missing or not a string gives the default download page;
// a "url" string is passed on as it stands, whatever it holds.
std::optional<FeedRelease> readFeed(const std::optional<FeedAnswer>& answer, std::string_view defaultLink);

}  // namespace tembrix
