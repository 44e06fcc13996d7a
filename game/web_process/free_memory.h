// The message the game view sends its page's web process once the page is
// out of sight, and the folder of the web process module that answers it.
#pragma once

#include <filesystem>
#include <optional>

namespace tembrix {

inline constexpr const char* kReleaseFreeMemory = "release-free-memory";

// The folder that holds the web process module: "web-process" beside the
// executable (build tree), else the installed one; nothing when neither has it.
std::optional<std::filesystem::path> findWebProcessModuleFolder();

}  // namespace tembrix
