// The plain C++ form of the guard in common/glib_callbacks.h, for callbacks
// that are not GLib's: std::function handlers given to our own classes, jobs
// posted to the main loop. Such a callback cannot be taken back, so it
// carries a watch of its owner's token and does nothing once the owner is
// gone:
//
//   class Owner {
//     ...
//     LifetimeToken alive_;  // last member: ends before the others go
//   };
//   thing_->onDone = [this, alive = alive_.watch()] {
//     if (!alive) return;
//     ...
//   };
//
// A callback that may destroy its owner takes a watch first and looks at it
// before touching the owner again. An owner whose destructor does work that
// could reach its callbacks calls end() first.
#pragma once

#include <memory>

namespace tembrix {

class LifetimeToken {
 public:
  // A weak view of the token: true while its owner lives.
  class Watch {
   public:
    Watch() = default;
    explicit operator bool() const { return !token_.expired(); }

   private:
    friend class LifetimeToken;
    explicit Watch(std::weak_ptr<const char> token) : token_(std::move(token)) {}
    std::weak_ptr<const char> token_;
  };

  LifetimeToken() = default;
  LifetimeToken(const LifetimeToken&) = delete;
  LifetimeToken& operator=(const LifetimeToken&) = delete;

  Watch watch() const { return Watch(token_); }
  // The owner is going: every watch is false from now on.
  void end() { token_.reset(); }

 private:
  std::shared_ptr<const char> token_ = std::make_shared<const char>();
};

}  // namespace tembrix
