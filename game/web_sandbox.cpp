/*
 * Switches on the sandbox for a web context, then opens the page's folder to it unless that folder
 * is absent or too broad.
 */
#include "game/web_sandbox.h"

#include <glib.h>

namespace tembrix {

void confineWebProcesses(WebKitWebContext* context, const std::optional<std::filesystem::path>& pageFolder) {
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  if (!pageFolder) return;
  // WebKit never opens these whole to its web process.
  for (const std::filesystem::path refused : {"/", "/home", g_get_home_dir()}) {
    if (*pageFolder == refused) {
      g_warning("the game page cannot load from %s: put game.html and its files in a folder of their own",
                pageFolder->c_str());
      // The sandbox stays on without the folder, hence the warning.
      return;
    }
  }
  webkit_web_context_add_path_to_sandbox(context, pageFolder->c_str(), TRUE);
}

}  // namespace tembrix
