// The game page as the shell sees it: a widget that shows the page, what the
// page asks of the shell, and scripts the shell runs in it. Nothing here
// names WebKit, so the shell can put up its icon before WebKit is loaded.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/best_record.h"
#include "game/guest_notice.h"

namespace tembrix {

// What the game page needs of the program: the record the page keeps in the
// app's settings, and the light or dark look the page picks. The settings
// store and the appearance stay the program's; the page reaches them only
// through this.
class GamePageHost {
 public:
  virtual ~GamePageHost() = default;
  // The record the page stored last, if it stored any.
  virtual std::optional<std::string> record() const = 0;
  virtual void storeRecord(const std::string& record) = 0;
  virtual void applyAppearance(Appearance appearance) = 0;
};

class GamePage {
 public:
  virtual ~GamePage() = default;

  // Builds the web view and starts loading the page, once.
  virtual void loadViewIfNeeded() = 0;
  // The widget that shows the page; null until the view is loaded. The page
  // keeps it alive while it moves between containers.
  virtual GtkWidget* widget() const = 0;
  // Gives the page the keyboard focus when it sits in a window.
  virtual void focus() = 0;

  // Draws the page at this zoom level (1: as the engine draws it), now and
  // once the view is built.
  virtual void setZoom(double level) = 0;

  // Runs a script in the page; the result and errors are ignored.
  virtual void evaluate(const std::string& script) = 0;
  // The same, calling `done` once the page has run the script or failed to.
  virtual void evaluate(const std::string& script, std::function<void()> done) = 0;

  // Forgets the page's record: every later load of the page gets an empty
  // one, the page's own storage is cleared (whether or not a page is loaded
  // now), and then the page is loaded again.
  virtual void resetRecord() = 0;

  // Whether the page has finished loading (false again while it reloads).
  virtual bool pageLoaded() const = 0;
  // Whether the page kept failing and a note shows in its place.
  virtual bool showsCrashNotice() const = 0;

  // Set by the shell; each does nothing while empty.
  std::function<void()> onClose;
  std::function<void()> onDetach;
  std::function<void()> onAttach;
  // The page asks for its player to be told of a LAN guest ("notify").
  std::function<void(const GuestNotice&)> onGuestArrived;
  // Run each time a load finishes.
  std::function<void()> onPageLoaded;
  // Run once the page, loaded again after its web process died, has loaded.
  std::function<void()> onReloadedAfterCrash;
};

// Where the shell gets its one game page from.
class GamePageSource {
 public:
  virtual ~GamePageSource() = default;
  // Runs `ready` from the main loop once `make` would not wait, or at once
  // when it never waits.
  virtual void whenReady(std::function<void()> ready) = 0;
  // Builds the page, first waiting for whatever it needs.
  virtual std::shared_ptr<GamePage> make(GamePageHost& host) = 0;
};

// A source that builds pages at once with the given function.
class ImmediateGamePages final : public GamePageSource {
 public:
  using Maker = std::function<std::shared_ptr<GamePage>(GamePageHost&)>;
  explicit ImmediateGamePages(Maker maker) : maker_(std::move(maker)) {}
  void whenReady(std::function<void()> ready) override { ready(); }
  std::shared_ptr<GamePage> make(GamePageHost& host) override { return maker_(host); }

 private:
  Maker maker_;
};

}  // namespace tembrix
