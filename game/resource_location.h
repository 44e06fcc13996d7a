// Where the game page lives: $TEMBRIX_RESOURCE_DIR when set, else the
// resources folder beside the executable (build tree), else the installed one.
#pragma once

#include <filesystem>
#include <optional>

namespace tembrix {

// The folder that holds game.html, or nothing when no candidate has it.
std::optional<std::filesystem::path> findGamePageFolder();

// The folder the running executable sits in.
std::filesystem::path executableFolder();

}  // namespace tembrix
