// Saving a score card as a file of its own: never over another file, never
// through a link.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "game/score_card.h"

namespace tembrix {

// The name of the n-th card that wants `fileName`: the name itself for the
// first, then " 2", " 3", … before its ".png" (or at its end without one).
std::string numberedCardFileName(std::string_view fileName, int n);

// Creates a new file in `folder` under the first free numbered name and
// writes the bytes into it. A name where anything already is, a file or a
// link (dangling or not), is taken: nothing at that name is truncated or
// followed. The path written, or nothing on failure (a partial file is
// removed).
std::optional<std::filesystem::path> saveNewCardFile(const std::filesystem::path& folder,
                                                     std::string_view fileName, const Bytes& bytes);

}  // namespace tembrix
