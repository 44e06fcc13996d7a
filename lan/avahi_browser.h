// A LAN browser: an Avahi service browser, one result per (name, type, domain) in the order first seen.
// Internal to the real LAN platform (avahi_gio_platform.cpp).
#pragma once

#include <avahi-client/lookup.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "lan/avahi_session.h"
#include "lan/platform.h"

namespace tembrix::lan {

class AvahiBrowser : public Browser {
 public:
  AvahiBrowser(std::shared_ptr<AvahiSession> session, std::string type)
      : session_(std::move(session)), type_(std::move(type)) {}
  ~AvahiBrowser() override {
    token_.reset();
    stop();
  }

  void start(ResultsHandler results, StateHandler state) override {
    results_ = std::move(results);
    state_ = std::move(state);
    observer_ = session_->observe([this](bool running, const std::string& text) { onSession(running, text); });
    session_->ensure();
    if (AvahiClient* client = session_->running()) {
      if (!attempted_) browse(client);
    } else if (session_->down() && !reportedDown_) {
      reportedDown_ = true;
      report(State::failed, session_->downText());
    }
  }

  void cancel() override { stop(); }

 private:
  using Key = std::tuple<std::string, std::string, std::string>;

  void stop() {
    if (browser_) {
      avahi_service_browser_free(browser_);
      browser_ = nullptr;
    }
    if (observer_) {
      session_->unobserve(observer_);
      observer_ = 0;
    }
  }

  void onSession(bool running, const std::string& text) {
    if (running) {
      reportedDown_ = false;
      if (!attempted_) browse(session_->running());
      return;
    }
    attempted_ = false;
    if (browser_) {
      avahi_service_browser_free(browser_);
      browser_ = nullptr;
    }
    // A new browser finds the services again from scratch.
    instances_.clear();
    order_.clear();
    if (!text.empty() && !reportedDown_) {
      reportedDown_ = true;
      report(State::failed, text);
    }
  }

  void browse(AvahiClient* client) {
    attempted_ = true;
    browser_ = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type_.c_str(), nullptr,
                                         static_cast<AvahiLookupFlags>(0), &AvahiBrowser::onEvent, this);
    if (!browser_) report(State::failed, clientErrorText(client));
  }

  static void onEvent(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
                      AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                      AvahiLookupResultFlags, void* data) {
    auto* self = static_cast<AvahiBrowser*>(data);
    switch (event) {
      case AVAHI_BROWSER_NEW: {
        Key key{name, type, domain};
        auto& seen = self->instances_[key];
        const bool fresh = seen.empty();
        seen.emplace(interface, protocol);
        if (fresh) {
          self->order_.push_back(key);
          self->reportResults();
        }
        break;
      }
      case AVAHI_BROWSER_REMOVE: {
        Key key{name, type, domain};
        auto found = self->instances_.find(key);
        if (found == self->instances_.end()) break;
        found->second.erase({interface, protocol});
        if (found->second.empty()) {
          self->instances_.erase(found);
          std::erase(self->order_, key);
          self->reportResults();
        }
        break;
      }
      case AVAHI_BROWSER_FAILURE:
        self->report(State::failed, clientErrorText(avahi_service_browser_get_client(browser)));
        break;
      default:
        break;
    }
  }

  void reportResults() {
    std::vector<ServiceResult> results;
    results.reserve(order_.size());
    for (const auto& [name, type, domain] : order_) results.push_back({name, type, domain});
    post(token_, [this, results = std::move(results)] {
      auto handler = results_;
      if (handler) handler(results);
    });
  }

  void report(State state, std::string text) {
    post(token_, [this, state, text = std::move(text)] {
      auto handler = state_;
      if (handler) handler(state, text);
    });
  }

  std::shared_ptr<AvahiSession> session_;
  std::string type_;
  AvahiServiceBrowser* browser_ = nullptr;
  std::size_t observer_ = 0;
  bool attempted_ = false;
  bool reportedDown_ = false;
  std::map<Key, std::set<std::pair<AvahiIfIndex, AvahiProtocol>>> instances_;
  std::vector<Key> order_;
  ResultsHandler results_;
  StateHandler state_;
  std::shared_ptr<char> token_ = std::make_shared<char>();
};

}  // namespace tembrix::lan
