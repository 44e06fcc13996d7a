// A WebKit workaround: game/webkit_workarounds.h says why and when it can go.
// WebKitGTK keeps, in the app's process, an entry for every key press and
// click the page receives: the token by which a later window.open could show
// that it came from the user. It lets go of a page's entries only when the
// page opens a window under one of those tokens while its check of
// window.open's gesture is on, or when the page closes. The game page stays
// open all session, so in play the table grew by about 260 KiB per thousand
// key presses, for as long as the user played.
//
// The release: the check is turned on, and a script calls window.open()
// after every so many inputs. PageLock refuses every window the page asks
// for, so nothing opens, and WebKit drops the page's entries. The script runs
// in the page's own world: a world of its own would cost the web process a
// second JavaScript global, some 0.4 MB.
#pragma once

#include <webkit2/webkit2.h>

#include "game/web_engine.h"

namespace tembrix {

// Whether this WebKit has the check of window.open's gesture, and so lets the
// release work. Without it the script's windows are only refused.
bool gestureReleaseAvailable();

// Turns the check on in the view's settings when the view is first shown:
// looking it up in WebKit's list of features costs memory that a game never
// opened need not pay.
void enableGestureCheckOnFirstShow(WebKitWebView* view);

// The script that asks for (and is refused) a window every so many key
// presses and clicks.
UserScriptPtr gestureReleaseScript();

}  // namespace tembrix
