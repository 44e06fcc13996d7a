// How a window is brought to the front on each kind of display: what becomes
// of the launcher's token, and which user time goes with the request.
#pragma once

#include <cstdint>
#include <string_view>

namespace tembrix {

enum class DisplayKind { X11, Wayland, Other };

enum class TokenUse {
  Ignored,
  StartupId,        // X11: the window's startup id (_NET_STARTUP_ID), which also ends that startup sequence
  ActivationToken,  // Wayland: handed to the compositor with the focus request (xdg-activation)
};

struct PresentationPlan {
  TokenUse token = TokenUse::Ignored;
  // The user time of the request; 0: none known, the X server's current time
  // is asked for then (Wayland has no such time).
  std::uint32_t time = 0;
  bool operator==(const PresentationPlan&) const = default;
};

// `time` 0: none from an event. `token` empty: none. An X11 startup id may
// carry the launch time, which stands in for a missing event time.
PresentationPlan planPresentation(DisplayKind display, std::uint32_t time, std::string_view token);

}  // namespace tembrix
