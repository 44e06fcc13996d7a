// Which navigations the game's web view may make. The view shows the game
// page and nothing else: a page it was led to (a dropped file, a link, a
// script) would inherit every native power the page's messages have.
#pragma once

#include <string_view>

namespace tembrix {

// How a navigation came about, as the web view reports it.
enum class NavigationKind { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

struct NavigationRequest {
  std::string_view target;    // the address to go to
  std::string_view gamePage;  // the game page's own file URL
  NavigationKind kind = NavigationKind::Other;
  bool userGesture = false;   // started by a click or key press of the user
  bool newWindow = false;     // asks for a new window (target="_blank", window.open)
};

enum class NavigationVerdict {
  Allow,          // the view goes there
  OpenInBrowser,  // the view stays; the user's browser opens the address
  Refuse,         // nothing happens
};

// The game page itself (a reload, a fragment within it) stays in the view; a
// web link the user follows, or a new window for one, goes to the browser;
// everything else is refused.
NavigationVerdict decideNavigation(const NavigationRequest& request);

// True when `uri` is the game page's file URL, whatever its query and
// fragment and however its path is escaped.
bool isGamePage(std::string_view uri, std::string_view gamePage);

}  // namespace tembrix
