/*
 * Sorts command-line words into options and addresses, and separately reads the launch time out of
 * a startup id.
 */
#include "app/start_arguments.h"

#include <charconv>

namespace tembrix {

StartArguments parseStartArguments(const std::vector<std::string>& arguments) {
  StartArguments start;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument == kAutostartOption) {
      start.atLogin = true;
    } else if (!optionsEnded && argument.size() > 2 && argument.starts_with("--")) {
      continue;  // an option of a later or an earlier version
    } else {
      // A word with a single dash, or an empty one, lands here too.
      start.urls.push_back(argument);
    }
  }
  return start;
}

std::uint32_t startupIdTime(std::string_view startupId) {
  // The last marker counts, so "_TIME" inside an earlier part of the id is not read.
  const auto marker = startupId.rfind("_TIME");
  if (marker == std::string_view::npos) return 0;
  const std::string_view digits = startupId.substr(marker + 5);
  std::uint32_t time = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
  // "_TIME42x" gives 42; no digit, or a number beyond 32 bits, gives 0.
  if (error != std::errc() || end == digits.data()) return 0;
  return time;
}

}  // namespace tembrix
