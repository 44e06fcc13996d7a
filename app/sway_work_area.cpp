/*
 * Finds the work area by taking the first visible workspace whose rectangle fits within the
 * monitor's.
 */
#include "app/sway_work_area.h"

namespace tembrix {

using nlohmann::json;

namespace {

// All four fields must be present as integers; otherwise there is no result, rather than a
// rectangle partly left at zero.
std::optional<Rect> rectOf(const json& node) {
  const auto rect = node.find("rect");
  if (rect == node.end() || !rect->is_object()) return std::nullopt;
  Rect out;
  for (auto [key, field] : {std::pair{"x", &out.x}, {"y", &out.y}, {"width", &out.width}, {"height", &out.height}}) {
    const auto value = rect->find(key);
    if (value == rect->end() || !value->is_number_integer()) return std::nullopt;
    *field = value->get<int>();
  }
  return out;
}

// Shared edges count as inside: on a 1920x1080 monitor at 0,0, a workspace at 0,30 of 1920x1050
// ends at 1080 and fits. An empty rectangle never does.
bool inside(const Rect& inner, const Rect& outer) {
  return inner.width > 0 && inner.height > 0 && inner.x >= outer.x && inner.y >= outer.y &&
         inner.right() <= outer.right() && inner.bottom() <= outer.bottom();
}

}  // namespace

std::optional<Rect> swayWorkArea(const json& workspaces, const Rect& monitor) {
  if (!workspaces.is_array()) return std::nullopt;
  for (const auto& workspace : workspaces) {
    if (!workspace.is_object() || workspace.value("visible", false) != true) continue;
    // Outputs are matched by place: GDK names monitors by model, sway by
    // connector.
    if (auto rect = rectOf(workspace); rect && inside(*rect, monitor)) return rect;
  }
  return std::nullopt;
}

}  // namespace tembrix
