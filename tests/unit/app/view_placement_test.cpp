/*
 * Checks the state machine that decides whether the game's view sits in the popup or in a window.
 * Each table row builds a machine in one mode and place, sends it one event with facts about the
 * popup, and compares the whole decision and the resulting place. A final test sends a chain of
 * events to one machine, because a row cannot show that the mode learned from one event shapes the
 * answer to the next.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "app/view_placement.h"

namespace tembrix {
namespace {

// Turns a move into text so that a failed row names it and does not print a bare number. There is
// no default label, which lets the compiler warn when a new enumerator lacks a case.
const char* name(ViewMove move) {
  switch (move) {
    case ViewMove::Stay: return "Stay";
    case ViewMove::Defer: return "Defer";
    case ViewMove::ShowPopup: return "ShowPopup";
    case ViewMove::RaisePopup: return "RaisePopup";
    case ViewMove::HidePopup: return "HidePopup";
    case ViewMove::RaiseWindow: return "RaiseWindow";
    case ViewMove::ToWindow: return "ToWindow";
    case ViewMove::ToPopup: return "ToPopup";
    case ViewMove::ToShownPopup: return "ToShownPopup";
    case ViewMove::Quit: return "Quit";
  }
  return "?";
}

// Overload for what the page is told. The two window notes differ in whether the game can go back
// to a popup: InWindow is expected while there is a tray, InWindowAsTheApp when there is none.
const char* name(PageNote note) {
  switch (note) {
    case PageNote::Nothing: return "Nothing";
    case PageNote::InWindow: return "InWindow";
    case PageNote::InWindowAsTheApp: return "InWindowAsTheApp";
    case PageNote::InPopup: return "InPopup";
  }
  return "?";
}

// The popup as the event finds it.
enum class Seen { Hidden, Shown, JustClosed };

// The rows fill this by position, inputs first and expected results after them. Two neighbouring
// bools swapped by mistake would still compile, so keep the order of the fields and the rows in
// step.
struct Row {
  const char* what;
  ShellMode mode;
  ViewPlace from;
  bool layerShell;
  // Folds two flags of PopupFacts into one value, so a row cannot claim that the popup is shown
  // and has just closed at once.
  Seen popup;
  ViewEvent event;
  // What the shell is told to do, and where the view is afterwards.
  ViewMove move;
  PageNote note;
  bool focus;
  // Expected true just where a visible layer-shell popup gives way to the window. On X11, or with
  // the popup already hidden, the same move leaves it false.
  bool afterFrame;
  ViewPlace to;
};

class Placement : public testing::TestWithParam<Row> {};

TEST_P(Placement, DecidesWhereTheViewGoesAndWhatThePageHears) {
  const Row& row = GetParam();
  // A fresh machine for each row, so that no row depends on the ones before it.
  ViewPlacementMachine machine(row.mode, row.from);
  PopupFacts facts;
  // JustClosed leaves shown false and sets the other flag; Hidden leaves both false. That
  // difference is what keeps a click on the icon from reopening a popup that the same click has
  // just closed.
  facts.shown = row.popup == Seen::Shown;
  facts.justClosedByFocusLoss = row.popup == Seen::JustClosed;
  facts.layerShell = row.layerShell;
  const ViewDecision decision = machine.handle(row.event, facts);
  // Compares the characters and not the pointers, and prints both names when they differ.
  EXPECT_STREQ(name(decision.move), name(row.move));
  EXPECT_STREQ(name(decision.note), name(row.note));
  EXPECT_EQ(decision.focusPage, row.focus);
  EXPECT_EQ(decision.handOverAfterFrame, row.afterFrame);
  // Read after handle, because the event may have moved the view.
  EXPECT_EQ(machine.place(), row.to);
}

// Short names for the table's columns. X11 and Layer are the two values of the layerShell flag,
// and NoTray stands for the Windowed mode, in which the window is the whole app.
constexpr bool X11 = false;
constexpr bool Layer = true;
constexpr auto Deciding = ShellMode::Deciding;
constexpr auto Tray = ShellMode::Tray;
constexpr auto NoTray = ShellMode::Windowed;
constexpr auto InPopup = ViewPlace::Popup;
constexpr auto InWindow = ViewPlace::Window;
constexpr auto Hidden = Seen::Hidden;
constexpr auto Shown = Seen::Shown;
constexpr auto JustClosed = Seen::JustClosed;
using E = ViewEvent;
using M = ViewMove;
using N = PageNote;

// The mode decides much of the outcome. Closing the window with a tray, or before one is decided,
// puts the game back in the popup; without a tray the same event quits. Likewise Attach moves the
// view when there is a tray and does nothing when there is none. Events that find the view
// elsewhere, such as a closed window that no longer holds the game, must change nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, Placement,
    testing::Values(
        // Showing the game.
        Row{"show before the tray is decided waits", Deciding, InPopup, X11, Hidden, E::Show, M::Defer, N::Nothing, false, false, InPopup},
        Row{"show opens the popup", Tray, InPopup, X11, Hidden, E::Show, M::ShowPopup, N::Nothing, true, false, InPopup},
        Row{"show raises the open popup", Tray, InPopup, Layer, Shown, E::Show, M::RaisePopup, N::Nothing, true, false, InPopup},
        Row{"show raises the window", Tray, InWindow, X11, Hidden, E::Show, M::RaiseWindow, N::Nothing, true, false, InWindow},
        Row{"show raises the window that is the app", NoTray, InWindow, Layer, Hidden, E::Show, M::RaiseWindow, N::Nothing, true, false, InWindow},
        Row{"a click opens the popup", Tray, InPopup, X11, Hidden, E::IconClicked, M::ShowPopup, N::Nothing, true, false, InPopup},
        Row{"a click closes the open popup", Tray, InPopup, Layer, Shown, E::IconClicked, M::HidePopup, N::Nothing, false, false, InPopup},
        Row{"a click that took the popup's focus leaves it closed", Tray, InPopup, X11, JustClosed, E::IconClicked, M::Stay, N::Nothing, false, false, InPopup},
        Row{"a click raises the window", Tray, InWindow, Layer, Hidden, E::IconClicked, M::RaiseWindow, N::Nothing, true, false, InWindow},
        // Hiding it.
        Row{"the page's close hides the popup", Tray, InPopup, X11, Shown, E::Hide, M::HidePopup, N::Nothing, false, false, InPopup},
        Row{"the page's close puts the window's game back in the popup", Tray, InWindow, Layer, Hidden, E::Hide, M::ToPopup, N::InPopup, false, false, InPopup},
        Row{"the page's close in the window that is the app quits", NoTray, InWindow, X11, Hidden, E::Hide, M::Quit, N::Nothing, false, false, InWindow},
        Row{"focus lost: the popup hid itself", Tray, InPopup, X11, Hidden, E::FocusLost, M::Stay, N::Nothing, false, false, InPopup},
        Row{"focus lost while in the window", Tray, InWindow, Layer, Shown, E::FocusLost, M::Stay, N::Nothing, false, false, InWindow},
        // Detaching.
        Row{"detach on X11 closes the popup first", Tray, InPopup, X11, Shown, E::Detach, M::ToWindow, N::InWindow, true, false, InWindow},
        Row{"detach from a layer-shell popup hands the keyboard over", Tray, InPopup, Layer, Shown, E::Detach, M::ToWindow, N::InWindow, true, true, InWindow},
        Row{"detach with the layer-shell popup hidden", Tray, InPopup, Layer, Hidden, E::Detach, M::ToWindow, N::InWindow, true, false, InWindow},
        Row{"detach again raises the window and tells the page", Tray, InWindow, X11, Hidden, E::Detach, M::RaiseWindow, N::InWindow, true, false, InWindow},
        Row{"detach in the window that is the app", NoTray, InWindow, X11, Hidden, E::Detach, M::RaiseWindow, N::InWindowAsTheApp, true, false, InWindow},
        // Attaching.
        Row{"attach on X11 shows the popup", Tray, InWindow, X11, Hidden, E::Attach, M::ToShownPopup, N::InPopup, true, false, InPopup},
        Row{"attach on layer shell drops the window before the popup shows", Tray, InWindow, Layer, Hidden, E::Attach, M::ToShownPopup, N::InPopup, true, false, InPopup},
        Row{"attach without a tray: the game stays", NoTray, InWindow, Layer, Hidden, E::Attach, M::Stay, N::Nothing, false, false, InWindow},
        Row{"attach while in the popup", Tray, InPopup, X11, Shown, E::Attach, M::Stay, N::Nothing, false, false, InPopup},
        // The window manager closes the window.
        Row{"window closed on X11 puts the game back in the popup", Tray, InWindow, X11, Hidden, E::WindowClosed, M::ToPopup, N::InPopup, false, false, InPopup},
        Row{"window closed on layer shell puts the game back in the popup", Tray, InWindow, Layer, Hidden, E::WindowClosed, M::ToPopup, N::InPopup, false, false, InPopup},
        Row{"window closed before the tray is decided", Deciding, InWindow, Layer, Hidden, E::WindowClosed, M::ToPopup, N::InPopup, false, false, InPopup},
        Row{"window closed on X11 without a tray quits", NoTray, InWindow, X11, Hidden, E::WindowClosed, M::Quit, N::Nothing, false, false, InWindow},
        Row{"window closed on layer shell without a tray quits", NoTray, InWindow, Layer, Hidden, E::WindowClosed, M::Quit, N::Nothing, false, false, InWindow},
        Row{"a window closed that no longer holds the game", Tray, InPopup, X11, Hidden, E::WindowClosed, M::Stay, N::Nothing, false, false, InPopup},
        // The tray comes and goes.
        Row{"no tray at start: the game gets its window", Deciding, InPopup, X11, Hidden, E::TrayGone, M::ToWindow, N::InWindowAsTheApp, true, false, InWindow},
        Row{"the tray gone with the layer-shell popup open", Tray, InPopup, Layer, Shown, E::TrayGone, M::ToWindow, N::InWindowAsTheApp, true, true, InWindow},
        Row{"the tray gone while detached: no more attach", Tray, InWindow, X11, Hidden, E::TrayGone, M::Stay, N::InWindowAsTheApp, false, false, InWindow},
        Row{"a tray came to the window that was the app: attach again", NoTray, InWindow, Layer, Hidden, E::TrayCame, M::Stay, N::InWindow, false, false, InWindow},
        Row{"a tray at start", Deciding, InPopup, X11, Hidden, E::TrayCame, M::Stay, N::Nothing, false, false, InPopup},
        // The page loaded anew.
        Row{"reload after a crash in the window", Tray, InWindow, X11, Hidden, E::CrashReload, M::Stay, N::InWindow, false, false, InWindow},
        Row{"reload after a crash in the window that is the app", NoTray, InWindow, Layer, Hidden, E::CrashReload, M::Stay, N::InWindowAsTheApp, false, false, InWindow},
        Row{"reload after a crash in the popup", Tray, InPopup, Layer, Shown, E::CrashReload, M::Stay, N::Nothing, false, false, InPopup},
        Row{"a load in the window that is the app", NoTray, InWindow, X11, Hidden, E::PageLoaded, M::Stay, N::InWindowAsTheApp, false, false, InWindow},
        Row{"a load in the detached window", Tray, InWindow, X11, Hidden, E::PageLoaded, M::Stay, N::Nothing, false, false, InWindow}),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores in the name of a case, so "the
      // page's close hides the popup" becomes the_page_s_close_hides_the_popup. The descriptions
      // have to stay distinct after this replacement as well, since duplicate names are refused.
      std::string text = info.param.what;
      for (char& ch : text) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // may hold.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return text;
    });

// The machine keeps the mode it learns: a tray gone makes the window the app,
// one that comes back lets the game return to the popup.
TEST(PlacementSequence, FollowsTheTrayThroughAPanelRestart) {
  // Starts from the default state. The first two steps show that a tray arriving moves nothing and
  // that the view then leaves the popup for the window.
  ViewPlacementMachine machine;
  const PopupFacts x11;
  EXPECT_EQ(machine.handle(ViewEvent::TrayCame, x11).move, ViewMove::Stay);
  EXPECT_EQ(machine.handle(ViewEvent::Detach, x11).move, ViewMove::ToWindow);
  EXPECT_EQ(machine.handle(ViewEvent::TrayGone, x11).note, PageNote::InWindowAsTheApp);
  // The same event would move the view to the popup if a tray were there; Stay shows that the
  // machine remembered TrayGone.
  EXPECT_EQ(machine.handle(ViewEvent::Attach, x11).move, ViewMove::Stay);
  // The view stays in its window, but the page has to hear that attaching is possible again.
  EXPECT_EQ(machine.handle(ViewEvent::TrayCame, x11).note, PageNote::InWindow);
  // With the tray back, closing the window returns the game to the popup. Had the machine kept the
  // mode without a tray, this would be Quit.
  EXPECT_EQ(machine.handle(ViewEvent::WindowClosed, x11).move, ViewMove::ToPopup);
  EXPECT_EQ(machine.place(), ViewPlace::Popup);
  // The view returned to the popup without showing it, so a click on the icon has to open it.
  EXPECT_EQ(machine.handle(ViewEvent::IconClicked, x11).move, ViewMove::ShowPopup);
}

}  // namespace
}  // namespace tembrix
