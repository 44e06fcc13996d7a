/*
 * Turns Avahi's service events into one list of services. The attachment makes the service browser
 * when the daemon runs, onEvent() updates instances_ and order_, and reportResults() posts the
 * whole list to the results handler. instances_ decides when a service appears or goes and order_
 * gives its place in the list, so the two must change together.
 */
#include "lan/avahi_browser.h"

#include <avahi-client/lookup.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "common/glib_ptr.h"
#include "lan/avahi_attachment.h"

namespace tembrix::lan {

namespace {

using ServiceBrowserPtr = std::unique_ptr<AvahiServiceBrowser, FreeWith<avahi_service_browser_free>>;

class AvahiBrowser : public Browser {
 public:
  AvahiBrowser(std::shared_ptr<AvahiSession> session, std::string type)
      : attachment_(std::move(session)), type_(std::move(type)) {}
  ~AvahiBrowser() override {
    // The token ends first, so that results posted but not yet run no longer reach this object.
    alive_.end();
    stop();
  }

  void start(ResultsHandler results, StateHandler state) override {
    results_ = std::move(results);
    attachment_.attach(
        alive_.watch(), std::move(state),
        [this](AvahiClient* client) {
          browse(client);
          return true;
        },
        [this] {
          // Freed while the client still exists: freeing an Avahi client also frees its browsers,
          // which would leave this pointer dangling.
          browser_.reset();
          // A new browser finds the services again from scratch.
          instances_.clear();
          order_.clear();
        });
  }

  void cancel() override { stop(); }

 private:
  using Key = std::tuple<std::string, std::string, std::string>;

  void stop() {
    browser_.reset();
    attachment_.stop();
  }

  void browse(AvahiClient* client) {
    // Cleared for each browse, so that a new run that finds nothing still replaces the old list
    // with an empty one.
    reported_ = false;
    browser_.reset(avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type_.c_str(), nullptr,
                                             static_cast<AvahiLookupFlags>(0), &AvahiBrowser::onEvent, this));
    if (!browser_) attachment_.report(State::failed, clientErrorText(client));
  }

  static void onEvent(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
                      AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                      AvahiLookupResultFlags, void* data) {
    auto* self = static_cast<AvahiBrowser*>(data);
    switch (event) {
      case AVAHI_BROWSER_NEW: {
        Key key{name, type, domain};
        // Avahi announces a service separately for each interface and protocol. One seen over IPv4
        // and IPv6 on the same interface makes two entries here but one result, and it leaves the
        // list when both are removed.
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
          // A service that goes and comes back is therefore listed last.
          std::erase(self->order_, key);
          self->reportResults();
        }
        break;
      }
      case AVAHI_BROWSER_ALL_FOR_NOW:
        // A browser that found nothing says so too: a list shown from an
        // earlier browse would otherwise stay up.
        if (!self->reported_) self->reportResults();
        break;
      case AVAHI_BROWSER_FAILURE:
        self->attachment_.report(State::failed, clientErrorText(avahi_service_browser_get_client(browser)));
        break;
      default:
        break;
    }
  }

  void reportResults() {
    reported_ = true;
    std::vector<ServiceResult> results;
    results.reserve(order_.size());
    for (const auto& [name, type, domain] : order_) results.push_back({name, type, domain});
    // The job carries the list as it stands now, so later events do not alter a report already on
    // its way.
    post(alive_.watch(), [this, results = std::move(results)] {
      // The handler may destroy this browser and results_ with it, so a copy is called and no
      // member is touched afterwards.
      auto handler = results_;
      if (handler) handler(results);
    });
  }

  AvahiAttachment attachment_;
  std::string type_;
  ServiceBrowserPtr browser_;
  std::map<Key, std::set<std::pair<AvahiIfIndex, AvahiProtocol>>> instances_;
  std::vector<Key> order_;
  bool reported_ = false;
  ResultsHandler results_;
  LifetimeToken alive_;
};

}  // namespace

std::unique_ptr<Browser> makeAvahiBrowser(std::shared_ptr<AvahiSession> session, std::string type) {
  return std::make_unique<AvahiBrowser>(std::move(session), std::move(type));
}

}  // namespace tembrix::lan
