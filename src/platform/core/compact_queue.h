// CompactQueue<Row>: a Queue of packed fixed-width records that keeps each
// row in a few bytes instead of sizeof(Row).
//
// Design:
// - Positions, the keyed insert, the searches and the stable sorts are those
//   of Queue (platform/core/queue.h), and so are its hard checks.
// - The records of the launcher are mostly blank padding: texts of 20 to 60
//   bytes hold 5 to 20, and whole fields are blank or 0. A row is kept as a
//   run-length code of its bytes: runs of blanks (0x20) and of zero bytes
//   become one byte each, everything else is kept as it is. Decoding gives
//   back the record byte for byte, whatever its bytes are; the code knows
//   nothing of the fields.
// - Rows are therefore read by value: Get decodes a copy, and a changed row
//   goes back with Put. No reference to a row inside the queue is handed
//   out, and iterating yields copies. Field decodes only the bytes up to the
//   end of one text field, for loops that need a row's name and little else.
// - The codes lie in chunks of up to 64 KiB that never move once filled; the
//   queue grows by adding a chunk, and only its table of row places (8 bytes
//   a row) is a vector. Sorting and inserting move places, not codes.
// - A row put back with a longer code than before goes to the end of the
//   last chunk and leaves its old code unused; once the unused bytes are more
//   than those in use, the codes are copied, in queue order, into new chunks.
// - Keys are taken out of a decoded row. A sort decodes each row once and
//   sorts the keys taken out; the searches decode, for each row they look
//   at, only as far as the key reaches: to the end of the field for a member
//   pointer to a text field, to `bytes` for a key made with KeyWithin, and
//   the whole row for any other callable.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/queue.h"

namespace korv {

// A key that reads only the first `bytes` bytes of a row, so that a search
// on a compact queue decodes no further. The callable must not read beyond
// them: the bytes after them are not those of the row.
template <typename Fn>
struct KeyWithin {
  std::size_t bytes;
  Fn key;

  template <typename Row>
  decltype(auto) operator()(const Row& row) const {
    return std::invoke(key, row);
  }
};
template <typename Fn>
KeyWithin(std::size_t, Fn) -> KeyWithin<Fn>;

template <typename Row>
class CompactQueue {
  static_assert(std::is_trivially_copyable_v<Row>, "a compact queue keeps rows as their bytes");
  static_assert(sizeof(Row) <= 8192, "a row's code must fit a chunk many times over");

 public:
  // An input iterator over copies of the rows, in queue order.
  class const_iterator {
   public:
    using value_type = Row;
    using difference_type = std::ptrdiff_t;
    using reference = Row;
    using iterator_category = std::input_iterator_tag;

    const_iterator() = default;
    Row operator*() const { return queue_->Get(index_ + 1); }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }

   private:
    friend class CompactQueue;
    const_iterator(const CompactQueue* queue, std::size_t index) : queue_(queue), index_(index) {}
    const CompactQueue* queue_ = nullptr;
    std::size_t index_ = 0;
  };

  std::size_t Records() const noexcept { return slots_.size(); }

  // A decoded copy of the row at pos.
  const Row Get(std::size_t pos) const {
    Decoded decoded;
    Decode(slots_[IndexOf(pos)], decoded, sizeof(Row));
    Row row;
    std::memcpy(static_cast<void*>(&row), decoded.bytes, sizeof row);
    return row;
  }

  // The text field `field` of the row at pos, decoding no further than the
  // field's end.
  template <typename Text>
  Text Field(std::size_t pos, Text Row::*field) const {
    static_assert(alignof(Text) == 1, "a field of a packed row: a text, read through its bytes");
    const std::size_t reach = Reach(field);
    Decoded decoded;
    Decode(slots_[IndexOf(pos)], decoded, reach);
    Text text;
    std::memcpy(static_cast<void*>(&text), decoded.bytes + reach - sizeof(Text), sizeof(Text));
    return text;
  }

  // Appends row and returns its position.
  std::size_t Add(const Row& row) {
    slots_.push_back(Store(row));
    return slots_.size();
  }

