// CompactQueue<Row>: a Queue of packed fixed-width records that keeps each
// row in a few bytes instead of sizeof(Row).
//
// Design:
// - Positions, the keyed insert, the searches and the stable sorts are those
//   of Queue (platform/core/queue.h), and so are its hard checks.
// - The records of the launcher are mostly blank padding: texts of 20 to 60
//   bytes hold 5 to 20, and some are always blank. A row type names its text
//   fields (TextFieldsOf, found by argument-dependent lookup, listing them
//   in the order of the record); a row is kept as its other bytes as they
//   are, the length of each text without its trailing blanks, and those
//   texts. Decoding gives back the record byte for byte, whatever its bytes
//   are: trailing blanks are all a text loses, and they are put back.
// - Rows are therefore read by value: Get decodes a copy, and a changed row
//   goes back with Put. No reference to a row inside the queue is handed
//   out, and iterating yields copies. Field decodes one text field only.
// - The codes lie in chunks of up to 64 KiB that never move once filled; the
//   queue grows by adding a chunk, and only its table of row places (8 bytes
//   a row) is a vector. Sorting and inserting move places, not codes.
// - A row put back whose code is no longer than before takes its old place
//   (a changed number, for one); a longer one goes to the end of the last
//   chunk and leaves its old code unused. Once the unused bytes are more
//   than those in use, the codes are copied, in queue order, into new chunks.
// - Keys are taken out of a decoded row. A sort decodes each row once and
//   sorts the keys taken out; the searches decode, for each row they look
//   at, only as far as the key reaches: the field itself for a member
//   pointer to a text field, `bytes` for a key made with KeyWithin, and the
//   whole row for any other callable.
#pragma once

#include <algorithm>
#include <array>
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

