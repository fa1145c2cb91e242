/*
 * Converts between scaled 64-bit integers, decimal text and packed decimal bytes, which hold one
 * digit per nibble and the sign in the lowest nibble. Text becomes a scaled integer in ParseScaled
 * and then field bytes in Pack; Unpack and FormatScaled lead back the other way. The scale itself
 * is not stored in the bytes, so the caller must use the same number of places in both directions.
 * Failures come back as a DecimalResult with value 0, which Describe turns into words. No mutable
 * state is shared between calls.
 */
#include "platform/core/packed_decimal.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace korv {

// The views refer to string literals, so they stay valid for the whole run. A value outside the
// listed enumerators falls through to the last return.
std::string_view Describe(DecimalResult result) noexcept {
  switch (result) {
    case DecimalResult::kOk:
      return "ok";
    case DecimalResult::kOutOfRange:
      return "number has more digits than the field holds";
    case DecimalResult::kMalformedText:
      return "text is not a decimal number";
    case DecimalResult::kInvalidDigit:
      return "packed field holds a digit nibble above 9";
    case DecimalResult::kInvalidSign:
      return "packed field holds a digit where the sign belongs";
  }
  return "unknown decimal result";
}

namespace packed_bcd {
namespace {

constexpr unsigned kNibbleBits = 4;
constexpr std::uint8_t kNibbleMask = 0x0F;
constexpr unsigned kLargestDigit = 9;
constexpr unsigned kFirstRoundedUpDigit = 5;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

unsigned DigitValue(char c) { return static_cast<unsigned>(c - '0'); }

// Applied to sign nibbles only: 0xB and 0xD are negative, the other nibbles above 9 (0xA, 0xC,
// 0xE, 0xF) read as positive.
bool IsNegativeSign(unsigned sign) { return sign == 0xB || sign == 0xD; }

bool IsSign(unsigned nibble) { return nibble > kLargestDigit; }

// The two digits a byte holds as one number 0-99, or kNotDigits when either
// nibble is above 9; one look-up a byte instead of two nibble checks.
constexpr std::uint8_t kNotDigits = 0xFF;
// Built at compile time: 0x42 maps to 42, 0x4A to kNotDigits. The marker cannot clash with a real
// pair, which is at most 99.
constexpr auto kDigitPairs = [] {
  std::array<std::uint8_t, 256> pairs{};
  for (unsigned byte = 0; byte < pairs.size(); ++byte) {
    const unsigned high = byte >> kNibbleBits;
    const unsigned low = byte & kNibbleMask;
    pairs[byte] =
        high > kLargestDigit || low > kLargestDigit ? kNotDigits : static_cast<std::uint8_t>(high * 10 + low);
  }
  return pairs;
}();

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// Needs at least one byte and a value that fits: digits beyond the field's room would be dropped
// silently. -1234 in three bytes gives 0x01, 0x23, then 4 with the negative sign nibble.
void Pack(std::int64_t scaled, std::span<std::uint8_t> bytes) noexcept {
  // Negating in unsigned arithmetic is well defined even for the most
  // negative int64 (which the callers' range checks keep out anyway).
  std::uint64_t magnitude =
      scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  // The last byte holds the lowest digit and the sign; every byte before it
  // two digits, filled from the low end a byte at a time.
  const std::size_t last = bytes.size() - 1;
  bytes[last] = static_cast<std::uint8_t>(((magnitude % 10) << kNibbleBits) |
                                          (scaled < 0 ? kNegativeSign : kPositiveSign));
  magnitude /= 10;
  // Runs from last - 1 down to 0, and not at all for a one-byte field.
  for (std::size_t index = last; index-- > 0;) {
    if (magnitude == 0) {
      std::memset(bytes.data(), 0, index + 1);
      break;
    }
    const auto pair = static_cast<unsigned>(magnitude % 100);
    magnitude /= 100;
    bytes[index] = static_cast<std::uint8_t>(((pair / 10) << kNibbleBits) | (pair % 10));
  }
}

// Needs at least one byte, and few enough that the digits fit an int64, as the accumulation has no
// overflow check.
DecimalOutcome<std::int64_t> Unpack(std::span<const std::uint8_t> bytes) noexcept {
  // Two digits a byte, then the last byte's digit and the sign.
  const std::size_t last = bytes.size() - 1;
  std::int64_t magnitude = 0;
  for (std::size_t index = 0; index < last; ++index) {
    const std::uint8_t pair = kDigitPairs[bytes[index]];
    if (pair == kNotDigits) {
      return {.value = 0, .result = DecimalResult::kInvalidDigit};
    }
    magnitude = magnitude * 100 + pair;
  }
  const unsigned digit = bytes[last] >> kNibbleBits;
  if (digit > kLargestDigit) {
    return {.value = 0, .result = DecimalResult::kInvalidDigit};
  }
  magnitude = magnitude * 10 + digit;
  const unsigned sign = bytes[last] & kNibbleMask;
  if (!IsSign(sign)) {
    return {.value = 0, .result = DecimalResult::kInvalidSign};
  }
  // A negative zero comes back as plain 0.
  return {.value = IsNegativeSign(sign) ? -magnitude : magnitude, .result = DecimalResult::kOk};
}

// Rounds half away from zero: "-12.345" with 5 digits and 2 places gives -1235. Needs places <=
// digits, or the unsigned subtraction below wraps.
DecimalOutcome<std::int64_t> ParseScaled(std::string_view text, std::size_t digits,
                                         std::size_t places) noexcept {
  constexpr DecimalOutcome<std::int64_t> kMalformed{.value = 0, .result = DecimalResult::kMalformedText};
  constexpr DecimalOutcome<std::int64_t> kOutOfRange{.value = 0, .result = DecimalResult::kOutOfRange};

  std::string_view rest = TrimBlanks(text);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  const auto takeDigits = [&rest] {
    std::size_t count = 0;
    while (count < rest.size() && IsDigit(rest[count])) {
      ++count;
    }
    const std::string_view run = rest.substr(0, count);
    rest.remove_prefix(count);
    return run;
  };
  std::string_view wholeDigits = takeDigits();
  std::string_view fractionDigits;
  if (!rest.empty() && rest.front() == '.') {
    rest.remove_prefix(1);
    fractionDigits = takeDigits();
  }
  // One side of the point may be empty, so "5." and ".5" pass, while ".", blank text and "1 2" do
  // not.
  if (!rest.empty() || (wholeDigits.empty() && fractionDigits.empty())) {
    return kMalformed;
  }

  // Leading zeros take no room in the field. Checking the count before
  // accumulating also keeps the arithmetic below from overflowing.
  while (!wholeDigits.empty() && wholeDigits.front() == '0') {
    wholeDigits.remove_prefix(1);
  }
  if (wholeDigits.size() > digits - places) {
    return kOutOfRange;
  }

  std::int64_t magnitude = 0;
  for (const char c : wholeDigits) {
    magnitude = magnitude * 10 + DigitValue(c);
  }
  for (std::size_t place = 0; place < places; ++place) {
    const unsigned digit = place < fractionDigits.size() ? DigitValue(fractionDigits[place]) : 0;
    magnitude = magnitude * 10 + digit;
  }
  if (fractionDigits.size() > places && DigitValue(fractionDigits[places]) >= kFirstRoundedUpDigit) {
    ++magnitude;
  }
  // Rounding can carry into one digit too many: "9.995" with 3 digits and 2 places becomes 1000,
  // above 999.
  if (magnitude > PowerOfTen(digits) - 1) {
    return kOutOfRange;
  }
  return {.value = negative ? -magnitude : magnitude, .result = DecimalResult::kOk};
}

std::string FormatScaled(std::int64_t scaled, std::size_t places) {
  const std::uint64_t magnitude =
      scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  const auto scale = static_cast<std::uint64_t>(PowerOfTen(places));
  // The sign is written separately because the whole part may be 0: -5 with 2 places gives
  // "-0.05".
  std::string text = scaled < 0 ? "-" : "";
  text += std::to_string(magnitude / scale);
  if (places > 0) {
    const std::string fraction = std::to_string(magnitude % scale);
    text += '.';
    text.append(places - fraction.size(), '0');
    text += fraction;
  }
  return text;
}

}  // namespace packed_bcd
}  // namespace korv
