// Where the program's files live: beside the executable in the build tree,
// else where the package installs them.
#pragma once

#include <filesystem>
#include <optional>

namespace tembrix {

// The folder that holds game.html: $TEMBRIX_RESOURCE_DIR when set, else
// "resources" beside the executable, else the installed one; nothing when no
// candidate has it.
std::optional<std::filesystem::path> findGamePageFolder();

// The folder that holds the web process module: "web-process" beside the
// executable, else the installed one; nothing when neither has it.
std::optional<std::filesystem::path> findWebProcessModuleFolder();

}  // namespace tembrix
