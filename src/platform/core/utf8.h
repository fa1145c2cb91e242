// Where UTF-8 characters begin and end inside a run of bytes.
//
// The launcher's text lives in fixed-width byte fields, so text is often cut
// to fit. These functions tell a cut where a character boundary is, so the
// cut never leaves half a character behind. They only look at bytes; they
// never change or "repair" them.
//
// A well-formed sequence follows the Unicode table of well-formed UTF-8 byte
// sequences: no overlong forms, no surrogates, nothing above U+10FFFF. Any
// byte that does not start a well-formed sequence is treated as a unit of
// its own, one byte long, so foreign data passes through untouched.
#pragma once

#include <cstddef>
#include <string_view>

namespace korv {

inline constexpr std::size_t kMaxUtf8SequenceBytes = 4;

constexpr bool IsUtf8Continuation(char byte) noexcept {
  return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

// Length of the well-formed sequence that starts at text[pos], or 0 when the
// bytes there (including a sequence cut short by the end of text) are not
// one. pos must be inside text.
constexpr std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) noexcept {
  const auto byteAt = [&](std::size_t index) -> unsigned { return static_cast<unsigned char>(text[index]); };
  const unsigned lead = byteAt(pos);
  if (lead < 0x80u) {
    return 1;
  }

  // Each lead byte fixes the length and the allowed range of the second
  // byte; the third and fourth bytes are plain continuations.
  std::size_t length = 0;
  unsigned secondLow = 0x80u;
  unsigned secondHigh = 0xBFu;
  if (lead >= 0xC2u && lead <= 0xDFu) {
    length = 2;
  } else if (lead == 0xE0u) {
    length = 3;
    secondLow = 0xA0u;  // below is an overlong form
  } else if (lead == 0xEDu) {
    length = 3;
    secondHigh = 0x9Fu;  // above are surrogates
  } else if (lead >= 0xE1u && lead <= 0xEFu) {
    length = 3;
  } else if (lead == 0xF0u) {
    length = 4;
    secondLow = 0x90u;  // below is an overlong form
  } else if (lead >= 0xF1u && lead <= 0xF3u) {
    length = 4;
  } else if (lead == 0xF4u) {
    length = 4;
    secondHigh = 0x8Fu;  // above is past U+10FFFF
  } else {
    return 0;
  }

  if (text.size() - pos < length) {
    return 0;
  }
  const unsigned second = byteAt(pos + 1);
  if (second < secondLow || second > secondHigh) {
    return 0;
  }
  for (std::size_t index = pos + 2; index < pos + length; ++index) {
    if (!IsUtf8Continuation(text[index])) {
      return 0;
    }
  }
  return length;
}

// The largest cut position <= pos that does not fall inside a well-formed
// character of text. Bytes that belong to no well-formed character may be
// cut anywhere. pos is clamped to text.size().
constexpr std::size_t Utf8BoundaryAtOrBefore(std::string_view text, std::size_t pos) noexcept {
  if (pos >= text.size()) {
    return text.size();
  }
  if (!IsUtf8Continuation(text[pos])) {
    return pos;
  }
  // A character that straddles pos starts at most three bytes earlier, at
  // the nearest byte that is not a continuation.
  for (std::size_t back = 1; back < kMaxUtf8SequenceBytes && back <= pos; ++back) {
    const std::size_t start = pos - back;
    if (IsUtf8Continuation(text[start])) {
      continue;
    }
    const std::size_t length = Utf8SequenceLength(text, start);
    return start + length > pos ? start : pos;
  }
  return pos;
}

}  // namespace korv
