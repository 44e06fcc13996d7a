// The folder the running program sits in: where the build tree and the
// installed package keep the program's files, relative to it.
#pragma once

#include <filesystem>

namespace tembrix {

// The folder of the running executable (the current folder when it cannot be read).
std::filesystem::path executableFolder();

}  // namespace tembrix
