#include "update/feed_fetcher.h"

#include <algorithm>

#include "common/web_address.h"

namespace tembrix {
namespace {

constexpr gsize kReadChunk = 64 * 1024;

// libsoup asks this only when the system's certificate authorities refuse the
// server's certificate: it is then accepted when it is valid, for this host,
// under the extra authorities.
gboolean acceptUnderExtraTrust(SoupMessage* message, GTlsCertificate* certificate, GTlsCertificateFlags,
                               gpointer data) {
  auto* extraTrust = static_cast<GTlsDatabase*>(data);
  GUri* uri = soup_message_get_uri(message);
  const char* host = g_uri_get_host(uri);
  if (!host) return FALSE;
  const int port = g_uri_get_port(uri);
  auto identity = adopt(g_network_address_new(host, port > 0 ? port : 443));
  GError* rawError = nullptr;
  const GTlsCertificateFlags problems =
      g_tls_database_verify_chain(extraTrust, certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER,
                                  identity.get(), nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, &rawError);
  GErrorPtr error(rawError);
  return !error && problems == 0;
}

GObjectPtr<GTlsDatabase> loadExtraTrust(const std::optional<std::string>& caFile) {
  if (!caFile) return {};
  GError* rawError = nullptr;
  auto database = adopt(g_tls_file_database_new(caFile->c_str(), &rawError));
  GErrorPtr error(rawError);
  if (!database) {
    g_message("update check: not trusting %s: %s", caFile->c_str(), error ? error->message : "unreadable");
  }
  return database;
}

}  // namespace

// One fetch, the user data of its asynchronous calls. It outlives its
// fetcher until its cancelled calls come back, so its calls take its own
// Cancellable (a request whose body is abandoned is cancelled alone) and
// their replies look at `owner`, which the fetcher clears when it goes.
struct FeedFetcher::Request {
  Request(FeedFetcher* owner, Done done, GObjectPtr<SoupSession> session, GObjectPtr<SoupMessage> message)
      : owner(owner), done(std::move(done)), session(std::move(session)), message(std::move(message)) {}

  FeedFetcher* owner;  // none once the fetcher is gone
  Done done;
  GObjectPtr<SoupSession> session;
  GObjectPtr<SoupMessage> message;
  Cancellable calls;
  GObjectPtr<GInputStream> body;
  unsigned status = 0;
  std::string bytes;
  std::optional<FeedAnswer> answer;
  SourceId delivery;
};

FeedFetcher::FeedFetcher(std::string feedAddress, std::optional<std::string> caFile)
    : feedAddress_(std::move(feedAddress)), session_(adopt(soup_session_new())), extraTrust_(loadExtraTrust(caFile)) {
  // No cache feature is added, so every answer comes from the server. The
  // time-out bounds each wait for the server: connecting, the TLS handshake,
  // the headers and every read of the body.
  soup_session_set_timeout(session_.get(), kTimeoutSeconds);
}

FeedFetcher::~FeedFetcher() {
  for (Request* request : active_) {
    request->owner = nullptr;
    g_cancellable_cancel(request->calls.get());
    // A finished request only waits for its delivery; the others are freed
    // by their cancelled callbacks.
    if (request->delivery) delete request;
  }
}

bool FeedFetcher::fetch(Done done) {
  if (!isWebAddress(feedAddress_)) return false;
  auto message = adopt(soup_message_new("GET", feedAddress_.c_str()));
  if (!message) return false;

  auto* request = new Request(this, std::move(done), retain(session_.get()), std::move(message));
  if (extraTrust_) {
    // Carries no `this`; the handler and its reference go with the message.
    g_signal_connect_data(request->message.get(), "accept-certificate", G_CALLBACK(acceptUnderExtraTrust),
                          g_object_ref(extraTrust_.get()),
                          [](gpointer data, GClosure*) { g_object_unref(data); }, GConnectFlags{});
  }
  active_.insert(request);
  soup_session_send_async(request->session.get(), request->message.get(), G_PRIORITY_DEFAULT,
                          request->calls.get(), &FeedFetcher::onSent, request);
  return true;
}

void FeedFetcher::onSent(GObject* source, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<Request*>(data);
  GError* rawError = nullptr;
  auto body = adopt(soup_session_send_finish(SOUP_SESSION(source), result, &rawError));
  GErrorPtr error(rawError);
  if (!request->owner) {
    delete request;
    return;
  }
  if (!body) {
    finish(request, std::nullopt);
    return;
  }
  request->body = std::move(body);
  request->status = soup_message_get_status(request->message.get());
  readMore(request);
}

void FeedFetcher::readMore(Request* request) {
  // Asking for one byte past the limit is enough to know the body is too big.
  const gsize wanted = std::min(kReadChunk, kMaxFeedBytes + 1 - request->bytes.size());
  g_input_stream_read_bytes_async(request->body.get(), wanted, G_PRIORITY_DEFAULT, request->calls.get(),
                                  &FeedFetcher::onRead, request);
}

void FeedFetcher::onRead(GObject* source, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<Request*>(data);
  GError* rawError = nullptr;
  GBytesPtr chunk(g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &rawError));
  GErrorPtr error(rawError);
  if (!request->owner) {
    delete request;
    return;
  }
  if (!chunk) {
    finish(request, std::nullopt);
    return;
  }
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(chunk.get(), &size));
  if (size == 0) {
    finish(request, FeedAnswer{request->status, std::move(request->bytes)});
    return;
  }
  request->bytes.append(bytes, size);
  if (request->bytes.size() > kMaxFeedBytes) {
    finish(request, std::nullopt);
    return;
  }
  readMore(request);
}

void FeedFetcher::finish(Request* request, std::optional<FeedAnswer> answer) {
  if (request->body) {
    if (!answer) {
      // Give up on the rest of the body: the cancelled close drops the
      // connection instead of reading the body to its end.
      g_cancellable_cancel(request->calls.get());
      g_input_stream_close_async(request->body.get(), G_PRIORITY_DEFAULT, request->calls.get(), nullptr,
                                 nullptr);  // no reply wanted
    }
    request->body.reset();
  }
  request->answer = std::move(answer);
  // Delivered from a main-loop callback of its own, outside libsoup's code:
  // the receiver may well run a modal dialog.
  request->delivery.reset(addIdle([request] {
    deliver(request);
    return G_SOURCE_REMOVE;
  }));
}

void FeedFetcher::deliver(Request* request) {
  request->delivery.forget();
  request->owner->active_.erase(request);
  Done done = std::move(request->done);
  std::optional<FeedAnswer> answer = std::move(request->answer);
  delete request;
  if (done) done(std::move(answer));
}

}  // namespace tembrix
