/*
 * L() consults only the flag; the other two functions gather the language list and judge it.
 */
#include "common/language.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace tembrix {

bool shellTurkish = false;

bool prefersTurkish(const std::vector<std::string>& preferredLanguages) {
  if (preferredLanguages.empty()) return false;
  std::string first = preferredLanguages.front();
  // Taken as unsigned char because std::tolower is undefined for negative values.
  std::transform(first.begin(), first.end(), first.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // A prefix test: "tr_TR.UTF-8" and "TR" both pass.
  return first.starts_with("tr");
}

std::vector<std::string> preferredLanguages() {
  std::vector<std::string> names;
  for (const gchar* const* name = g_get_language_names(); name && *name; ++name) {
    // Copied, since GLib owns the array.
    names.emplace_back(*name);
  }
  return names;
}

}  // namespace tembrix

std::string L(std::string_view tr, std::string_view en) {
  return std::string(tembrix::shellTurkish ? tr : en);
}
