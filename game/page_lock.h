// Holds the game's web view on the game page: every navigation goes through
// decideNavigation, new windows never open inside the app, and nothing
// dropped onto the view is taken in.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "common/glib_ptr.h"

namespace tembrix {

class PageLock {
 public:
  using OpenInBrowser = std::function<void(const std::string& uri)>;

  PageLock(WebKitWebView* view, std::string gamePageUri, OpenInBrowser openInBrowser);
  PageLock(const PageLock&) = delete;
  PageLock& operator=(const PageLock&) = delete;

  const std::string& gamePageUri() const { return gamePageUri_; }
  // Whether the view shows the game page now (and not a page it was led to).
  bool showsGamePage() const;

 private:
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  void handOver(WebKitNavigationAction* action, bool newWindow, WebKitPolicyDecision* decision);

  WebKitWebView* view_;
  std::string gamePageUri_;
  OpenInBrowser openInBrowser_;
  SignalConnection decidePolicy_;
  SignalConnection create_;
};

}  // namespace tembrix
