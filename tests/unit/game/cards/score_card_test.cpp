/*
 * Follows a score card from the page's JSON message to a file name and a script for the page.
 * readScoreCard checks the fields and decodes the strict Base64 after the first comma,
 * cardFileName builds a name from the card's name and a broken-down time, and toastScript puts a
 * text into a call that the page can run. The texts depend on the shared flag shellTurkish, so a
 * test has to set it before asking for a text, and the fixture puts it back afterwards.
 */
#include "game/score_card.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#include "common/language.h"

namespace tembrix {
namespace {

using nlohmann::json;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

struct CardCase {
  const char* label;
  // In the table, nested braces become an object when each inner pair starts with a string. The
  // value {1, 2} does not, so it becomes an array and serves as data that is no string.
  json object;
  // nullopt means that the object must be refused.
  std::optional<ScoreCard> expected;
};

void PrintTo(const CardCase& c, std::ostream* out) { *out << c.label; }

class ReadScoreCard : public testing::TestWithParam<CardCase> {};

TEST_P(ReadScoreCard, ReadsOnlyWellFormedCards) {
  const auto& c = GetParam();
  const auto card = readScoreCard(c.object);
  // Either both sides hold a card or neither does, so after the return below both can be
  // dereferenced.
  ASSERT_EQ(card.has_value(), c.expected.has_value());
  if (!card) return;
  EXPECT_EQ(card->how, c.expected->how);
  EXPECT_EQ(card->png, c.expected->png);
  EXPECT_EQ(card->name, c.expected->name);
}

ScoreCard card(std::string how, std::string_view bytes, std::string name) {
  return ScoreCard{std::move(how), bytesOf(bytes), std::move(name)};
}

// "how" and "data" must be strings, while a "name" that is missing or no string becomes "oyun"; an
// empty one is kept. What stands before the first comma is not checked. After it come groups of
// four from the standard alphabet, with at most two padding signs at the very end: QUJD gives ABC,
// QUI= gives AB and QQ== gives A. A line break, a space or a second comma makes the card invalid
// instead of being skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadScoreCard,
    testing::Values(
        CardCase{"whole card", {{"how", "copy"}, {"data", "data:image/png;base64,QUJD"}, {"name", "yılan"}},
                 card("copy", "ABC", "yılan")},
        CardCase{"how passed unchanged", {{"how", "Copy"}, {"data", "data:,QUJD"}, {"name", "x"}},
                 card("Copy", "ABC", "x")},
        CardCase{"empty how", {{"how", ""}, {"data", ",QUJD"}, {"name", "x"}}, card("", "ABC", "x")},
        CardCase{"no name", {{"how", "save"}, {"data", "data:,QUJD"}}, card("save", "ABC", "oyun")},
        CardCase{"name not a string", {{"how", "save"}, {"data", "data:,QUJD"}, {"name", 7}},
                 card("save", "ABC", "oyun")},
        CardCase{"empty name stays empty", {{"how", "save"}, {"data", "data:,QUJD"}, {"name", ""}},
                 card("save", "ABC", "")},
        CardCase{"only the text after the first comma",
                 {{"how", "save"}, {"data", "anything at all;;,QUJD"}}, card("save", "ABC", "oyun")},
        CardCase{"one padding sign", {{"how", "save"}, {"data", "d,QUI="}}, card("save", "AB", "oyun")},
        CardCase{"two padding signs", {{"how", "save"}, {"data", "d,QQ=="}}, card("save", "A", "oyun")},
        CardCase{"nothing after the comma", {{"how", "save"}, {"data", "data:,"}}, card("save", "", "oyun")},
        CardCase{"no comma", {{"how", "save"}, {"data", "QUJD"}}, std::nullopt},
        CardCase{"second comma in the base64", {{"how", "save"}, {"data", "data:,QU,JD"}}, std::nullopt},
        CardCase{"wrapped over lines", {{"how", "save"}, {"data", "data:,QUJD\nQUJD"}}, std::nullopt},
        CardCase{"trailing line break", {{"how", "save"}, {"data", "data:,QUJD\n"}}, std::nullopt},
        CardCase{"space inside", {{"how", "save"}, {"data", "data:,QU JD"}}, std::nullopt},
        CardCase{"length not a multiple of four", {{"how", "save"}, {"data", "data:,QUJ"}}, std::nullopt},
        CardCase{"padding in the middle", {{"how", "save"}, {"data", "data:,QU=DQUJD"}}, std::nullopt},
        CardCase{"three padding signs", {{"how", "save"}, {"data", "data:,Q==="}}, std::nullopt},
        CardCase{"url-safe letters", {{"how", "save"}, {"data", "data:,-_-_"}}, std::nullopt},
        CardCase{"no how", {{"data", "data:,QUJD"}}, std::nullopt},
        CardCase{"how not a string", {{"how", true}, {"data", "data:,QUJD"}}, std::nullopt},
        CardCase{"no data", {{"how", "copy"}}, std::nullopt},
        CardCase{"data not a string", {{"how", "copy"}, {"data", {1, 2}}}, std::nullopt},
        CardCase{"not an object", json::array({"copy", "data:,QUJD"}), std::nullopt}));

TEST(DecodeStrictBase64, ReadsWhatGLibWritesForEveryByteAndLength) {
  Bytes all;
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
  // The lengths reach each form of the last group: 1 and 256 leave one byte over and end in two
  // padding signs, 2 leaves two bytes and ends in one, and 3 and 255 need none. Zero gives an
  // empty text, which must decode to no bytes.
  for (std::size_t length : {0u, 1u, 2u, 3u, 4u, 255u, 256u}) {
    // GLib allocates the text and the caller owns it, hence the g_free below.
    gchar* encoded = g_base64_encode(all.data(), length);
    EXPECT_EQ(decodeStrictBase64(encoded), Bytes(all.begin(), all.begin() + length)) << length;
    g_free(encoded);
  }
}

std::tm at(int year, int month, int day, int hour, int minute) {
  std::tm time{};
  // std::tm counts years from 1900 and months from 0, so March 2025 is stored as 125 and 2.
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  // The last second of the minute: a name that rounded would show 14.06 for 14:05, and 23:59 on 31
  // December would move into the next year.
  time.tm_sec = 59;
  return time;
}

struct NameCase {
  std::string name;
  std::tm time;
  std::string expected;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.expected; }

class CardFileName : public testing::TestWithParam<NameCase> {};

TEST_P(CardFileName, NamesTheFileFromNameAndLocalMinute) {
  EXPECT_EQ(cardFileName(GetParam().name, GetParam().time), GetParam().expected);
}

// A slash and a zero byte cannot be part of a file name on Linux, and each becomes one hyphen, so
// "/../x//" turns into "-..-x--". Other characters stay, including backslashes and quotes. An
// empty name leaves two spaces in a row. The name with the zero byte is built with its length,
// since it would otherwise end at "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, CardFileName,
    testing::Values(
        NameCase{"oyun", at(2025, 3, 3, 14, 5), "Tembrix oyun 2025-03-03 14.05.png"},
        NameCase{"oyun", at(2025, 12, 31, 23, 59), "Tembrix oyun 2025-12-31 23.59.png"},
        NameCase{"x", at(2026, 1, 2, 0, 0), "Tembrix x 2026-01-02 00.00.png"},
        NameCase{"a/b", at(2025, 3, 3, 14, 5), "Tembrix a-b 2025-03-03 14.05.png"},
        NameCase{"/../x//", at(2025, 3, 3, 14, 5), "Tembrix -..-x-- 2025-03-03 14.05.png"},
        NameCase{"", at(2025, 3, 3, 14, 5), "Tembrix  2025-03-03 14.05.png"},
        NameCase{std::string("a\0b", 3), at(2025, 3, 3, 14, 5), "Tembrix a-b 2025-03-03 14.05.png"},
        NameCase{"Yılan: \\ ' .png", at(2025, 3, 3, 14, 5),
                 "Tembrix Yılan: \\ ' .png 2025-03-03 14.05.png"}));

