/*
 * Checks with a table of addresses that isWebAddress wants http or https in either case, a host,
 * and no spaces, line breaks or zero bytes.
 */
#include "common/web_address.h"

#include <gtest/gtest.h>

#include <string>

namespace tembrix {
namespace {

using namespace std::string_literals;

TEST(WebAddress, AcceptsOnlyHttpAndHttpsWithAHost) {
  const struct {
    std::string address;
    bool web;
  } cases[] = {
      {"https://tembrix.app/indir", true},
      {"http://127.0.0.1:8080/dl?v=2#top", true},
      {"HTTPS://Tembrix.App/indir", true},
      {"ftp://tembrix.app/tembrix.tar.gz", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"tembrix://signin", false},
      {"https:///no-host", false},
      {"/indir", false},
      {"tembrix.app/indir", false},
      {"https://tembrix.app/a b", false},
      {"https://tembrix.app/\nindir", false},
      {"", false},
      {"https://tembrix.app/\0.evil"s, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isWebAddress(c.address), c.web) << c.address;
}

}  // namespace
}  // namespace tembrix
