// Addresses a page asks the view to go to: any bytes must be judged without
// crashing, and only the game page itself may ever be allowed in, only a web
// address handed to the browser.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/bridge.h"
#include "game/navigation_policy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the kind, the gesture and a new window; the rest is the address.
  const uint8_t flags = data[0];
  const std::string target(reinterpret_cast<const char*>(data + 1), size - 1);
  constexpr std::string_view game = "file:///usr/share/tembrix/resources/game.html";
  const auto verdict = tembrix::decideNavigation({target, game, static_cast<tembrix::NavigationKind>(flags % 6),
                                                  (flags & 0x10) != 0, (flags & 0x20) != 0});
  if (verdict == tembrix::NavigationVerdict::Allow && !tembrix::isGamePage(target, game)) std::abort();
  if (verdict == tembrix::NavigationVerdict::OpenInBrowser && !tembrix::isWebUrl(target)) std::abort();
  return 0;
}
