/*
 * Runs decideNavigation over a table and compares each verdict with the one in the row. A row
 * supplies the target, the kind of navigation and two flags, while the current page is the same
 * constant throughout. The rows fix three outcomes: the page's own file is allowed in the same
 * window, an http or https address goes to the browser when a gesture is behind it and it isn't a
 * form, and the rest are refused. The cases share no state, so their order doesn't matter.
 */
#include <gtest/gtest.h>

#include "game/navigation_policy.h"

namespace tembrix {
namespace {

// The plain rows below repeat this address in full. Change both together, or "the first load" and
// "a reload" no longer name the current page.
constexpr std::string_view kGame = "file:///opt/tembrix/share/tembrix/resources/game.html";

// Rows fill this by position, and the two flags are neighbours of the same type, so swapping them
// still compiles and tests something else.
struct Case {
  const char* what;
  const char* target;
  NavigationKind kind;
  bool gesture;
  bool newWindow;
  NavigationVerdict verdict;
};

// GoogleTest finds this through the namespace of Case and prints the label in place of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class Navigation : public testing::TestWithParam<Case> {};

TEST_P(Navigation, IsDecided) {
  const Case& c = GetParam();
  EXPECT_EQ(decideNavigation({c.target, kGame, c.kind, c.gesture, c.newWindow}), c.verdict) << c.what;
}

using K = NavigationKind;
using V = NavigationVerdict;

// %61 is the escape of the letter a, so g%61me.html names the same file, while game.html.bak shows
// that a matching beginning isn't enough.
INSTANTIATE_TEST_SUITE_P(
    Table, Navigation,
    testing::Values(
        Case{"the first load", "file:///opt/tembrix/share/tembrix/resources/game.html", K::Other, false, false, V::Allow},
        Case{"a reload", "file:///opt/tembrix/share/tembrix/resources/game.html", K::Reload, false, false, V::Allow},
        Case{"a fragment within the page", "file:///opt/tembrix/share/tembrix/resources/game.html#snake", K::LinkClicked, true, false, V::Allow},
        Case{"the same file, escaped otherwise", "file:///opt/tembrix/share/tembrix/resources/g%61me.html", K::Other, false, false, V::Allow},
        Case{"back to the page", "file:///opt/tembrix/share/tembrix/resources/game.html", K::BackForward, false, false, V::Allow},
        Case{"the page with a query", "file:///opt/tembrix/share/tembrix/resources/game.html?lang=tr", K::LinkClicked, true, false, V::Allow},
        Case{"a file whose name starts like it", "file:///opt/tembrix/share/tembrix/resources/game.html.bak", K::Other, false, false, V::Refuse},
        Case{"the folder of the page", "file:///opt/tembrix/share/tembrix/resources/", K::LinkClicked, true, false, V::Refuse},
        Case{"the page on another host", "file://elsewhere/opt/tembrix/share/tembrix/resources/game.html", K::Other, false, false, V::Refuse},
        Case{"another file beside it", "file:///opt/tembrix/share/tembrix/resources/other.html", K::LinkClicked, true, false, V::Refuse},
        Case{"a dropped file", "file:///root/Downloads/evil.html", K::Other, false, false, V::Refuse},
        Case{"a followed https link", "https://tembrix.app/about", K::LinkClicked, true, false, V::OpenInBrowser},
        Case{"a followed http link", "http://127.0.0.1:8080/x", K::LinkClicked, true, false, V::OpenInBrowser},
        Case{"a click that sets location", "https://tembrix.app/", K::Other, true, false, V::OpenInBrowser},
        Case{"a web address without a click", "https://tembrix.app/", K::Other, false, false, V::Refuse},
        Case{"a dropped web link", "https://evil.example/", K::Other, false, false, V::Refuse},
        Case{"a form sent to the web", "https://evil.example/post", K::FormSubmitted, true, false, V::Refuse},
        Case{"a form sent again", "https://evil.example/post", K::FormResubmitted, true, false, V::Refuse},
        Case{"a new window for a web link", "https://tembrix.app/help", K::LinkClicked, true, true, V::OpenInBrowser},
        Case{"a new window without a click", "https://tembrix.app/help", K::Other, false, true, V::Refuse},
        Case{"a new window of the page", "file:///opt/tembrix/share/tembrix/resources/game.html", K::Other, true, true, V::Refuse},
        Case{"a capitalised scheme", "HTTPS://tembrix.app/", K::LinkClicked, true, false, V::Refuse},
        Case{"a mail link", "mailto:someone@example.org", K::LinkClicked, true, false, V::Refuse},
        Case{"a script address", "javascript:alert(1)", K::LinkClicked, true, false, V::Refuse},
        Case{"a data address", "data:text/html,<p>hi</p>", K::LinkClicked, true, false, V::Refuse},
        Case{"an empty page", "about:blank", K::Other, false, false, V::Refuse},
        Case{"nothing at all", "", K::Other, false, false, V::Refuse}));

}  // namespace
}  // namespace tembrix
