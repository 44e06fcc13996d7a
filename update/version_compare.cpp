/*
 * Compares two texts with a separate index for each, because equal numbers can differ in length,
 * as in "1.01" and "1.1". Digits are never converted to integers, so a long run cannot overflow.
 */
#include "update/version_compare.h"

namespace tembrix {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The run of digits that starts at `from`, without its leading zeros.
std::string_view digitRun(std::string_view text, std::size_t from, std::size_t& end) {
  end = from;
  while (end < text.size() && isDigit(text[end])) ++end;
  std::size_t first = from;
  while (first < end && text[first] == '0') ++first;
  // A run of zeros gives an empty view, so "0" equals "000" and sorts before any other number.
  return text.substr(first, end - first);
}

}  // namespace

std::strong_ordering compareVersions(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::size_t endA = 0;
      std::size_t endB = 0;
      const std::string_view runA = digitRun(a, i, endA);
      const std::string_view runB = digitRun(b, j, endB);
      // Without leading zeros, a longer run is a larger number.
      if (runA.size() != runB.size()) return runA.size() <=> runB.size();
      // At equal length, text order is numeric order: "12" comes before "19".
      if (const int order = runA.compare(runB); order != 0) return order <=> 0;
      i = endA;
      j = endB;
      continue;
    }
    const auto charA = static_cast<unsigned char>(a[i]);
    const auto charB = static_cast<unsigned char>(b[j]);
    if (charA != charB) return charA <=> charB;
    ++i;
    ++j;
  }
  // At least one remainder is zero here: "1.2" against "1.2.1" compares 0 with 2, so the first is
  // less.
  return (a.size() - i) <=> (b.size() - j);
}

bool isNewerVersion(std::string_view latest, std::string_view current) {
  return compareVersions(latest, current) == std::strong_ordering::greater;
}

}  // namespace tembrix
