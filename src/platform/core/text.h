// Small helpers for blank-padded, byte-exact text.
//
// Record fields are padded with blanks (0x20) to their full width, so
// "trailing blanks do not count" is the rule wherever such text is compared
// or shown. Only the blank is padding: tabs, NUL and every other byte are
// data. Case mapping is ASCII only, because the things the launcher upper-
// or lower-cases (identifiers, command names, codes) are ASCII; letters
// outside ASCII are left exactly as they are.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/utf8.h"

namespace korv {

inline constexpr char kBlank = ' ';

// text without its trailing blanks.
constexpr std::string_view ClipRight(std::string_view text) noexcept {
  std::size_t length = text.size();
  if (!std::is_constant_evaluated()) {
    // Record fields are mostly padding: skip it eight blanks at a time.
    constexpr std::uint64_t kEightBlanks = 0x2020202020202020ull;
    while (length >= sizeof kEightBlanks) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + length - sizeof word, sizeof word);
      if (word != kEightBlanks) {
        break;
      }
      length -= sizeof word;
    }
  }
  while (length > 0 && text[length - 1] == kBlank) {
    --length;
  }
  return text.substr(0, length);
}

constexpr char AsciiUpper(char c) noexcept {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char AsciiLower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr std::string AsciiUpper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    c = AsciiUpper(c);
  }
  return result;
}

constexpr std::string AsciiLower(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    c = AsciiLower(c);
  }
  return result;
}

// The longest prefix of text that is at most maxBytes long and does not end
// inside a well-formed UTF-8 character. Bytes that are not UTF-8 are kept
// as they are for as long as they fit.
constexpr std::string_view CutUtf8(std::string_view text, std::size_t maxBytes) noexcept {
  return text.substr(0, Utf8BoundaryAtOrBefore(text, maxBytes));
}

// Orders two texts byte by byte (as unsigned bytes) as if the shorter one
// were padded with blanks to the length of the longer. Trailing blanks
// therefore never count, and two fields of the same width order exactly
// like their raw bytes do, which is how other modules order the same keys.
constexpr std::strong_ordering ComparePadded(std::string_view left, std::string_view right) noexcept {
  const std::size_t common = left.size() < right.size() ? left.size() : right.size();
  if (std::is_constant_evaluated()) {
    for (std::size_t i = 0; i < common; ++i) {
      const auto l = static_cast<unsigned char>(left[i]);
      const auto r = static_cast<unsigned char>(right[i]);
      if (l != r) {
        return l <=> r;
      }
    }
  } else if (common > 0) {
    // memcmp compares as unsigned bytes, as the loop above does.
    const int order = std::memcmp(left.data(), right.data(), common);
    if (order != 0) {
      return order <=> 0;
    }
  }
  constexpr auto blank = static_cast<unsigned char>(kBlank);
  for (std::size_t i = common; i < left.size(); ++i) {
    const auto l = static_cast<unsigned char>(left[i]);
    if (l != blank) {
      return l <=> blank;
    }
  }
  for (std::size_t i = common; i < right.size(); ++i) {
    const auto r = static_cast<unsigned char>(right[i]);
    if (r != blank) {
      return blank <=> r;
    }
  }
  return std::strong_ordering::equal;
}

// What LeadingNumber does with a number outside the type's range.
enum class OutOfRange {
  Clamp,  // the nearest end of the range
  Wrap,   // the value modulo 2^bits, as two's complement arithmetic stores it
};

// The whole number at the start of `text`, as the settings and preferences
// the users edit by hand hold one: leading blanks and tabs, an optional sign,
// then the digits up to the first other character; 0 when there are no
// digits. Each caller says what becomes of a number outside Int's range.
template <typename Int>
constexpr Int LeadingNumber(std::string_view text, OutOfRange outOfRange) noexcept {
  static_assert(std::is_integral_v<Int> && std::is_signed_v<Int>);
  using Unsigned = std::make_unsigned_t<Int>;
  // The magnitude of the lowest value, one more than the highest.
  constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<Int>::max()) + 1;
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  std::uint64_t magnitude = 0;  // modulo 2^64, which is all wrapping needs
  bool beyondLimit = false;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const auto digit = static_cast<std::uint64_t>(text[at] - '0');
    if (magnitude > (kLimit - digit) / 10) beyondLimit = true;
    magnitude = magnitude * 10 + digit;
  }
  if (outOfRange == OutOfRange::Clamp) {
    if (beyondLimit || (!negative && magnitude >= kLimit)) {
      return negative ? std::numeric_limits<Int>::min() : std::numeric_limits<Int>::max();
    }
  }
  const std::uint64_t value = negative ? 0 - magnitude : magnitude;
  return static_cast<Int>(static_cast<Unsigned>(value));
}

}  // namespace korv