// A text field of a row type kept in a CompactQueue: where it starts and
// how many bytes it has.
struct TextField {
  std::size_t offset;
  std::size_t width;
};
#define KORV_TEXT_FIELD(Row, field) \
  ::korv::TextField { offsetof(Row, field), sizeof(Row::field) }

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
  static constexpr auto kTexts = TextFieldsOf(static_cast<const Row*>(nullptr));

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
    Row row;
    Decode(slots_[IndexOf(pos)], row, sizeof(Row));
    return row;
  }

  // The text field `field` of the row at pos, decoding no further than the
  // field's end.
  template <typename Text>
  Text Field(std::size_t pos, Text Row::*field) const {
    static_assert(alignof(Text) == 1, "a field of a packed row: a text, read through its bytes");
    const std::size_t offset = Reach(field) - sizeof(Text);
    const Slot& slot = slots_[IndexOf(pos)];
    const unsigned char* code = CodeOf(slot);
    std::size_t at = kRawBytes + kTexts.size();
    for (std::size_t k = 0; k < kTexts.size(); ++k) {
      if (kTexts[k].offset == offset && kTexts[k].width == sizeof(Text)) {
        Text text;
        PutText<sizeof(Text)>(reinterpret_cast<unsigned char*>(&text), code + at, code[kRawBytes + k]);
        return text;
      }
      at += code[kRawBytes + k];
    }
    Row row;  // not one of the row's text fields
    Decode(slot, row, offset + sizeof(Text));
    return row.*field;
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
    // The first index whose key is greater than newKey.
    const std::size_t low = FirstIndexWhose(key, [&](const auto& existing) { return newKey < existing; });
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

  // Writes value's bytes at `offset` of the row at pos, as Get, changing
  // them and Put would. Bytes outside the row's text fields (a number) are
  // kept as they are in the code, so they are written there in place.
  template <typename Value>
  void PutAt(std::size_t pos, std::size_t offset, const Value& value) {
    static_assert(std::is_trivially_copyable_v<Value>);
    const std::size_t index = IndexOf(pos);
    if (offset + sizeof(Value) > sizeof(Row)) {
      std::fprintf(stderr, "korv::CompactQueue: bytes %zu..%zu are outside a row of %zu\n", offset,
                   offset + sizeof(Value), sizeof(Row));
      std::abort();
    }
    if (const std::size_t raw = RawOffsetOf(offset, sizeof(Value)); raw != kNotRaw) {
      std::memcpy(CodeOf(slots_[index]) + raw, &value, sizeof(Value));
      return;
    }
    Row row = Get(pos);
    std::memcpy(reinterpret_cast<unsigned char*>(&row) + offset, &value, sizeof(Value));
    Put(pos, row);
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
    const std::size_t low = FirstIndexWhose(key, [&](const auto& existing) { return !(existing < value); });
    if (low == slots_.size()) return kNoPosition;
    Row scratch;
    Decode(slots_[low], scratch, Reach(key));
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
  // The first index whose key satisfies `wanted`, by binary search: the keys
  // must be ordered so that `wanted` is false for a first run of rows and
  // true for the rest. Each row looked at is decoded only as far as the key.
  template <typename Key, typename Wanted>
  std::size_t FirstIndexWhose(Key& key, const Wanted& wanted) const {
    const std::size_t reach = Reach(key);
    Row scratch;
    std::size_t low = 0, high = slots_.size();
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      Decode(slots_[middle], scratch, reach);
      if (wanted(std::invoke(key, std::as_const(scratch)))) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return low;
  }

  // A row's bytes in order, as runs of bytes kept as they are and text fields.
  struct Segment {
    std::size_t offset;
    std::size_t width;
    bool text;
    std::size_t index;  // of a text, in kTexts
  };
  static constexpr std::size_t CountSegments() {
    std::size_t count = 0;
    std::size_t at = 0;
    for (const TextField& text : kTexts) {
      if (text.offset > at) ++count;
      ++count;
      at = text.offset + text.width;
    }
    return count + (at < sizeof(Row) ? 1 : 0);
  }
  static constexpr std::array<Segment, CountSegments()> MakeSegments() {
    std::array<Segment, CountSegments()> segments{};
    std::size_t count = 0;
    std::size_t at = 0;
    for (std::size_t k = 0; k < kTexts.size(); ++k) {
      if (kTexts[k].offset > at) segments[count++] = {at, kTexts[k].offset - at, false, 0};
      segments[count++] = {kTexts[k].offset, kTexts[k].width, true, k};
      at = kTexts[k].offset + kTexts[k].width;
    }
    if (at < sizeof(Row)) segments[count++] = {at, sizeof(Row) - at, false, 0};
    return segments;
  }
  static constexpr bool TextsInOrder() {
    std::size_t at = 0;
    for (const TextField& text : kTexts) {
      if (text.offset < at || text.width == 0 || text.width > 255 || text.offset + text.width > sizeof(Row)) {
        return false;
      }
      at = text.offset + text.width;
    }
    return true;
  }
  static_assert(TextsInOrder(), "text fields in record order, within the row, of 1 to 255 bytes");
  static constexpr auto kSegments = MakeSegments();
  static constexpr std::size_t RawBytes() {
    std::size_t bytes = sizeof(Row);
    for (const TextField& text : kTexts) bytes -= text.width;
    return bytes;
  }
  // A code: the bytes outside the texts, one length for each text, the texts.
  static constexpr std::size_t kRawBytes = RawBytes();
  static constexpr std::size_t kMaxCode = sizeof(Row) + kTexts.size();
  // Where the bytes [offset, offset + size) of a row are in its code, when
  // they lie in one run of bytes outside the texts; kNotRaw otherwise.
  static constexpr std::size_t kNotRaw = static_cast<std::size_t>(-1);
  static constexpr std::size_t RawOffsetOf(std::size_t offset, std::size_t size) {
    std::size_t raw = 0;
    for (const Segment& segment : kSegments) {
      if (segment.text) continue;
      if (offset >= segment.offset && offset + size <= segment.offset + segment.width) {
        return raw + offset - segment.offset;
      }
      raw += segment.width;
    }
    return kNotRaw;
  }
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

  // How many of the `width` bytes at `text` are left without the trailing
  // blanks: sixteen, then eight at a time, the last word that is not all blanks telling
  // by its highest byte that is not a blank where the text ends.
  static std::size_t ClippedLength(const unsigned char* text, std::size_t width) {
    constexpr std::uint64_t kEightBlanks = 0x2020202020202020ULL;
    std::size_t length = width;
    for (; length >= 16; length -= 16) {
      std::uint64_t words[2];
      std::memcpy(words, text + length - 16, sizeof words);
      if (((words[0] ^ kEightBlanks) | (words[1] ^ kEightBlanks)) != 0) break;
    }
    for (; length >= 8; length -= 8) {
      std::uint64_t word;
      std::memcpy(&word, text + length - 8, sizeof word);
      if (const std::uint64_t others = word ^ kEightBlanks; others != 0) {
        if constexpr (std::endian::native == std::endian::little) {
          return length - static_cast<std::size_t>(std::countl_zero(others)) / 8;
        } else {
          break;
        }
      }
    }
    while (length > 0 && text[length - 1] == ' ') --length;
    return length;
  }

#if defined(__SSE2__)
  // The bits of the 16 bytes at `at` that are not blanks, byte 0 lowest.
  static unsigned OthersThanBlanks(const unsigned char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')))) & 0xFFFFu;
  }
#endif

  // ClippedLength of a text field of Width bytes. Sixteen bytes at a time
  // from its end (the first sixteen overlap those after them when Width is
  // not a multiple), the highest byte that is not a blank telling where the
  // text ends.
  template <std::size_t Width>
  static std::size_t ClippedLengthOf(const unsigned char* text) {
#if defined(__SSE2__)
    if constexpr (Width >= 16) {
      for (std::size_t start = Width - 16;; start = start >= 16 ? start - 16 : 0) {
        if (const unsigned others = OthersThanBlanks(text + start); others != 0) {
          return start + 16 - static_cast<std::size_t>(std::countl_zero(others << 16));
        }
        if (start == 0) return 0;
      }
    }
#endif
    return ClippedLength(text, Width);
  }

  // Writes a text field of Width bytes: the first `length` bytes from
  // `from`, blanks after them: blanks over the whole field first, then the
  // text, which takes fewer instructions than masking wider moves would.
  template <std::size_t Width>
  static void PutText(unsigned char* to, const unsigned char* from, std::size_t length) {
    std::memset(to, ' ', Width);
    CopyBytes(to, from, std::min(length, Width));
  }

  // Copies n bytes, a few at a time and never past them on either side.
  static void CopyBytes(unsigned char* to, const unsigned char* from, std::size_t n) {
    if (n >= 8) {
      for (std::size_t k = 0; k + 8 < n; k += 8) std::memcpy(to + k, from + k, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n >= 2) {
      std::memcpy(to, from, 2);
      std::memcpy(to + n - 2, from + n - 2, 2);
    } else if (n == 1) {
      *to = *from;
    }
  }

  // Calls step.template operator()<segment>() for each segment in order;
  // each call sees its segment's offset and width as constants.
  template <typename Step, std::size_t... I>
  static void EachSegment(Step&& step, std::index_sequence<I...>) {
    (step.template operator()<kSegments[I]>(), ...);
  }
  template <typename Step>
  static void EachSegment(Step&& step) {
    EachSegment(std::forward<Step>(step), std::make_index_sequence<kSegments.size()>());
  }

  static std::size_t Encode(const Row& row, unsigned char* code) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(std::addressof(row));
    std::size_t raw = 0;
    std::size_t out = kRawBytes + kTexts.size();
    EachSegment([&]<Segment segment>() {
      if constexpr (segment.text) {
        const std::size_t length = ClippedLengthOf<segment.width>(bytes + segment.offset);
        code[kRawBytes + segment.index] = static_cast<unsigned char>(length);
        // The whole field: what lies past its length is written over by the
        // texts after it, or is past the code's end, and the code has room
        // for all of every text.
        std::memcpy(code + out, bytes + segment.offset, segment.width);
        out += length;
      } else {
        std::memcpy(code + raw, bytes + segment.offset, segment.width);
        raw += segment.width;
      }
    });
    return out;
  }

  // Decodes the segments of the slot's row that start below `reach` into
  // row; the rest of row is left as it was.
  void Decode(const Slot& slot, Row& row, std::size_t reach) const {
    const unsigned char* code = CodeOf(slot);
    auto* bytes = reinterpret_cast<unsigned char*>(std::addressof(row));
    std::size_t raw = 0;
    std::size_t at = kRawBytes + kTexts.size();
    EachSegment([&]<Segment segment>() {
      if constexpr (segment.text) {
        const std::size_t length = code[kRawBytes + segment.index];
        if (segment.offset < reach) PutText<segment.width>(bytes + segment.offset, code + at, length);
        at += length;
      } else {
        if (segment.offset < reach) std::memcpy(bytes + segment.offset, code + raw, segment.width);
        raw += segment.width;
      }
    });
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
      chunks_.push_back({std::make_unique_for_overwrite<unsigned char[]>(size), size, 0});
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