  // As Queue::Add(row, key): after the last row whose key is not greater.
  template <RowKey<Row> Key>
  std::size_t Add(const Row& row, Key key) {
    const auto& newKey = std::invoke(key, row);
    const std::size_t reach = Reach(key);
    Row scratch;
    // The first index whose key is greater than newKey.
    std::size_t low = 0, high = slots_.size();
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      Decode(slots_[middle], scratch, reach);
      if (newKey < std::invoke(key, std::as_const(scratch))) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    const Slot slot = Store(row);
    slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(low), slot);
    return low + 1;
  }

  // Replaces the row at pos.
  void Put(std::size_t pos, const Row& row) {
    Slot& slot = slots_[IndexOf(pos)];
    unsigned char code[kMaxCode];
    const std::size_t length = Encode(row, code);
    if (length <= slot.length) {
      std::memcpy(CodeOf(slot), code, length);
      unused_ += slot.length - length;
      live_ -= slot.length - length;
      slot.length = static_cast<std::uint16_t>(length);
      return;
    }
    unused_ += slot.length;
    live_ -= slot.length;
    slot = Append(code, length);
    if (unused_ > live_ && unused_ >= kChunkBytes) Repack();
  }

  // Removes the row at pos; the rows after it move up one position.
  void Delete(std::size_t pos) {
    const auto at = slots_.begin() + static_cast<std::ptrdiff_t>(IndexOf(pos));
    unused_ += at->length;
    live_ -= at->length;
    slots_.erase(at);
    if (unused_ > live_ && unused_ >= kChunkBytes) Repack();
  }

  // Removes all rows; the chunks are kept for the rows added next.
  void Free() noexcept {
    slots_.clear();
    for (Chunk& chunk : chunks_) chunk.used = 0;
    filling_ = 0;
    live_ = 0;
    unused_ = 0;
  }

  // Makes room in the table of places for `count` rows.
  void Reserve(std::size_t count) { slots_.reserve(count); }

  // As Queue::Prefetch: fetches the code of the row at pos.
  void Prefetch(std::size_t pos) const noexcept {
    if (pos == kNoPosition || pos > slots_.size()) return;
    const Slot& slot = slots_[pos - 1];
    const unsigned char* code = chunks_[slot.chunk].bytes.get() + slot.offset;
    __builtin_prefetch(code);
    __builtin_prefetch(code + slot.length - 1);
  }

  // As Queue::Find.
  template <RowKey<Row> Key, typename Value>
  std::size_t Find(Key key, const Value& value, std::size_t fromPos = 1) const {
    const std::size_t reach = Reach(key);
    Row scratch;
    for (std::size_t index = fromPos == kNoPosition ? 0 : fromPos - 1; index < slots_.size(); ++index) {
      Decode(slots_[index], scratch, reach);
      if (std::invoke(key, std::as_const(scratch)) == value) return index + 1;
    }
    return kNoPosition;
  }

  // As Queue::FindSorted.
  template <RowKey<Row> Key, typename Value>
  std::size_t FindSorted(Key key, const Value& value) const {
    const std::size_t reach = Reach(key);
    Row scratch;
    std::size_t low = 0, high = slots_.size();
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      Decode(slots_[middle], scratch, reach);
      if (std::invoke(key, std::as_const(scratch)) < value) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    if (low == slots_.size()) return kNoPosition;
    Decode(slots_[low], scratch, reach);
    return std::invoke(key, std::as_const(scratch)) == value ? low + 1 : kNoPosition;
  }

  // As Queue::Sort: stable, ascending by the first key, then by each
  // further one. Each row is decoded once and its keys kept for the sort.
  template <RowKey<Row> Key, RowKey<Row>... MoreKeys>
  void Sort(Key key, MoreKeys... moreKeys) {
    using Keys = std::tuple<KeyValue<Key>, KeyValue<MoreKeys>...>;
    struct Keyed {
      Keys keys;
      std::size_t index;
    };
    const std::size_t reach = std::max({Reach(key), Reach(moreKeys)...});
    std::vector<Keyed> keyed;
    keyed.reserve(slots_.size());
    Row scratch;
    for (std::size_t index = 0; index < slots_.size(); ++index) {
      Decode(slots_[index], scratch, reach);
      const Row& row = scratch;
      keyed.push_back({Keys(std::invoke(key, row), std::invoke(moreKeys, row)...), index});
    }
    // The index decides between equal keys, which keeps the sort stable.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& left, const Keyed& right) {
      if (KeysLess<0>(left.keys, right.keys)) return true;
      if (KeysLess<0>(right.keys, left.keys)) return false;
      return left.index < right.index;
    });
    std::vector<Slot> sorted;
    sorted.reserve(slots_.size());
    for (const Keyed& entry : keyed) sorted.push_back(slots_[entry.index]);
    slots_ = std::move(sorted);
  }

  const_iterator begin() const noexcept { return const_iterator(this, 0); }
  const_iterator end() const noexcept { return const_iterator(this, slots_.size()); }

  // The bytes the codes take, in use and in all, without the table of places.
  std::size_t CodeBytes() const noexcept { return live_; }
  std::size_t ChunkBytes() const noexcept {
    std::size_t bytes = 0;
    for (const Chunk& chunk : chunks_) bytes += chunk.size;
    return bytes;
  }

  CompactQueue() = default;
  CompactQueue(CompactQueue&& other) noexcept
      : slots_(std::move(other.slots_)),
        chunks_(std::move(other.chunks_)),
        filling_(std::exchange(other.filling_, 0)),
        live_(std::exchange(other.live_, 0)),
        unused_(std::exchange(other.unused_, 0)) {
    other.slots_.clear();
    other.chunks_.clear();
  }
  CompactQueue& operator=(CompactQueue&& other) noexcept {
    if (this != &other) {
      slots_ = std::exchange(other.slots_, {});
      chunks_ = std::exchange(other.chunks_, {});
      filling_ = std::exchange(other.filling_, 0);
      live_ = std::exchange(other.live_, 0);
      unused_ = std::exchange(other.unused_, 0);
    }
    return *this;
  }
  // A copy holds the codes in use, in queue order, and nothing more.
  CompactQueue(const CompactQueue& other) { other.CopyInto(*this); }
  CompactQueue& operator=(const CompactQueue& other) {
    if (this != &other) {
      CompactQueue copy(other);
      *this = std::move(copy);
    }
    return *this;
  }

 private:
  // Token bytes of the code: 0x00-0x7F a literal of 1 to 128 bytes that
  // follow, 0x80-0xBF a run of 1 to 64 blanks, 0xC0-0xFF of 1 to 64 zeros.
  static constexpr unsigned kLiteralMax = 128;
  static constexpr unsigned kRunMax = 64;
  static constexpr unsigned char kBlankRun = 0x80;
  static constexpr unsigned char kZeroRun = 0xC0;
  // A run this long ends a literal; a shorter one costs no less than it saves.
  static constexpr std::size_t kRunMin = 3;
  // A literal costs one token byte more than its bytes, and every literal but
  // the first follows a run that saved at least two.
  static constexpr std::size_t kMaxCode = sizeof(Row) + sizeof(Row) / kLiteralMax + 2;
  static constexpr std::size_t kFirstChunkBytes = 4096;
  static constexpr std::size_t kChunkBytes = 65536;
  static_assert(kMaxCode <= kFirstChunkBytes);

  struct Slot {
    std::uint32_t chunk;
    std::uint16_t offset;
    std::uint16_t length;
  };
  struct Chunk {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
    std::size_t used = 0;
  };

  template <typename Key>
  using KeyValue = std::remove_cvref_t<std::invoke_result_t<Key&, const Row&>>;

  std::size_t IndexOf(std::size_t pos) const {
    if (pos == kNoPosition || pos > slots_.size()) {
      // A hard check, written plainly as Queue's is.
      std::fprintf(stderr, "korv::CompactQueue: position %zu is outside the rows 1..%zu\n", pos,
                   slots_.size());
      std::abort();
    }
    return pos - 1;
  }

  // How many of a row's first bytes a key reads.
  template <typename Member>
  static std::size_t Reach(Member Row::*field) {
    if constexpr (std::is_member_object_pointer_v<Member Row::*>) {
      if constexpr (alignof(Member) == 1) {
        static const Row probe{};
        const auto* base = reinterpret_cast<const unsigned char*>(std::addressof(probe));
        const auto* at = reinterpret_cast<const unsigned char*>(std::addressof(probe.*field));
        return static_cast<std::size_t>(at - base) + sizeof(Member);
      }
    }
    return sizeof(Row);
  }
  template <typename Fn>
  static std::size_t Reach(const KeyWithin<Fn>& key) {
    return std::min(key.bytes, sizeof(Row));
  }
  template <typename Key>
  static std::size_t Reach(const Key&) {
    return sizeof(Row);
  }

  template <std::size_t I, typename Keys>
  static bool KeysLess(const Keys& left, const Keys& right) {
    const auto& l = std::get<I>(left);
    const auto& r = std::get<I>(right);
    if (l < r) return true;
    if constexpr (I + 1 == std::tuple_size_v<Keys>) {
      return false;
    } else {
      return !(r < l) && KeysLess<I + 1>(left, right);
    }
  }

  // Which bytes of a row are blanks and which are zeros, a bit for each.
  static constexpr std::size_t kMaskWords = (sizeof(Row) + 63) / 64;
  struct RunBytes {
    std::uint64_t blank[kMaskWords] = {};
    std::uint64_t zero[kMaskWords] = {};
    std::uint64_t either[kMaskWords] = {};
  };

  static void FindRunBytes(const unsigned char* bytes, RunBytes& found) {
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i blanks = _mm_set1_epi8(' ');
    const __m128i zeros = _mm_setzero_si128();
    for (; at + 16 <= sizeof(Row); at += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
      const auto blank =
          static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, blanks)) & 0xFFFF);
      const auto zero = static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, zeros)) & 0xFFFF);
      found.blank[at / 64] |= blank << (at % 64);
      found.zero[at / 64] |= zero << (at % 64);
    }
