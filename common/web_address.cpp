#include "common/web_address.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <string>

#include "common/glib_ptr.h"

namespace tembrix {

bool isWebAddress(std::string_view address) {
  // GLib's parser lets spaces and control characters through; a URL has
  // none (and an embedded NUL would cut the text short for GLib).
  const bool blankOrControl = std::any_of(address.begin(), address.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
  if (blankOrControl) return false;
  const std::string text(address);
  const std::unique_ptr<GUri, FreeWith<g_uri_unref>> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!uri) return false;
  const char* scheme = g_uri_get_scheme(uri.get());
  const char* host = g_uri_get_host(uri.get());
  const bool web = g_ascii_strcasecmp(scheme, "https") == 0 || g_ascii_strcasecmp(scheme, "http") == 0;
  return web && host && *host;
}

}  // namespace tembrix
