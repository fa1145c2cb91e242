// The two low-level aids of the menu build's passes, kept here so that the
// passes read as placement rules:
//
// - ByteKey20: a 20-byte text field (an item or parent number) held as
//   three whole numbers whose order is the order of the field's bytes, so
//   a sort by parent number compares three words instead of twenty bytes.
// - PrefetchForRead: asks the processor to fetch memory that is about to be
//   read. The passes visit the rows in an order far from their order in
//   memory, and fetch a row a few steps ahead.
//
// Both have a portable fallback: the words are assembled byte by byte where
// the compiler offers no byte swap, and the prefetch does nothing where it
// offers no hint. Either way the results are the same; only the speed differs.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>

namespace menu {

// The `Word` whose bytes, most significant first, are those at `bytes`.
template <typename Word>
Word LoadBigEndian(const char* bytes) {
  static_assert(sizeof(Word) == 4 || sizeof(Word) == 8);
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    return word;
  } else {
#if defined(__GNUC__) || defined(__clang__)
    if constexpr (sizeof(Word) == 8) return __builtin_bswap64(word);
    return __builtin_bswap32(word);
#else
    word = 0;
    for (std::size_t i = 0; i < sizeof word; ++i) {
      word = static_cast<Word>((word << 8) | static_cast<unsigned char>(bytes[i]));
    }
    return word;
#endif
  }
}

struct ByteKey20 {
  std::uint64_t high = 0;
  std::uint64_t middle = 0;
  std::uint32_t low = 0;

  static ByteKey20 Of(const char* bytes) {
    return {LoadBigEndian<std::uint64_t>(bytes), LoadBigEndian<std::uint64_t>(bytes + 8),
            LoadBigEndian<std::uint32_t>(bytes + 16)};
  }

  friend bool operator==(const ByteKey20&, const ByteKey20&) = default;
  friend bool operator<(const ByteKey20& a, const ByteKey20& b) {
    return std::tie(a.high, a.middle, a.low) < std::tie(b.high, b.middle, b.low);
  }
};

// A hint that the bytes at `address` are about to be read.
inline void PrefetchForRead(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

}  // namespace menu
