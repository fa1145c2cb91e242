/*
 * Checks a decimal number stored as packed digits, two to a byte, with the sign in the last half
 * byte. Values enter as text, scaled integers, whole numbers or raw bytes, and each case follows
 * one back out through the other forms. A scaled integer is the value without its point, so 12345
 * with two places means 123.45. Conversions report a result next to the value, and the value
 * counts only when the result is kOk. Raw bytes are taken unchecked, so damaged ones show up on
 * reading and need a place in the sort order.
 */
#include "platform/core/packed_decimal.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace korv {
namespace {

// 7 digits, 2 of them after the point: -99999.99 .. 99999.99.
using Amount = PackedDecimal<4, 2>;

// Copies the bytes into a vector, which the test macros can compare and print.
template <std::size_t Bytes>
std::vector<std::uint8_t> BytesOf(std::span<const std::uint8_t, Bytes> raw) {
  return {raw.begin(), raw.end()};
}

struct TextCase {
  std::string_view text;
  DecimalResult result;
  std::int64_t scaled;         // when result is kOk
  std::string_view canonical;  // ToText() of the stored value
};

// Rounding looks at the digits beyond the second place: "1.005" is 100.5 hundredths and becomes
// 101. "99999.995" becomes 10000000, eight digits where seven fit, so it is out of range although
// its whole part fits. Leading zeros do not count as digits. Blanks are allowed around the number
// but not inside it or after the sign.
const TextCase kTextCases[] = {
    {"-123.45", DecimalResult::kOk, -12345, "-123.45"},
    {"0.5", DecimalResult::kOk, 50, "0.50"},
    {"12", DecimalResult::kOk, 1200, "12.00"},
    {"0", DecimalResult::kOk, 0, "0.00"},
    {"-0", DecimalResult::kOk, 0, "0.00"},
    {"+7.1", DecimalResult::kOk, 710, "7.10"},
    {".5", DecimalResult::kOk, 50, "0.50"},
    {"5.", DecimalResult::kOk, 500, "5.00"},
    {"  42.10  ", DecimalResult::kOk, 4210, "42.10"},
    {"000000000123.4", DecimalResult::kOk, 12340, "123.40"},
    {"99999.99", DecimalResult::kOk, 9999999, "99999.99"},
    {"-99999.99", DecimalResult::kOk, -9999999, "-99999.99"},
    // Extra places round half away from zero.
    {"1.005", DecimalResult::kOk, 101, "1.01"},
    {"-1.005", DecimalResult::kOk, -101, "-1.01"},
    {"1.00499999", DecimalResult::kOk, 100, "1.00"},
    {"2.675", DecimalResult::kOk, 268, "2.68"},
    {"-0.004", DecimalResult::kOk, 0, "0.00"},
    {"99999.994", DecimalResult::kOk, 9999999, "99999.99"},
    // One digit too many, also when rounding carries into it.
    {"100000", DecimalResult::kOutOfRange, 0, ""},
    {"-100000.00", DecimalResult::kOutOfRange, 0, ""},
    {"99999.995", DecimalResult::kOutOfRange, 0, ""},
    {"123456789012345678901234567890", DecimalResult::kOutOfRange, 0, ""},
    {"", DecimalResult::kMalformedText, 0, ""},
    {"   ", DecimalResult::kMalformedText, 0, ""},
    {"-", DecimalResult::kMalformedText, 0, ""},
    {".", DecimalResult::kMalformedText, 0, ""},
    {"1.2.3", DecimalResult::kMalformedText, 0, ""},
    {"1e3", DecimalResult::kMalformedText, 0, ""},
    {"12a", DecimalResult::kMalformedText, 0, ""},
    {"1,5", DecimalResult::kMalformedText, 0, ""},
    {"- 5", DecimalResult::kMalformedText, 0, ""},
    {"--5", DecimalResult::kMalformedText, 0, ""},
    {"1 000", DecimalResult::kMalformedText, 0, ""},
};

TEST(PackedDecimal, TextRoundTrips) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
    const auto parsed = Amount::FromText(c.text);
    ASSERT_EQ(parsed.result, c.result);
    // A rejected text has no value to look at; the result was already compared.
    if (!parsed) {
      continue;
    }
    EXPECT_EQ(parsed.value.Scaled().value, c.scaled);
    if (c.scaled == 0) {
      // The fourth byte holds the last digit and the sign. "-0" and "-0.004" must also end in
      // 0x0C, so no negative zero is stored.
      EXPECT_EQ(parsed.value.raw()[3], 0x0C) << "zero is positive zero";
    }
    const auto text = parsed.value.ToText();
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value, c.canonical);
    // The canonical text must parse to the same value, so writing and reading again loses nothing.
    EXPECT_EQ(Amount::FromText(text.value).value, parsed.value);
  }
}

