// The web view that shows the game: a WebKitWebView in which the Escape key
// ends with the page and never reaches the window that holds it.
#pragma once

#include <webkit2/webkit2.h>

G_BEGIN_DECLS

#define TEMBRIX_TYPE_GAME_WEB_VIEW (game_web_view_get_type())
G_DECLARE_FINAL_TYPE(GameWebView, game_web_view, TEMBRIX, GAME_WEB_VIEW, WebKitWebView)

G_END_DECLS