struct ToastCase {
  bool turkish;
  // A function and not a finished text, because the table is built before a case has chosen its
  // language.
  std::string (*text)();
  std::string expectedScript;
};

void PrintTo(const ToastCase& c, std::ostream* out) {
  *out << (c.turkish ? "tr " : "en ") << c.expectedScript;
}

class ToastScript : public testing::TestWithParam<ToastCase> {
 protected:
  // The flag outlives the test, so it is set back to English for the tests that run later in the
  // same process.
  ~ToastScript() override { shellTurkish = false; }
};

TEST_P(ToastScript, CallsThePageToastWithTheTextEscaped) {
  // This has to come before text() is called, which reads the flag to choose the language.
  shellTurkish = GetParam().turkish;
  EXPECT_EQ(toastScript(GetParam().text()), GetParam().expectedScript);
}

// The typeof check lets the script run without an error on a page that has no toast function. The
// straight apostrophe in the Turkish "Masaüstü'ne" would end the script's string and is escaped;
// the curly one in "Couldn’t" has no such meaning and stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToastScript,
    testing::Values(
        ToastCase{false, cardCopiedText,
                  "typeof toast === 'function' && toast('Score card copied to clipboard')"},
        ToastCase{false, cardSavedText, "typeof toast === 'function' && toast('Saved to Desktop')"},
        ToastCase{false, cardSaveFailedText, "typeof toast === 'function' && toast('Couldn’t save')"},
        ToastCase{true, cardCopiedText,
                  "typeof toast === 'function' && toast('Skor kartı panoya kopyalandı')"},
        ToastCase{true, cardSavedText,
                  "typeof toast === 'function' && toast('Masaüstü\\'ne kaydedildi')"},
        ToastCase{true, cardSaveFailedText, "typeof toast === 'function' && toast('Kaydedilemedi')"}));

// In the reverse order the backslash added before an apostrophe would itself be doubled, and the
// apostrophe would then close the string early.
TEST(ToastScriptEscaping, DoublesBackslashesBeforeEscapingApostrophes) {
  // a\'b must become a\\\'b: a doubled backslash, then an escaped apostrophe.
  EXPECT_EQ(toastScript("a\\'b"), "typeof toast === 'function' && toast('a\\\\\\'b')");
  EXPECT_EQ(toastScript("\\"), "typeof toast === 'function' && toast('\\\\')");
  // Double quotes need no escape inside a string held in single quotes.
  EXPECT_EQ(toastScript("\"q\""), "typeof toast === 'function' && toast('\"q\"')");
}

}  // namespace
}  // namespace tembrix
