// FixedText<N>: a text field of exactly N bytes, padded with blanks, as it
// sits inside the launcher's fixed-layout records.
//
// The object is nothing but its N bytes (trivially copyable, standard
// layout, alignment 1), so it can be placed at any offset of a packed record
// and copied with memcpy to and from other modules.
//
// Rules for the bytes:
// - Text is UTF-8. Storing longer text cuts it to N bytes, but never inside
//   a character: the cut backs up to the last whole character and the rest
//   is padded with blanks, because half a character would be corrupt data.
// - Bytes that are not valid UTF-8 are stored as they are, as long as they
//   fit; the launcher passes on what it received and never "repairs" data.
// - Only the blank (0x20) is padding. A NUL byte is data, not an end mark.
//
// Comparisons (==, <, <=>) with another FixedText of any width or with any
// string view ignore trailing blanks and are otherwise exact and byte-wise:
// "qdtx" == "qdtx   ", but " qdtx" != "qdtx". Ordering is as if the shorter
// text were padded with blanks, so two fields of the same width order like
// their raw bytes.
#pragma once

#include <compare>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/text.h"

namespace korv {

template <std::size_t N>
class FixedText {
  static_assert(N > 0, "a fixed text field holds at least one byte");

 public:
  // A new field is blank, as an unused record field is.
  constexpr FixedText() noexcept { clear(); }

  // Implicit, so that records can be filled with plain text, e.g.
  // Customer{.code = "K100"}.
  constexpr FixedText(std::string_view text) noexcept { Store(text); }
  // A null pointer stores a blank field.
  constexpr FixedText(const char* text) noexcept { Store(ViewOf(text)); }
  constexpr FixedText(const std::string& text) noexcept { Store(text); }
  template <std::size_t M>
  constexpr FixedText(const FixedText<M>& other) noexcept {
    Store(other.clip());
  }

  constexpr FixedText& operator=(std::string_view text) noexcept {
    Store(text);
    return *this;
  }
  constexpr FixedText& operator=(const char* text) noexcept {
    Store(ViewOf(text));
    return *this;
  }
  constexpr FixedText& operator=(const std::string& text) noexcept {
    Store(text);
    return *this;
  }
  template <std::size_t M>
  constexpr FixedText& operator=(const FixedText<M>& other) noexcept {
    Store(other.clip());
    return *this;
  }

  static constexpr std::size_t size() noexcept { return N; }

  // All N bytes, padding included.
  constexpr std::string_view view() const noexcept { return std::string_view(bytes_, N); }
  // The text without its trailing blanks.
  constexpr std::string_view clip() const noexcept { return ClipRight(view()); }
  std::string str() const { return std::string(clip()); }

  constexpr void clear() noexcept {
    if (!std::is_constant_evaluated()) {
      std::memset(bytes_, kBlank, N);
      return;
    }
    for (char& byte : bytes_) {
      byte = kBlank;
    }
  }
  constexpr bool blank() const noexcept { return clip().empty(); }
  constexpr bool empty() const noexcept { return blank(); }

  // The clipped text with ASCII letters mapped; other bytes are unchanged.
  std::string upper() const { return AsciiUpper(clip()); }
  std::string lower() const { return AsciiLower(clip()); }

  template <std::size_t M>
  constexpr bool operator==(const FixedText<M>& other) const noexcept {
    // Two fields of one width hold equal texts exactly when their bytes are
    // equal, padding included; comparing them whole needs no search for
    // their ends, and the compiler does it in a few instructions.
    if constexpr (M == N) {
      if (!std::is_constant_evaluated()) return std::memcmp(bytes_, other.view().data(), N) == 0;
    }
    return clip() == other.clip();
  }
  constexpr bool operator==(std::string_view other) const noexcept { return clip() == ClipRight(other); }
  template <std::size_t M>
  constexpr std::strong_ordering operator<=>(const FixedText<M>& other) const noexcept {
    return ComparePadded(view(), other.view());
  }
  constexpr std::strong_ordering operator<=>(std::string_view other) const noexcept {
    return ComparePadded(view(), other);
  }

 private:
  static constexpr std::string_view ViewOf(const char* text) noexcept {
    return text == nullptr ? std::string_view() : std::string_view(text);
  }

  constexpr void Store(std::string_view text) noexcept {
    const std::string_view kept = CutUtf8(text, N);
    if (!std::is_constant_evaluated()) {
      // memmove, because text may lie within this very field.
      if (!kept.empty()) {
        std::memmove(bytes_, kept.data(), kept.size());
      }
      std::memset(bytes_ + kept.size(), kBlank, N - kept.size());
      return;
    }
    // Copying front to back is safe even when text lies further on in this
    // very field.
    std::size_t index = 0;
    for (; index < kept.size(); ++index) {
      bytes_[index] = kept[index];
    }
    for (; index < N; ++index) {
      bytes_[index] = kBlank;
    }
  }

  char bytes_[N];
};

static_assert(sizeof(FixedText<20>) == 20);
static_assert(alignof(FixedText<20>) == 1);
static_assert(std::is_trivially_copyable_v<FixedText<20>>);
static_assert(std::is_standard_layout_v<FixedText<20>>);

}  // namespace korv
