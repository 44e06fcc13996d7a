// sway tells no client where its bars are, but its IPC does: each visible
// workspace's rectangle is its output less the bars (and outer gaps). The
// popup's corner and height follow from that before any click has shown
// where the icon is.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>

#include "app/popup_placement.h"

namespace tembrix {

// The rectangle of the visible workspace that lies on `monitor`, from the
// reply to GET_WORKSPACES; none when the reply names none there.
std::optional<Rect> swayWorkArea(const nlohmann::json& workspaces, const Rect& monitor);

}  // namespace tembrix