TEST(PackedDecimal, BytesAreBcdWithTheSignLast) {
  const struct {
    std::int64_t scaled;
    // Three bytes hold five digits and the sign: 12345 is 12 34 5C, and -100 is padded to 00100
    // and gives 00 10 0D. C marks plus and D minus.
    std::array<std::uint8_t, 3> bytes;
  } cases[] = {
      {12345, {0x12, 0x34, 0x5C}},
      {-100, {0x00, 0x10, 0x0D}},
      {0, {0x00, 0x00, 0x0C}},
      {-99999, {0x99, 0x99, 0x9D}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scaled);
    const auto number = PackedDecimal<3, 2>::FromScaled(c.scaled);
    ASSERT_TRUE(number.ok());
    EXPECT_EQ(BytesOf<3>(number.value.raw()), std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()));
    const auto readBack = PackedDecimal<3, 2>::FromRaw(c.bytes).Scaled();
    EXPECT_EQ(readBack.value, c.scaled);
  }
  EXPECT_EQ(BytesOf<3>(PackedDecimal<3, 2>().raw()), (std::vector<std::uint8_t>{0x00, 0x00, 0x0C}))
      << "a new field is positive zero";
}

TEST(PackedDecimal, ReadsEverySignOtherSystemsWriteAndRejectsBadNibbles) {
  // A, C, E and F read as plus, B and D as minus. Any other last half byte is an invalid sign, as
  // in 0x35, and a digit above 9 is an invalid digit. The bytes 40 40 40 have valid digits, 4 0 4
  // 0 4, and fail on the sign 0.
  const struct {
    std::array<std::uint8_t, 3> bytes;
    DecimalResult result;
    std::int64_t scaled;
  } cases[] = {
      {{0x00, 0x12, 0x3C}, DecimalResult::kOk, 123},
      {{0x00, 0x12, 0x3F}, DecimalResult::kOk, 123},
      {{0x00, 0x12, 0x3A}, DecimalResult::kOk, 123},
      {{0x00, 0x12, 0x3E}, DecimalResult::kOk, 123},
      {{0x00, 0x12, 0x3D}, DecimalResult::kOk, -123},
      {{0x00, 0x12, 0x3B}, DecimalResult::kOk, -123},
      {{0x00, 0x00, 0x0D}, DecimalResult::kOk, 0},  // negative zero
      {{0xA0, 0x00, 0x0C}, DecimalResult::kInvalidDigit, 0},
      {{0x0F, 0x00, 0x0C}, DecimalResult::kInvalidDigit, 0},
      {{0x00, 0x00, 0xBC}, DecimalResult::kInvalidDigit, 0},
      {{0x00, 0x12, 0x35}, DecimalResult::kInvalidSign, 0},
      {{0x40, 0x40, 0x40}, DecimalResult::kInvalidSign, 0},  // blanks
  };
  for (const auto& c : cases) {
    // The casts to int make the stream print numbers; a uint8_t would come out as a character.
    SCOPED_TRACE(testing::Message() << "bytes " << std::hex << int{c.bytes[0]} << ' ' << int{c.bytes[1]}
                                    << ' ' << int{c.bytes[2]});
    const auto number = PackedDecimal<3, 2>::FromRaw(c.bytes);
    // Each way of reading must give the same result as Check, so a caller may skip Check and test
    // the result of the read.
    EXPECT_EQ(number.Check(), c.result);
    EXPECT_EQ(number.Scaled().result, c.result);
    EXPECT_EQ(number.ToWhole().result, c.result);
    EXPECT_EQ(number.ToText().result, c.result);
    if (c.result == DecimalResult::kOk) {
      EXPECT_EQ(number.Scaled().value, c.scaled);
    }
    EXPECT_EQ(BytesOf<3>(number.raw()), std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()))
        << "received bytes are kept as they are";
  }
}

TEST(PackedDecimal, ScaledAndWholeNumbersMustFit) {
  // The limits of int64 test the range check itself: the minimum has no positive counterpart, so
  // negating it to get at the digits would overflow.
  constexpr auto kInt64Min = std::numeric_limits<std::int64_t>::min();
  constexpr auto kInt64Max = std::numeric_limits<std::int64_t>::max();
  const struct {
    std::int64_t scaled;
    bool fits;
  } scaledCases[] = {
      {9999999, true},    {-9999999, true},   {10000000, false},
      {-10000000, false}, {kInt64Min, false}, {kInt64Max, false},
  };
  for (const auto& c : scaledCases) {
    SCOPED_TRACE(c.scaled);
    const auto number = Amount::FromScaled(c.scaled);
    EXPECT_EQ(number.result, c.fits ? DecimalResult::kOk : DecimalResult::kOutOfRange);
    if (c.fits) {
      EXPECT_EQ(number.value.Scaled().value, c.scaled);
    }
  }

  // A whole number is multiplied by 100 for two places. For the int64 limits that product would
  // overflow, so they have to be refused by range and not by looking at the product.
  const struct {
    std::int64_t whole;
    bool fits;
  } wholeCases[] = {
      {99999, true},    {-99999, true},     {100000, false},
      {-100000, false}, {kInt64Max, false}, {kInt64Min, false},
  };
  for (const auto& c : wholeCases) {
    SCOPED_TRACE(c.whole);
    const auto number = Amount::FromWhole(c.whole);
    EXPECT_EQ(number.result, c.fits ? DecimalResult::kOk : DecimalResult::kOutOfRange);
    if (c.fits) {
      EXPECT_EQ(number.value.Scaled().value, c.whole * 100);
      EXPECT_EQ(number.value.ToWhole().value, c.whole);
    }
  }
}

