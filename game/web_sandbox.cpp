#include "game/web_sandbox.h"

namespace tembrix {

void confineWebProcesses(WebKitWebContext* context, const std::optional<std::filesystem::path>& pageFolder) {
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  if (pageFolder) webkit_web_context_add_path_to_sandbox(context, pageFolder->c_str(), TRUE);
}

}  // namespace tembrix
