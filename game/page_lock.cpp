/*
 * Routes two WebKit signals, decide-policy and create, into handOver, which describes the
 * navigation as a NavigationRequest, gets a verdict from decideNavigation and carries it out. The
 * static handlers get the PageLock back from the signal's user data, so the object must stay at
 * one address while they are connected. showsGamePage asks the view afresh on each call and keeps
 * no state.
 */
#include "game/page_lock.h"

#include "game/navigation_policy.h"

namespace tembrix {
namespace {

// OTHER leaves the switch by break and shares the last return with values not listed here, so an
// unfamiliar type is treated as Other.
NavigationKind kindOf(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return NavigationKind::LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return NavigationKind::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return NavigationKind::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return NavigationKind::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return NavigationKind::FormResubmitted;
    case WEBKIT_NAVIGATION_TYPE_OTHER: break;
  }
  return NavigationKind::Other;
}

}  // namespace

PageLock::PageLock(WebKitWebView* view, std::string gamePageUri, OpenInBrowser openInBrowser)
    : view_(view), gamePageUri_(std::move(gamePageUri)), openInBrowser_(std::move(openInBrowser)) {
  decidePolicy_ = SignalConnection(
      view, g_signal_connect(view, "decide-policy", G_CALLBACK(&PageLock::onDecidePolicy), this));
  create_ = SignalConnection(view, g_signal_connect(view, "create", G_CALLBACK(&PageLock::onCreate), this));
  // WebKit takes drops in by loading what was dropped in place of the page.
  gtk_drag_dest_unset(GTK_WIDGET(view));
}

bool PageLock::showsGamePage() const {
  // The address is null before anything has been loaded, which counts as not showing the game
  // page.
  const gchar* uri = webkit_web_view_get_uri(view_);
  return uri && isGamePage(uri, gamePageUri_);
}

// The decision is null when onCreate calls, as that signal has none to settle. Allow cannot come
// back for a new window, since decideNavigation requires newWindow to be false for it.
void PageLock::handOver(WebKitNavigationAction* action, bool newWindow, WebKitPolicyDecision* decision) {
  const gchar* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const NavigationVerdict verdict = decideNavigation(
      {target ? target : "", gamePageUri_, kindOf(webkit_navigation_action_get_navigation_type(action)),
       webkit_navigation_action_is_user_gesture(action) != FALSE, newWindow});
  if (verdict == NavigationVerdict::Allow) {
    if (decision) webkit_policy_decision_use(decision);
    return;
  }
  // Both remaining verdicts keep the view where it is; OpenInBrowser then also passes the address
  // on, if a callback was given.
  if (decision) webkit_policy_decision_ignore(decision);
  if (verdict == NavigationVerdict::OpenInBrowser && openInBrowser_) openInBrowser_(target);
}

gboolean PageLock::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer self) {
  // What a response may show is left to WebKit: only the navigation itself is judged.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  static_cast<PageLock*>(self)->handOver(
      webkit_navigation_policy_decision_get_navigation_action(navigation),
      type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION, decision);
  // TRUE tells WebKit that the decision has been settled here, so its default handling does not
  // run after a refusal.
  return TRUE;
}

GtkWidget* PageLock::onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  // window.open asks for the new view directly; the app never makes one.
  static_cast<PageLock*>(self)->handOver(action, true, nullptr);
  // With null returned, WebKit gets no view to open the new window in.
  return nullptr;
}

}  // namespace tembrix
