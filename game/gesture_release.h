// WebKitGTK keeps, in the app's process, an entry for every key press and
// click the page receives: the token by which a later window.open could show
// that it came from the user. It lets go of a page's entries only when the
// page opens a window under one of those tokens while its check of
// window.open's gesture is on, or when the page closes. The game page stays
// open all session, so in play the table grew by about 260 KiB per thousand
// key presses, for as long as the user played.
//
// The release: the check is turned on, and a script in a world of its own,
// which the page cannot see, calls window.open() after every so many inputs.
// PageLock refuses every window the page asks for, so nothing opens, and
// WebKit drops the page's entries.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "common/glib_ptr.h"

namespace tembrix {

// Whether this WebKit has the check of window.open's gesture, and so lets the
// release work. Without it the release stays out: it would only open nothing.
bool gestureReleaseAvailable();

// Turns the check on in the view's settings, where this WebKit has it.
void enableGestureCheck(WebKitSettings* settings);

using UserScriptPtr = std::unique_ptr<WebKitUserScript, FreeWith<webkit_user_script_unref>>;

// The script that opens (and is refused) a window every so many key presses
// and clicks.
UserScriptPtr gestureReleaseScript();

}  // namespace tembrix