// Unlike reading text, this drops the places without rounding: -1299 is -12.99 and gives -12, not
// -13, and -99 gives 0.
TEST(PackedDecimal, ToWholeTruncatesTowardZero) {
  const struct {
    std::int64_t scaled;
    std::int64_t whole;
  } cases[] = {{1299, 12}, {-1299, -12}, {99, 0}, {-99, 0}, {-100, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scaled);
    EXPECT_EQ(Amount::FromScaled(c.scaled).value.ToWhole().value, c.whole);
  }
}

TEST(PackedDecimal, ShapesAtTheEdgesOfTheLayout) {
  // No places: rounding to whole numbers and no point in the text.
  using Count = PackedDecimal<2, 0>;
  // Two bytes leave three digits, so 999 is the largest value, and 2.5 rounds away from zero to 3.
  EXPECT_EQ(Count::FromText("2.5").value.Scaled().value, 3);
  EXPECT_EQ(Count::FromText("-2.5").value.Scaled().value, -3);
  EXPECT_EQ(Count::FromText("2.49").value.Scaled().value, 2);
  EXPECT_EQ(Count::FromWhole(-999).value.ToText().value, "-999");
  EXPECT_EQ(Count::FromWhole(1000).result, DecimalResult::kOutOfRange);

  // Every digit after the point.
  using Fraction = PackedDecimal<1, 1>;
  EXPECT_EQ(Fraction::FromText("-0.7").value.ToText().value, "-0.7");
  EXPECT_EQ(Fraction::FromText("1").result, DecimalResult::kOutOfRange);
  // One byte leaves a single digit, so the range is -0.9 to 0.9. 0.96 rounds to 1.0, which needs a
  // second digit.
  EXPECT_EQ(Fraction::FromText("0.96").result, DecimalResult::kOutOfRange);

  // The widest field: 17 digits still pass through int64.
  using Widest = PackedDecimal<9, 4>;
  // Nine bytes hold 17 digits, 13 before the point and 4 after it. The largest scaled value is
  // 10^17 - 1, well inside int64.
  const auto largest = Widest::FromText("9999999999999.9999");
  ASSERT_TRUE(largest.ok());
  EXPECT_EQ(largest.value.Scaled().value, Widest::kMaxScaled);
  EXPECT_EQ(largest.value.Scaled().value, 99'999'999'999'999'999);
  EXPECT_EQ(largest.value.ToText().value, "9999999999999.9999");
  // All four places are dropped, where rounding would have given a 14-digit whole number.
  EXPECT_EQ(Widest::FromText("-9999999999999.9999").value.ToWhole().value, -9'999'999'999'999);
  EXPECT_EQ(Widest::FromText("10000000000000").result, DecimalResult::kOutOfRange);
  EXPECT_EQ(Widest::FromScaled(Widest::kMaxScaled + 1).result, DecimalResult::kOutOfRange);
}

TEST(PackedDecimal, ComparesByValueAndSortsDamagedValuesFirst) {
  using Small = PackedDecimal<3, 2>;
  // Builds values byte by byte, to reach signs and damaged digits that FromScaled does not
  // produce.
  const auto raw = [](std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    return Small::FromRaw(std::array<std::uint8_t, 3>{a, b, c});
  };
  // Ascending; values with the same rank are equal.
  const struct {
    Small value;
    int rank;
  } ordered[] = {
      // Invalid values, in the order of their bytes.
      {raw(0x00, 0x00, 0x01), 0},  // invalid sign
      {raw(0xA0, 0x00, 0x0C), 1},  // invalid digit
      {raw(0xA0, 0x00, 0x1C), 2},  // invalid digit, other bytes
      {Small::FromScaled(-99999).value, 3}, {Small::FromScaled(-1).value, 4},
      {Small::FromScaled(0).value, 5},      {raw(0x00, 0x00, 0x0D), 5},  // negative zero
      {raw(0x00, 0x00, 0x0F), 5},           {Small::FromScaled(1).value, 6},
      {raw(0x00, 0x00, 0x1F), 6},           {Small::FromScaled(99999).value, 7},
  };
  // Takes every pair in both directions and each value with itself, so an order that is not
  // symmetric, or equality that disagrees with it, fails here.
  for (const auto& left : ordered) {
    for (const auto& right : ordered) {
      SCOPED_TRACE(testing::Message() << "ranks " << left.rank << " and " << right.rank);
      EXPECT_EQ(left.value <=> right.value, left.rank <=> right.rank);
      EXPECT_EQ(left.value == right.value, left.rank == right.rank);
    }
  }
}

}  // namespace
}  // namespace korv
