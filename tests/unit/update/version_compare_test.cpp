#include "update/version_compare.h"

#include <gtest/gtest.h>

#include <compare>
#include <string>

namespace tembrix {
namespace {

struct Case {
  std::string a;
  std::string b;
  std::strong_ordering expected;
};

std::string name(std::strong_ordering order) {
  if (order == std::strong_ordering::less) return "<";
  if (order == std::strong_ordering::greater) return ">";
  return "=";
}

TEST(CompareVersions, OrdersByDigitRunsAndCharacters) {
  const Case cases[] = {
      {"1.10", "1.9", std::strong_ordering::greater},   // digit runs by value, not by text
      {"1.2", "1.2", std::strong_ordering::equal},
      {"1.2.0", "1.2", std::strong_ordering::greater},  // the longer text wins when the shorter is its beginning
      {"1.3.2", "1.4.0", std::strong_ordering::less},
      {"2.0", "10.0", std::strong_ordering::less},
      {"1.4.0", "1.3.9", std::strong_ordering::greater},
      {"1.2b", "1.2a", std::strong_ordering::greater},  // letters one by one
      {"1.2a", "1.2", std::strong_ordering::greater},
      {"1.2-beta", "1.2.1", std::strong_ordering::less},  // '-' before '.'
      {"a", "1", std::strong_ordering::greater},          // a letter after a digit
      {"V1.0", "1.0", std::strong_ordering::greater},
      {"1.9a", "1.10", std::strong_ordering::less},
      {"1.02", "1.2", std::strong_ordering::equal},  // leading zeros do not count
      {"1.0", "1.00", std::strong_ordering::equal},
      {"123456789012345678901234567891", "123456789012345678901234567890", std::strong_ordering::greater},
      {"1.ü", "1.z", std::strong_ordering::greater},  // code point order for UTF-8
      {"", "", std::strong_ordering::equal},
      {"", "0", std::strong_ordering::less},
      {"1", "", std::strong_ordering::greater},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(name(compareVersions(c.a, c.b)), name(c.expected)) << c.a << " vs " << c.b;
    // The same pair the other way round gives the opposite answer.
    EXPECT_EQ(name(compareVersions(c.b, c.a)), name(0 <=> c.expected)) << c.b << " vs " << c.a;
    EXPECT_EQ(isNewerVersion(c.a, c.b), c.expected == std::strong_ordering::greater) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace tembrix
