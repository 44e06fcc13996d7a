// Where the one game view sits (the popup at the tray icon or a window of its
// own) and what each event does to it: plain logic, the same on X11 and on a
// layer-shell popup, where only the order of the hand-over differs. The shell
// feeds it each event with what the popup shows at that moment and carries out
// the decision it returns.
#pragma once

#include "app/shell_mode.h"

namespace tembrix {

// The view's place. Whether the popup is on screen is the popup's own state
// (it hides itself when it loses the focus) and comes with each event.
enum class ViewPlace { Popup, Window };

enum class ViewEvent {
  Show,          // the game asked for: menu entry, a second start, a sign-in URL
  IconClicked,   // a click on the tray icon: shows or hides the popup
  Hide,          // the page's own close
  Detach,        // the page asks for a window of its own
  Attach,        // the page asks to go back to the popup
  WindowClosed,  // the window manager closes the detached window
  FocusLost,     // the popup hid itself after losing the focus
  TrayCame,      // a tray shows the icon (at start, or back after it was gone)
  TrayGone,      // no tray (at start, or gone past its grace): the window is the app
  CrashReload,   // the page was loaded anew after its web process ended
  PageLoaded,    // the page finished a load
};

// What the popup shows when the event comes.
struct PopupFacts {
  bool shown = false;
  // It hid itself a moment ago because the click on the icon took the focus.
  bool justClosedByFocusLoss = false;
  bool layerShell = false;
};

enum class ViewMove {
  Stay,          // the view stays where it is, as it is
  Defer,         // the shell is still deciding between tray and window: do it once decided
  ShowPopup,     // show the popup (at the icon when a click brought this)
  RaisePopup,    // the popup is on screen: bring it to the front
  HidePopup,     // hide the popup
  RaiseWindow,   // bring the window to the front
  ToWindow,      // move the view out of the popup into a new window
  ToPopup,       // move the view from the window back into the (hidden) popup
  ToShownPopup,  // ... and show the popup
  Quit,          // the window was the app: quit
};

// What the page is told of where it sits.
enum class PageNote {
  Nothing,
  InWindow,          // in the window, and its attach takes it back to the popup
  InWindowAsTheApp,  // in the window that is the app: nothing to attach to
  InPopup,           // back in the popup
};

struct ViewDecision {
  ViewMove move = ViewMove::Stay;
  PageNote note = PageNote::Nothing;
  bool focusPage = false;
  // On layer shell the popup that goes keeps the keyboard until the window
  // that comes has drawn its first frame, so that the compositor hands the
  // keyboard on; the page is focused anew once the window is active.
  bool handOverAfterFrame = false;

  bool operator==(const ViewDecision&) const = default;
};

class ViewPlacementMachine {
 public:
  explicit ViewPlacementMachine(ShellMode mode = ShellMode::Deciding, ViewPlace place = ViewPlace::Popup)
      : mode_(mode), place_(place) {}

  // Decides what the event does and moves the view's place accordingly.
  ViewDecision handle(ViewEvent event, const PopupFacts& popup);

  ViewPlace place() const { return place_; }
  ShellMode mode() const { return mode_; }

 private:
  bool windowIsTheApp() const { return mode_ == ShellMode::Windowed; }
  PageNote windowNote() const { return windowIsTheApp() ? PageNote::InWindowAsTheApp : PageNote::InWindow; }
  ViewDecision inPopup(ViewEvent event, const PopupFacts& popup);
  ViewDecision inWindow(ViewEvent event, const PopupFacts& popup);

  ShellMode mode_;
  ViewPlace place_;
};

}  // namespace tembrix
