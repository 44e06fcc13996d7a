#include "app/view_placement.h"

namespace tembrix {

ViewDecision ViewPlacementMachine::handle(ViewEvent event, const PopupFacts& popup) {
  if (event == ViewEvent::TrayCame) mode_ = ShellMode::Tray;
  if (event == ViewEvent::TrayGone) mode_ = ShellMode::Windowed;
  if (event == ViewEvent::Show && (mode_ == ShellMode::Deciding || mode_ == ShellMode::Quit)) {
    // Nothing is shown before the shell knows whether a tray holds the popup.
    return {mode_ == ShellMode::Deciding ? ViewMove::Defer : ViewMove::Stay};
  }
  return place_ == ViewPlace::Popup ? inPopup(event, popup) : inWindow(event, popup);
}

ViewDecision ViewPlacementMachine::inPopup(ViewEvent event, const PopupFacts& popup) {
  switch (event) {
    case ViewEvent::Show:
      return {popup.shown ? ViewMove::RaisePopup : ViewMove::ShowPopup, PageNote::Nothing, true};
    case ViewEvent::IconClicked:
      if (popup.shown) return {ViewMove::HidePopup};
      // The click took the focus from the open popup, which hid itself: this
      // click closed it.
      if (popup.justClosedByFocusLoss) return {};
      return {ViewMove::ShowPopup, PageNote::Nothing, true};
    case ViewEvent::Hide:
      return {ViewMove::HidePopup};
    case ViewEvent::Detach:
    case ViewEvent::TrayGone:
      place_ = ViewPlace::Window;
      return {ViewMove::ToWindow, windowNote(), true, popup.layerShell && popup.shown};
    case ViewEvent::Attach:
    case ViewEvent::WindowClosed:  // a window that is no longer the view's
    case ViewEvent::FocusLost:     // the popup has hidden itself
    case ViewEvent::TrayCame:
    case ViewEvent::CrashReload:
    case ViewEvent::PageLoaded:
      return {};
  }
  return {};
}

ViewDecision ViewPlacementMachine::inWindow(ViewEvent event, const PopupFacts&) {
  switch (event) {
    case ViewEvent::Show:
    case ViewEvent::IconClicked:
      return {ViewMove::RaiseWindow, PageNote::Nothing, true};
    case ViewEvent::Detach:
      return {ViewMove::RaiseWindow, windowNote(), true};
    case ViewEvent::Hide:
    case ViewEvent::WindowClosed:
      if (windowIsTheApp()) return {ViewMove::Quit};
      place_ = ViewPlace::Popup;
      return {ViewMove::ToPopup, PageNote::InPopup};
    case ViewEvent::Attach:
      // Without a tray there is no popup to go back to: the game stays.
      if (windowIsTheApp()) return {};
      place_ = ViewPlace::Popup;
      // The window goes before the popup shows, on layer shell too: sway 1.10
      // gives a layer surface that maps the keyboard and at once hands it
      // back to the window that had it last, if that window is still there.
      return {ViewMove::ToShownPopup, PageNote::InPopup, true};
    case ViewEvent::TrayCame:  // its attach can take it back to the popup now
    case ViewEvent::TrayGone:  // ... and can no longer
    case ViewEvent::CrashReload:
      return {ViewMove::Stay, windowNote()};
    case ViewEvent::PageLoaded:
      // A page reloaded in the window that is the app would offer to attach.
      return {ViewMove::Stay, windowIsTheApp() ? windowNote() : PageNote::Nothing};
    case ViewEvent::FocusLost:
      return {};
  }
  return {};
}

}  // namespace tembrix
