// PackedDecimal<Bytes, Places>: a fixed-point decimal number stored as
// packed BCD, as amounts and quantities travel in the launcher's records.
//
// Layout: exactly Bytes bytes, two decimal digits a byte, most significant
// digit first, and the sign in the last (low) nibble of the last byte. That
// gives 2 * Bytes - 1 digits, the last Places of which are after the point.
// The launcher writes the sign as 0xC (positive) or 0xD (negative). Data
// from other systems also uses 0xA, 0xE and 0xF for positive and 0xB for
// negative, so those are accepted when reading.
//
// Rules, the same for every conversion:
// - Zero is always written as positive zero. A negative zero that arrives
//   from elsewhere reads as plain zero.
// - Text with more digits after the point than Places is rounded half away
//   from zero: with two places, "1.005" is 1.01 and "-1.005" is -1.01.
// - ToWhole() truncates toward zero, as assigning to an integer does:
//   12.99 gives 12 and -12.99 gives -12.
// - A value with more digits than the field holds is kOutOfRange; it is
//   never cut or wrapped. Rounding that carries into one digit too many is
//   out of range too.
// - Text is an optional sign, digits, and an optional point with more
//   digits ("-123.45", "0.5", ".5", "12", "12."), with at least one digit
//   and optionally surrounded by blanks, as it comes out of blank-padded
//   fields. Anything else is kMalformedText; empty or blank text is not
//   zero, it is malformed.
// - A nibble above 9 among the digits is kInvalidDigit; a digit (0-9) where
//   the sign belongs is kInvalidSign. Such values are kept byte for byte,
//   and every reading reports the error instead of guessing a number.
//
// Values pass through 64-bit scaled integers (the number times 10^Places),
// which limits a field to 9 bytes (17 digits).
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace korv {

enum class DecimalResult : std::uint8_t {
  kOk,
  kOutOfRange,     // more digits than the field holds
  kMalformedText,  // text that is not a decimal number
  kInvalidDigit,   // a digit nibble above 9
  kInvalidSign,    // a sign nibble that is a digit
};

// A short English description for logs.
std::string_view Describe(DecimalResult result) noexcept;

// A conversion's value together with whether it succeeded. On failure,
// value is a default value (zero) and must not be used as a number.
template <typename T>
struct DecimalOutcome {
  T value{};
  DecimalResult result = DecimalResult::kOk;

  constexpr bool ok() const noexcept { return result == DecimalResult::kOk; }
  constexpr explicit operator bool() const noexcept { return ok(); }
};

// The shared, size-independent work behind PackedDecimal; callers use the
// class.
namespace packed_bcd {

inline constexpr std::size_t kMaxDigits = 17;
inline constexpr std::uint8_t kPositiveSign = 0xC;
inline constexpr std::uint8_t kNegativeSign = 0xD;

// Looked up, since conversions of every record of a long scan ask for it;
// kept at namespace scope so that a call reads the table instead of
// building it on the stack.
inline constexpr std::int64_t kPowersOfTen[] = {1,
                                                10,
                                                100,
                                                1000,
                                                10000,
                                                100000,
                                                1000000,
                                                10000000,
                                                100000000,
                                                1000000000,
                                                10000000000,
                                                100000000000,
                                                1000000000000,
                                                10000000000000,
                                                100000000000000,
                                                1000000000000000,
                                                10000000000000000,
                                                100000000000000000,
                                                1000000000000000000};

constexpr std::int64_t PowerOfTen(std::size_t exponent) noexcept {
  if (exponent < std::size(kPowersOfTen)) {
    return kPowersOfTen[exponent];
  }
  std::int64_t power = 1;
  for (std::size_t i = 0; i < exponent; ++i) {
    power *= 10;
  }
  return power;
}

// Writes scaled, which must fit in the digits bytes.size() holds.
void Pack(std::int64_t scaled, std::span<std::uint8_t> bytes) noexcept;
DecimalOutcome<std::int64_t> Unpack(std::span<const std::uint8_t> bytes) noexcept;
DecimalOutcome<std::int64_t> ParseScaled(std::string_view text, std::size_t digits,
                                         std::size_t places) noexcept;
std::string FormatScaled(std::int64_t scaled, std::size_t places);

}  // namespace packed_bcd

template <std::size_t Bytes, std::size_t Places>
class PackedDecimal {
 public:
  static constexpr std::size_t kBytes = Bytes;
  static constexpr std::size_t kDigits = 2 * Bytes - 1;
  static constexpr std::size_t kPlaces = Places;
  // The largest magnitude as a scaled integer: all digits 9.
  static constexpr std::int64_t kMaxScaled = packed_bcd::PowerOfTen(kDigits) - 1;

  static_assert(Bytes >= 1, "a packed decimal holds at least one byte");
  static_assert(kDigits <= packed_bcd::kMaxDigits,
                "values pass through int64, so at most 9 bytes (17 digits)");
  static_assert(Places <= kDigits, "more places than digits");

  // Positive zero.
  constexpr PackedDecimal() noexcept : bytes_{} { bytes_[Bytes - 1] = packed_bcd::kPositiveSign; }

  // scaled is the number times 10^Places: 12345 is 123.45 with two places.
  static DecimalOutcome<PackedDecimal> FromScaled(std::int64_t scaled) noexcept {
    if (scaled > kMaxScaled || scaled < -kMaxScaled) {
      return {.value = {}, .result = DecimalResult::kOutOfRange};
    }
    PackedDecimal number;
    packed_bcd::Pack(scaled, number.bytes_);
    return {.value = number, .result = DecimalResult::kOk};
  }

  static DecimalOutcome<PackedDecimal> FromWhole(std::int64_t whole) noexcept {
    constexpr std::int64_t kMaxWhole = kMaxScaled / kScale;
    if (whole > kMaxWhole || whole < -kMaxWhole) {
      return {.value = {}, .result = DecimalResult::kOutOfRange};
    }
    return FromScaled(whole * kScale);
  }

  static DecimalOutcome<PackedDecimal> FromText(std::string_view text) noexcept {
    const auto scaled = packed_bcd::ParseScaled(text, kDigits, Places);
    if (!scaled) {
      return {.value = {}, .result = scaled.result};
    }
    return FromScaled(scaled.value);
  }

  // The bytes exactly as given, checked only when read; this is how packed
  // data from other modules arrives.
  static constexpr PackedDecimal FromRaw(std::span<const std::uint8_t, Bytes> bytes) noexcept {
    PackedDecimal number;
    for (std::size_t i = 0; i < Bytes; ++i) {
      number.bytes_[i] = bytes[i];
    }
    return number;
  }

  constexpr std::span<const std::uint8_t, Bytes> raw() const noexcept { return bytes_; }

  // kOk when every nibble is valid.
  DecimalResult Check() const noexcept { return Scaled().result; }

  DecimalOutcome<std::int64_t> Scaled() const noexcept { return packed_bcd::Unpack(bytes_); }

  // Truncated toward zero.
  DecimalOutcome<std::int64_t> ToWhole() const noexcept {
    auto scaled = Scaled();
    scaled.value /= kScale;
    return scaled;
  }

  // Always exactly Places digits after the point ("0.50", "-3.00"), and no
  // point at all when Places is 0.
  DecimalOutcome<std::string> ToText() const {
    const auto scaled = Scaled();
    if (!scaled) {
      return {.value = {}, .result = scaled.result};
    }
    return {.value = packed_bcd::FormatScaled(scaled.value, Places), .result = DecimalResult::kOk};
  }

  // Valid values compare by number, whatever sign nibble they carry. So that
  // rows holding damaged data can still be sorted, an invalid value orders
  // before every valid one and invalid values order by their raw bytes.
  friend std::weak_ordering operator<=>(const PackedDecimal& left, const PackedDecimal& right) noexcept {
    const auto leftScaled = left.Scaled();
    const auto rightScaled = right.Scaled();
    if (leftScaled.ok() && rightScaled.ok()) {
      return leftScaled.value <=> rightScaled.value;
    }
    if (leftScaled.ok() != rightScaled.ok()) {
      return leftScaled.ok() ? std::weak_ordering::greater : std::weak_ordering::less;
    }
    return left.bytes_ <=> right.bytes_;
  }
  friend bool operator==(const PackedDecimal& left, const PackedDecimal& right) noexcept {
    return (left <=> right) == 0;
  }

 private:
  static constexpr std::int64_t kScale = packed_bcd::PowerOfTen(Places);

  std::array<std::uint8_t, Bytes> bytes_;
};

static_assert(sizeof(PackedDecimal<5, 2>) == 5);
static_assert(alignof(PackedDecimal<5, 2>) == 1);
static_assert(std::is_trivially_copyable_v<PackedDecimal<5, 2>>);
static_assert(std::is_standard_layout_v<PackedDecimal<5, 2>>);

}  // namespace korv
