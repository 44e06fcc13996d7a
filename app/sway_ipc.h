// A request over sway's IPC socket (SWAYSOCK).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tembrix {

// sway's IPC message type for the list of workspaces.
inline constexpr std::uint32_t kSwayGetWorkspaces = 1;

// One request of `type` with an empty payload: the reply's payload, or none
// when the socket cannot be reached in a second or the reply is not one (a
// wrong magic, a type other than the request's, a cut-off payload).
std::optional<std::string> swayRequest(const std::string& socketPath, std::uint32_t type);

}  // namespace tembrix
