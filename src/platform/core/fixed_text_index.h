// FixedTextIndex<N>: FixedText<N> values and the position each was first
// added with, for the loops that ask of every row of a long load whether
// its code was seen before, or where the row with that code is.
//
// Two values of the same width are equal exactly when their N bytes are
// (trailing blanks are padding in both), so the index keeps and compares the
// raw bytes: no text is built per lookup, the values sit in one array in the
// order added, and a small open-addressing table of hashes finds them, with
// no node per value. At most 2^32 - 1 values. Not thread-safe by itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/core/fixed_text.h"

namespace korv {

template <std::size_t N>
class FixedTextIndex {
 public:
  // Room for `count` values without growing.
  void Reserve(std::size_t count) {
    values_.reserve(count);
    while (slots_.size() < count * 2) Grow();
  }

  // Adds the value with its position; false, keeping the first position,
  // when the value was there already.
  bool Insert(const FixedText<N>& value, std::size_t position = 0) {
    if ((values_.size() + 1) * 2 > slots_.size()) Grow();
    const char* bytes = value.view().data();
    const std::size_t hash = Hash(bytes);
    std::uint64_t& slot = slots_[SlotFor(bytes, hash)];
    if (slot != kFree) return false;
    Value added;
    std::memcpy(added.bytes.data(), bytes, N);
    added.position = position;
    values_.push_back(added);
    slot = Tag(hash) | values_.size();
    return true;
  }

  bool Contains(const FixedText<N>& value) const { return Find(value).has_value(); }

  // The position the value was first added with.
  std::optional<std::size_t> Find(const FixedText<N>& value) const {
    if (slots_.empty()) return std::nullopt;
    const char* bytes = value.view().data();
    const std::uint64_t slot = slots_[SlotFor(bytes, Hash(bytes))];
    if (slot == kFree) return std::nullopt;
    return values_[(slot & kIndexMask) - 1].position;
  }

  std::size_t Size() const { return values_.size(); }

 private:
  struct Value {
    std::array<char, N> bytes;
    std::size_t position;
  };

  // A slot is free, or holds the upper half of its value's hash and the
  // value's index in values_ plus one. The table itself stays small, so a
  // lookup reads a value only when the hash halves agree.
  static constexpr std::uint64_t kFree = 0;
  static constexpr std::uint64_t kIndexMask = 0xFFFFFFFFull;
  static std::uint64_t Tag(std::size_t hash) { return static_cast<std::uint64_t>(hash) & ~kIndexMask; }

  // Eight bytes at a time, each word mixed in by a multiply.
  static std::size_t Hash(const char* bytes) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t hash = N;
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= N; at += sizeof(std::uint64_t)) {
      std::uint64_t word;
      std::memcpy(&word, bytes + at, sizeof word);
      hash = (hash ^ word) * kMultiplier;
      hash ^= hash >> 32;
    }
    if (at < N) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes + at, N - at);
      hash = (hash ^ word) * kMultiplier;
      hash ^= hash >> 32;
    }
    // A final mix so that every bit of the result depends on every byte:
    // the table uses the low bits and the tags the high ones.
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 33;
    return static_cast<std::size_t>(hash);
  }

  // The slot that holds these bytes, or the free slot where they would go.
  // There is always a free slot: the table is at most half full.
  std::size_t SlotFor(const char* bytes, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t tag = Tag(hash);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const std::uint64_t slot = slots_[at];
      if (slot == kFree) return at;
      if ((slot & ~kIndexMask) == tag &&
          std::memcmp(values_[(slot & kIndexMask) - 1].bytes.data(), bytes, N) == 0) {
        return at;
      }
    }
  }

  void Grow() {
    slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, kFree);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t index = 0; index < values_.size(); ++index) {
      const std::size_t hash = Hash(values_[index].bytes.data());
      std::size_t at = hash & mask;
      while (slots_[at] != kFree) at = (at + 1) & mask;
      slots_[at] = Tag(hash) | (index + 1);
    }
  }

  std::vector<Value> values_;         // in the order added
  std::vector<std::uint64_t> slots_;  // a power of two in size, or empty
};

}  // namespace korv
