/*
 * Filters the server's answer step by step and returns nullopt as soon as no version can come out
 * of it.
 */
#include "update/feed.h"

#include <nlohmann/json.hpp>

namespace tembrix {

std::optional<FeedRelease> readFeed(const std::optional<FeedAnswer>& answer, std::string_view defaultLink) {
  // Size is tested before parsing; a body of exactly kMaxFeedBytes still passes.
  if (!answer || answer->status != 200 || answer->body.size() > kMaxFeedBytes) return std::nullopt;

  const auto feed = nlohmann::json::parse(answer->body, nullptr, /*allow_exceptions=*/false);
  if (!feed.is_object()) return std::nullopt;  // also a body that is not JSON (discarded)
  const auto version = feed.find("version");
  if (version == feed.end() || !version->is_string()) return std::nullopt;

  FeedRelease release;
  release.latest = version->get<std::string>();
  // "v1.2" becomes "1.2", "vv1" becomes "v1", and a lone "v" leaves an empty version.
  if (release.latest.starts_with('v')) release.latest.erase(0, 1);

  const auto url = feed.find("url");
  release.link = url != feed.end() && url->is_string() ? url->get<std::string>() : std::string(defaultLink);
  return release;
}

}  // namespace tembrix
