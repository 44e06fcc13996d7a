// Fetches the update feed with libsoup on the GLib main loop.
#pragma once

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "common/glib_callbacks.h"
#include "update/feed.h"

namespace tembrix {

class FeedFetcher {
 public:
  // Gets the server's answer, or nullopt when there is none: no connection,
  // a certificate nobody trusts, no progress for the time-out, a body over
  // kMaxFeedBytes. Runs on the main loop, never inside fetch() itself.
  using Done = std::function<void(std::optional<FeedAnswer>)>;

  static constexpr guint kTimeoutSeconds = 10;

  // caFile: PEM certificate authorities trusted besides the system's ones.
  FeedFetcher(std::string feedAddress, std::optional<std::string> caFile);
  // Cancels what is still under way; no Done runs after this.
  ~FeedFetcher();
  FeedFetcher(const FeedFetcher&) = delete;
  FeedFetcher& operator=(const FeedFetcher&) = delete;

  // Starts one plain GET of the feed and returns at once. Fetches are
  // independent: several may be under way together. Returns false, and
  // nothing at all happens, when the feed address is not an http(s) address.
  bool fetch(Done done);

 private:
  struct Request;
  static void onSent(GObject* source, GAsyncResult* result, gpointer data);
  static void onRead(GObject* source, GAsyncResult* result, gpointer data);
  static void readMore(Request* request);
  static void finish(Request* request, std::optional<FeedAnswer> answer);
  static void deliver(Request* request);

  std::string feedAddress_;
  GObjectPtr<SoupSession> session_;
  GObjectPtr<GTlsDatabase> extraTrust_;
  std::set<Request*> active_;
};

}  // namespace tembrix
