// What an update check does once the feed has been read: remember a newer
// version, and which notice, if any, to show.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "update/feed.h"

namespace tembrix {

// A modal notice. With offerDownload, the notice also offers the download,
// provided a download address is known when it is shown.
struct Notice {
  std::string title;
  std::string text;
  bool offerDownload = false;
};

// A newer version: it replaces the remembered version and address together.
struct FoundUpdate {
  std::string version;             // goes to updateVersion
  std::optional<std::string> url;  // goes to updateURL; none when the link is not a web address
};

struct UpdateOutcome {
  std::optional<FoundUpdate> found;  // none: keep what is remembered
  std::optional<Notice> notice;      // none: show nothing
};

// The check's result: a newer version is remembered and announced after any
// check; a version that is not newer, or a failed check (release is nullopt),
// is reported only when the user asked for the check. Texts follow
// shellTurkish.
UpdateOutcome decideUpdate(bool manual, const std::optional<FeedRelease>& release, std::string_view current);

}  // namespace tembrix
