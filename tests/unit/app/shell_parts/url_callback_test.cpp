/*
 * Checks how a callback URL is picked from a list, how its scheme is read, and how it is handed to
 * the page. The chosen URL must come through byte for byte, so the script test decodes what was
 * embedded and compares it with the input.
 */
#include "app/url_callback.h"

#include <glib.h>
#include <gtest/gtest.h>

namespace tembrix {
namespace {

struct ChoiceCase {
  const char* label;
  std::vector<std::string> urls;
  std::optional<std::string> chosen;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.label; }

class ChooseCallbackUrl : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseCallbackUrl, TakesTheFirstUrlOfTheSchemeExactly) {
  EXPECT_EQ(chooseCallbackUrl(GetParam().urls), GetParam().chosen);
}

// The match is on the exact scheme up to the colon: tembrix:b counts without slashes, while
// tembrix2:, xtembrix: and Tembrix: do not. Unsuitable entries are passed over, so a later exact
// match still wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseCallbackUrl,
    testing::Values(
        ChoiceCase{"empty list", {}, std::nullopt},
        ChoiceCase{"web url first", {"https://example.com/", "tembrix://auth?code=1"},
                   "tembrix://auth?code=1"},
        ChoiceCase{"two of the scheme", {"tembrix://first", "tembrix://second"}, "tembrix://first"},
        ChoiceCase{"letter case differs", {"Tembrix://auth", "TEMBRIX:x"}, std::nullopt},
        ChoiceCase{"case differs, then exact", {"Tembrix://a", "tembrix:b"}, "tembrix:b"},
        ChoiceCase{"no scheme", {"/home/u/tembrix:x", "tembrix", ":tembrix", "tembrix//x"},
                   std::nullopt},
        ChoiceCase{"longer scheme", {"tembrix2://x", "tembrix+x://y", "xtembrix://z"}, std::nullopt},
        ChoiceCase{"scheme alone", {"tembrix:"}, "tembrix:"},
        ChoiceCase{"text kept whole",
                   {"tembrix://auth?q='it\\'s' \"quoted\" \\path#frag ü"},
                   "tembrix://auth?q='it\\'s' \"quoted\" \\path#frag ü"}));

TEST(SchemeOf, ReadsTheSchemeAsWritten) {
  EXPECT_EQ(schemeOf("tembrix://x"), "tembrix");
  EXPECT_EQ(schemeOf("Tembrix://x"), "Tembrix");
  EXPECT_EQ(schemeOf("a+b-c.d:x"), "a+b-c.d");
  // A scheme has to begin with a letter; after that digits, plus, minus and dot are allowed too,
  // but no space.
  EXPECT_EQ(schemeOf("1abc:x"), std::nullopt);
  EXPECT_EQ(schemeOf("tem brix:x"), std::nullopt);
  EXPECT_EQ(schemeOf("no colon"), std::nullopt);
}

// The page gets back exactly the URL's bytes, and the snippet holds nothing
// of the URL's own characters.
TEST(AuthCallbackScript, CarriesTheUrlAsBase64Only) {
  const std::string prefix = "window.__authCallback && window.__authCallback(atob('";
  const std::string suffix = "'))";
  // The second URL holds quotes, a backslash, a closing script tag, a non-ASCII letter and a
  // newline, which would break a script if they were pasted in as they are.
  for (const std::string url :
       {"tembrix://auth?code=abc&state=1", "tembrix://a?q=' \\ \" </script> ü\n", "tembrix:"}) {
    const std::string script = authCallbackScript(url);
    // Stops the test here on a mismatch, since the substr below subtracts both lengths.
    ASSERT_TRUE(script.starts_with(prefix) && script.ends_with(suffix)) << script;
    const std::string base64 = script.substr(prefix.size(), script.size() - prefix.size() - suffix.size());
    EXPECT_EQ(base64.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    gsize length = 0;
    guchar* decoded = g_base64_decode(base64.c_str(), &length);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), length), url);
    // g_base64_decode returns a new buffer that the caller has to free.
    g_free(decoded);
  }
  // The eight bytes of the URL make three groups of four characters, the last one padded with a
  // single equals sign.
  EXPECT_EQ(authCallbackScript("tembrix:"),
            "window.__authCallback && window.__authCallback(atob('dGVtYnJpeDo='))");
}

}  // namespace
}  // namespace tembrix
