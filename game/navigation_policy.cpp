#include "game/navigation_policy.h"

#include <glib.h>

#include <optional>
#include <string>

#include "common/glib_ptr.h"
#include "game/bridge.h"

namespace tembrix {
namespace {

// The local file a file URL names, without its fragment; nothing for any
// other kind of address, a host name, or a query.
std::optional<std::string> localFileOf(std::string_view uri) {
  const std::string withoutFragment(uri.substr(0, uri.find('#')));
  if (withoutFragment.find('?') != std::string::npos) return std::nullopt;
  gchar* rawHost = nullptr;
  GCharPtr path(g_filename_from_uri(withoutFragment.c_str(), &rawHost, nullptr));
  GCharPtr host(rawHost);
  if (!path || (host && *host.get())) return std::nullopt;
  return std::string(path.get());
}

}  // namespace

bool isGamePage(std::string_view uri, std::string_view gamePage) {
  const auto file = localFileOf(uri);
  return file && file == localFileOf(gamePage);
}

NavigationVerdict decideNavigation(const NavigationRequest& request) {
  if (!request.newWindow && isGamePage(request.target, request.gamePage)) {
    return NavigationVerdict::Allow;
  }
  // A form would lose what it posts on the way to the browser.
  const bool followed = request.userGesture && request.kind != NavigationKind::FormSubmitted &&
                        request.kind != NavigationKind::FormResubmitted;
  if (followed && isWebUrl(request.target)) return NavigationVerdict::OpenInBrowser;
  return NavigationVerdict::Refuse;
}

}  // namespace tembrix
