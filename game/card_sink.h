// Where score cards go on this desktop: one PNG image on the CLIPBOARD
// selection, or a file in the Desktop folder; and the card message handled
// end to end, with its toast.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "game/score_card.h"

namespace tembrix {

// Empties the CLIPBOARD selection, then puts the image made from `png` on it.
// False when the bytes are no image this desktop can read: the clipboard is
// then left empty.
bool copyImageToClipboard(const Bytes& png);

// Hands the clipboard's image to a clipboard manager, where one runs, so that
// it outlives the app. Call once at quit, while the display is still open.
void storeClipboardForQuit();

// The XDG Desktop folder when it exists, else the home folder.
std::filesystem::path desktopFolder();

// Copies or saves one card and returns the toast text to show, or nothing
// (a copy of bytes that are no image shows none).
std::optional<std::string> handleCard(const std::string& how, const Bytes& png,
                                      const std::string& name);

// Reads a "card" object, handles it and hands the toast script, if any, to
// `evaluate`. Malformed cards do nothing.
void handleCardMessage(const nlohmann::json& object,
                       const std::function<void(const std::string& script)>& evaluate);

}  // namespace tembrix
