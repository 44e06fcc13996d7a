// The interface language, chosen once at start, and the text picker every
// bilingual text goes through.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tembrix {

// True when the texts are shown in Turkish. Set once by the entry point,
// before anything else runs, and never changed afterwards. The game view
// module has a copy of its own, set from what the program hands it.
extern bool shellTurkish;

// Turkish when the first preferred language begins with "tr" (any letter
// case); only the first entry counts, an empty list means English.
bool prefersTurkish(const std::vector<std::string>& preferredLanguages);

// The user's preferred languages, most preferred first (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG, as GLib reads them).
std::vector<std::string> preferredLanguages();

}  // namespace tembrix

// Returns the Turkish text when shellTurkish is set, else the English one.
std::string L(std::string_view tr, std::string_view en);
