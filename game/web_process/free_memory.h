// The message the game view sends its page's web process once the page is
// out of sight; the web process module answers it.
#pragma once

namespace tembrix {

inline constexpr const char* kReleaseFreeMemory = "release-free-memory";

}  // namespace tembrix
