// How the game's WebKit is set up: the web context of the process and the
// settings of the game's view, chosen for one small 2D page that stays loaded
// all session long, mostly hidden in a popup.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "common/glib_ptr.h"

namespace tembrix {

using UserScriptPtr = std::unique_ptr<WebKitUserScript, FreeWith<webkit_user_script_unref>>;

// A new web context around the data manager, with small caches.
WebKitWebContext* newGameWebContext(WebKitWebsiteDataManager* manager);

// The view's rendering policy, and the engine features the page never uses
// turned off.
void applyGameViewSettings(WebKitSettings* settings);

}  // namespace tembrix
