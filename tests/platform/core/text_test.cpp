#include "platform/core/text.h"

#include <gtest/gtest.h>

#include <compare>
#include <cstdint>
#include <string_view>

namespace korv {
namespace {

using namespace std::string_view_literals;

struct CutCase {
  const char* what;
  std::string_view text;
  std::size_t maxBytes;
  std::string_view expected;
};

// Hex escapes are closed with string concatenation ("\xFF" "cd") so that a
// following letter is not read into the escape.
const CutCase kCutCases[] = {
    {"fits", "abc", 5, "abc"},
    {"ascii cut", "abcdef", 4, "abcd"},
    {"nothing fits", "abc", 0, ""},
    {"2-byte char whole", "abc\xC3\xA9", 5, "abc\xC3\xA9"},
    {"2-byte char split", "abc\xC3\xA9", 4, "abc"},
    {"3-byte char split after 1", "ab\xE2\x82\xAC", 3, "ab"},
    {"3-byte char split after 2", "ab\xE2\x82\xAC", 4, "ab"},
    {"4-byte char split after 1", "a\xF0\x9F\x98\x80", 2, "a"},
    {"4-byte char split after 3", "a\xF0\x9F\x98\x80", 4, "a"},
    {"4-byte char whole",
     "a\xF0\x9F\x98\x80"
     "b",
     5, "a\xF0\x9F\x98\x80"},
    {"first char split", "\xC3\xA9", 1, ""},
    {"highest code point split", "a\xF4\x8F\xBF\xBF", 3, "a"},
    {"NUL is data", "a\0b"sv, 3, "a\0b"sv},
    // Bytes that are not UTF-8 are kept for as long as they fit.
    {"invalid byte kept",
     "ab\xFF"
     "cd",
     4,
     "ab\xFF"
     "c"},
    {"stray continuations",
     "ab\x80\x80"
     "c",
     3, "ab\x80"},
    {"continuation after whole char",
     "\xC3\xA9\x80"
     "x",
     3, "\xC3\xA9\x80"},
    {"lead cut short in the text",
     "ab\xE2\x82"
     "x",
     3, "ab\xE2"},
    {"lead cut short, both kept",
     "ab\xE2\x82"
     "x",
     4, "ab\xE2\x82"},
    {"overlong 2-byte form", "ab\xC0\xAF", 3, "ab\xC0"},
    {"overlong 3-byte form", "a\xE0\x80\x80", 2, "a\xE0"},
    {"surrogate", "a\xED\xA0\x80", 2, "a\xED"},
    {"above U+10FFFF", "a\xF4\x90\x80\x80", 3, "a\xF4\x90"},
};

TEST(CutUtf8, NeverSplitsAWellFormedCharacterAndKeepsOtherBytes) {
  for (const CutCase& c : kCutCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CutUtf8(c.text, c.maxBytes), c.expected);
  }
}

TEST(ClipRight, RemovesOnlyTrailingBlanks) {
  const struct {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"ab  ", "ab"}, {"  ab", "  ab"}, {"   ", ""}, {"ab \t ", "ab \t"}, {"a\0 "sv, "a\0"sv},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClipRight(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(AsciiCase, MapsOnlyAsciiLetters) {
  EXPECT_EQ(AsciiUpper("stra\xC3\x9F"
                       "e id-7z"),
            "STRA\xC3\x9F"
            "E ID-7Z");
  EXPECT_EQ(AsciiLower("\xC3\x89TAT @AZ["), "\xC3\x89tat @az[");
}

TEST(ComparePadded, TrailingBlanksDoNotCountAndBytesAreUnsigned) {
  const struct {
    std::string_view left;
    std::string_view right;
    std::strong_ordering expected;
  } cases[] = {
      {"ab", "ab   ", std::strong_ordering::equal},
      {"", "   ", std::strong_ordering::equal},
      {"ab", " ab", std::strong_ordering::greater},
      {"ab", "abc", std::strong_ordering::less},
      {"abC", "abc", std::strong_ordering::less},
      // The shorter side counts as blank-padded, so bytes below the blank
      // order before the end of the shorter text.
      {"ab\x01", "ab", std::strong_ordering::less},
      {"a\0"sv, "a", std::strong_ordering::less},
      {"\xC3\xA9", "z", std::strong_ordering::greater},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.left << "\" vs \"" << c.right << '"');
    EXPECT_EQ(ComparePadded(c.left, c.right), c.expected);
    EXPECT_EQ(ComparePadded(c.right, c.left), 0 <=> c.expected);
  }
}

TEST(LeadingNumber, ReadsBlanksASignAndDigitsAndClampsOrWrapsWhatDoesNotFit) {
  const struct {
    std::string_view text;
    std::int16_t clamped;
    std::int16_t wrapped;
  } cases[] = {
      {"30", 30, 30},
      {" \t30 ", 30, 30},
      {"-5", -5, -5},
      {"+7", 7, 7},
      {"12abc", 12, 12},
      {"1 2", 1, 1},
      {"abc", 0, 0},
      {"", 0, 0},
      {"-", 0, 0},
      {"--5", 0, 0},
      {"32767", 32767, 32767},
      {"-32768", -32768, -32768},
      {"32768", 32767, -32768},
      {"-32769", -32768, 32767},
      {"65536", 32767, 0},
      {"65537", 32767, 1},
      {"99999999999999999999999", 32767, -1},  // 2^16 - 1 modulo 2^16
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LeadingNumber<std::int16_t>(c.text, OutOfRange::Clamp), c.clamped) << "'" << c.text << "'";
    EXPECT_EQ(LeadingNumber<std::int16_t>(c.text, OutOfRange::Wrap), c.wrapped) << "'" << c.text << "'";
  }

  EXPECT_EQ(LeadingNumber<std::int32_t>("4294967297", OutOfRange::Wrap), 1);
  EXPECT_EQ(LeadingNumber<std::int32_t>("-2147483649", OutOfRange::Clamp), INT32_MIN);
  constexpr std::int64_t kMax = INT64_MAX;
  constexpr std::int64_t kMin = INT64_MIN;
  EXPECT_EQ(LeadingNumber<std::int64_t>("9223372036854775807", OutOfRange::Clamp), kMax);
  EXPECT_EQ(LeadingNumber<std::int64_t>("-9223372036854775808", OutOfRange::Clamp), kMin);
  EXPECT_EQ(LeadingNumber<std::int64_t>("9223372036854775808", OutOfRange::Clamp), kMax);
  EXPECT_EQ(LeadingNumber<std::int64_t>("9223372036854775808", OutOfRange::Wrap), kMin);
  // 2^64 and 2^64 + 5 are 0 and 5 modulo 2^64: still past the range for Clamp.
  EXPECT_EQ(LeadingNumber<std::int64_t>("18446744073709551616", OutOfRange::Clamp), kMax);
  EXPECT_EQ(LeadingNumber<std::int64_t>("-18446744073709551621", OutOfRange::Clamp), kMin);
  EXPECT_EQ(LeadingNumber<std::int64_t>("18446744073709551621", OutOfRange::Wrap), 5);
}

}  // namespace
}  // namespace korv
