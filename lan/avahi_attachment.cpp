/*
 * Ties an owner's Avahi objects to the runs of the shared session. Session changes reach
 * onSession(), which makes the objects through attempt() or drops them, while attempted_ and
 * reportedDown_ keep both making and reporting from repeating. Reports go through post(), so the
 * owner's handler does not run inside an Avahi callback.
 */
#include "lan/avahi_attachment.h"

#include <utility>

namespace tembrix::lan {

AvahiAttachment::AvahiAttachment(std::shared_ptr<AvahiSession> session) : session_(std::move(session)) {}

AvahiAttachment::~AvahiAttachment() { stop(); }

void AvahiAttachment::follow(AvahiSession::Observer observer) {
  observer_ = session_->observe(std::move(observer));
  session_->ensure();
}

void AvahiAttachment::attach(LifetimeToken::Watch owner, StateHandler state, Make make, Drop drop) {
  owner_ = std::move(owner);
  state_ = std::move(state);
  make_ = std::move(make);
  drop_ = std::move(drop);
  follow([this](bool running, const std::string& text) { onSession(running, text); });
  // ensure() does nothing when the session was started earlier, so the present state is read here;
  // the flags prevent a repeat if onSession() already ran inside follow().
  if (session_->running()) {
    attempt();
  } else if (session_->down() && !reportedDown_) {
    reportedDown_ = true;
    report(State::failed, session_->downText());
  }
}

void AvahiAttachment::attempt() {
  if (attempted_ || !make_) return;  // not attached yet
  if (AvahiClient* client = session_->running()) attempted_ = make_(client);
}

void AvahiAttachment::stop() {
  if (observer_) {
    session_->unobserve(observer_);
    observer_ = 0;
  }
}

void AvahiAttachment::onSession(bool running, const std::string& text) {
  if (running) {
    reportedDown_ = false;
    attempt();
    return;
  }
  attempted_ = false;
  drop_();
  if (!text.empty() && !reportedDown_) {
    reportedDown_ = true;
    report(State::failed, text);
  }
}

void AvahiAttachment::report(State state, std::string text) {
  post(owner_, [this, state, text = std::move(text)] {
    // A copy, so that the handler survives even if it destroys this object.
    auto handler = state_;
    if (handler) handler(state, text);
  });
}

}  // namespace tembrix::lan