#endif
    for (; at < sizeof(Row); ++at) {
      found.blank[at / 64] |= static_cast<std::uint64_t>(bytes[at] == ' ') << (at % 64);
      found.zero[at / 64] |= static_cast<std::uint64_t>(bytes[at] == 0) << (at % 64);
    }
    for (std::size_t w = 0; w < kMaskWords; ++w) found.either[w] = found.blank[w] | found.zero[w];
  }

  // The first byte at or after `from` whose bit is set (or, with `clear`,
  // not set) in `mask`; sizeof(Row) when there is none.
  template <bool clear>
  static std::size_t NextBit(const std::uint64_t* mask, std::size_t from) {
    std::size_t w = from / 64;
    if (w >= kMaskWords) return sizeof(Row);
    std::uint64_t bits = (clear ? ~mask[w] : mask[w]) & (~std::uint64_t{0} << (from % 64));
    while (bits == 0) {
      if (++w == kMaskWords) return sizeof(Row);
      bits = clear ? ~mask[w] : mask[w];
    }
    return std::min(sizeof(Row), w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
  }

  static std::size_t PutLiteral(const unsigned char* bytes, std::size_t length, unsigned char* code,
                                std::size_t out) {
    while (length > 0) {
      const std::size_t piece = std::min<std::size_t>(length, kLiteralMax);
      code[out++] = static_cast<unsigned char>(piece - 1);
      std::memcpy(code + out, bytes, piece);
      out += piece;
      bytes += piece;
      length -= piece;
    }
    return out;
  }

  static std::size_t Encode(const Row& row, unsigned char* code) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(std::addressof(row));
    RunBytes runBytes;
    FindRunBytes(bytes, runBytes);
    std::size_t out = 0;
    std::size_t literal = 0;  // where the bytes start that go into the next literal
    std::size_t at = 0;
    for (;;) {
      at = NextBit<false>(runBytes.either, at);
      if (at == sizeof(Row)) break;
      const bool blank = bytes[at] == ' ';
      const std::size_t end = NextBit<true>(blank ? runBytes.blank : runBytes.zero, at);
      if (end - at < kRunMin && at != literal) {
        at = end;  // a short run inside a literal stays in it
        continue;
      }
      out = PutLiteral(bytes + literal, at - literal, code, out);
      const unsigned char token = blank ? kBlankRun : kZeroRun;
      for (std::size_t left = end - at; left > 0;) {
        const std::size_t piece = std::min<std::size_t>(left, kRunMax);
        code[out++] = static_cast<unsigned char>(token + piece - 1);
        left -= piece;
      }
      at = end;
      literal = at;
    }
    return PutLiteral(bytes + literal, sizeof(Row) - literal, code, out);
  }

  // Room for a decoded row: its bytes and those written past them, as the
  // decoder writes in steps of kStep bytes.
  static constexpr std::size_t kStep = 16;
  struct Decoded {
    alignas(16) unsigned char bytes[sizeof(Row) + kStep];
  };

  // Decodes the slot's code until at least `reach` bytes of the row are
  // done. Literals and runs are copied in whole steps, which reads up to a
  // step past a code (a chunk has that much room after its end) and writes
  // up to a step past the bytes a token stands for; the next token writes
  // its own bytes over them.
  void Decode(const Slot& slot, Decoded& into, std::size_t reach) const {
    static constexpr unsigned char kBlanks[kStep] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    static constexpr unsigned char kZeros[kStep] = {};
    const unsigned char* code = CodeOf(slot);
    unsigned char* out = into.bytes;
    for (std::size_t done = 0; done < reach;) {
      const unsigned token = *code++;
      if (token < kBlankRun) {
        const std::size_t length = token + 1;
        for (std::size_t k = 0; k < length; k += kStep) std::memcpy(out + done + k, code + k, kStep);
        code += length;
        done += length;
      } else {
        const std::size_t length = (token & (kRunMax - 1)) + 1;
        const unsigned char* fill = token < kZeroRun ? kBlanks : kZeros;
        for (std::size_t k = 0; k < length; k += kStep) std::memcpy(out + done + k, fill, kStep);
        done += length;
      }
    }
  }

  // Decodes the first `reach` bytes of the slot's row into row; the rest of
  // row is left as it was.
  void Decode(const Slot& slot, Row& row, std::size_t reach) const {
    Decoded decoded;
    Decode(slot, decoded, reach);
    std::memcpy(static_cast<void*>(std::addressof(row)), decoded.bytes, reach);
  }

  unsigned char* CodeOf(const Slot& slot) const { return chunks_[slot.chunk].bytes.get() + slot.offset; }

  Slot Store(const Row& row) {
    unsigned char code[kMaxCode];
    const std::size_t length = Encode(row, code);
    return Append(code, length);
  }

  Slot Append(const unsigned char* code, std::size_t length) {
    // Chunks are filled in turn; one kept by Free is filled again.
    while (filling_ < chunks_.size() && chunks_[filling_].size - chunks_[filling_].used < length) ++filling_;
    if (filling_ >= chunks_.size()) {
      const std::size_t size =
          chunks_.empty() ? kFirstChunkBytes : std::min(kChunkBytes, chunks_.back().size * 2);
      // A step more than its size, for the decoder's reads past the last code.
      chunks_.push_back({std::make_unique<unsigned char[]>(size + kStep), size, 0});
      filling_ = chunks_.size() - 1;
    }
    Chunk& chunk = chunks_[filling_];
    const Slot slot{static_cast<std::uint32_t>(filling_), static_cast<std::uint16_t>(chunk.used),
                    static_cast<std::uint16_t>(length)};
    std::memcpy(chunk.bytes.get() + chunk.used, code, length);
    chunk.used += length;
    live_ += length;
    return slot;
  }

  // Copies the codes in use, in queue order, into fresh chunks of `into`.
  void CopyInto(CompactQueue& into) const {
    into.slots_.reserve(slots_.size());
    for (const Slot& slot : slots_) into.slots_.push_back(into.Append(CodeOf(slot), slot.length));
  }

  void Repack() {
    CompactQueue packed;
    CopyInto(packed);
    *this = std::move(packed);
  }

  std::vector<Slot> slots_;
  std::vector<Chunk> chunks_;
  std::size_t filling_ = 0;  // the chunk that new codes go into
  std::size_t live_ = 0;     // bytes of the codes in use
  std::size_t unused_ = 0;   // bytes of chunks left behind by Put and Delete
};

}  // namespace korv
