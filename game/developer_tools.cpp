/*
 * Reads the environment at each call; unset, empty or "true" all mean off.
 */
#include "game/developer_tools.h"

#include <glib.h>

#include <string_view>

namespace tembrix {

bool developerToolsWanted() {
  const char* value = g_getenv("TEMBRIX_DEVELOPER");
  return value && std::string_view(value) == "1";
}

}  // namespace tembrix
