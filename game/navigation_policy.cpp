#include "game/navigation_policy.h"

#include <glib.h>

#include <optional>
#include <string>

#include "common/glib_ptr.h"
#include "game/bridge.h"

namespace tembrix {
namespace {

// The local file a file URL names (a query or fragment changes nothing of
// what is loaded); nothing for any other kind of address, or one with a host.
std::optional<std::string> localFileOf(std::string_view uri) {
  const std::string file(uri.substr(0, uri.find_first_of("?#")));
  gchar* rawHost = nullptr;
  GCharPtr path(g_filename_from_uri(file.c_str(), &rawHost, nullptr));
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
