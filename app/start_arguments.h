// What a start of the program asks for, read from its command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tembrix {

// The option the login item's desktop entry passes.
inline constexpr std::string_view kAutostartOption = "--autostart";

struct StartArguments {
  bool atLogin = false;            // started by the session at login
  std::vector<std::string> urls;   // everything else: addresses handed to the app
};

// The arguments after the program's name. Options are not addresses: any
// other "--word" is ignored, and after "--" everything counts as an address.
StartArguments parseStartArguments(const std::vector<std::string>& arguments);

// The user time that a startup-notification id carries after "_TIME", or 0.
std::uint32_t startupIdTime(std::string_view startupId);

}  // namespace tembrix
