// Orders version texts the way people read them: runs of digits compare by
// their numeric value, so 1.10 comes after 1.9.
#pragma once

#include <compare>
#include <string_view>

namespace tembrix {

// Walks both texts from the start. Where both hold a run of decimal digits the
// runs compare by value (leading zeros do not count, and runs of any length
// work); any other characters compare one by one by byte value, which keeps
// the order of Unicode code points for UTF-8 text. When one text runs out
// while everything so far was equal, the shorter one comes first.
std::strong_ordering compareVersions(std::string_view a, std::string_view b);

// True only when latest orders strictly after current.
bool isNewerVersion(std::string_view latest, std::string_view current);

}  // namespace tembrix
