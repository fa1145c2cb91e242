#include "platform/core/compact_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/core/fixed_text.h"
#include "platform/core/queue.h"

namespace korv {
namespace {

// A record laid out as the launcher's are: packed, numbers unaligned between
// blank-padded texts, and bytes at its end that are no text.
#pragma pack(push, 1)
struct Entry {
  std::uint8_t kind = 0;
  std::int32_t control = 0;
  FixedText<20> code;
  std::int32_t position = 0;
  FixedText<60> name;
  FixedText<200> note;
  std::int16_t small = 0;
  std::uint8_t flag = 0;
};
#pragma pack(pop)

constexpr std::array<TextField, 3> TextFieldsOf(const Entry*) {
  return {KORV_TEXT_FIELD(Entry, code), KORV_TEXT_FIELD(Entry, name), KORV_TEXT_FIELD(Entry, note)};
}

std::string BytesOf(const Entry& entry) {
  return std::string(reinterpret_cast<const char*>(&entry), sizeof entry);
}

// The same operations on a CompactQueue and on a Queue must leave the same
// rows, byte for byte, in the same order.
void ExpectSameRows(const CompactQueue<Entry>& compact, const Queue<Entry>& plain) {
  ASSERT_EQ(compact.Records(), plain.Records());
  for (std::size_t pos = 1; pos <= plain.Records(); ++pos) {
    ASSERT_EQ(BytesOf(compact.Get(pos)), BytesOf(plain.Get(pos))) << "row " << pos;
  }
  std::size_t pos = 0;
  for (const Entry& entry : compact) {
    ASSERT_EQ(BytesOf(entry), BytesOf(plain.Get(++pos))) << "row " << pos << " by iteration";
  }
}

Entry FromBytes(const std::string& bytes) {
  Entry entry;
  std::memcpy(static_cast<void*>(&entry), bytes.data(), sizeof entry);
  return entry;
}

Entry Filled(char fill) { return FromBytes(std::string(sizeof(Entry), fill)); }

std::string Pattern(std::string_view unit) {
  std::string bytes;
  while (bytes.size() < sizeof(Entry)) bytes += unit;
  return bytes.substr(0, sizeof(Entry));
}

TEST(CompactQueue, RowsComeBackByteForByte) {
  struct Case {
    const char* what;
    Entry row;
  };
  Entry partly;
  partly.kind = 2;
  partly.control = 0x20202020;  // a number whose bytes are blanks
  partly.code = "001000";
  partly.position = 0x00200020;
  partly.name = "New  Customer...";                  // blanks inside the text
  partly.note = std::string_view("a\0b\0\0\0c", 7);  // NUL bytes are data
  partly.small = -1;
  partly.flag = 1;
  Entry endsInNul;  // a NUL before the padding is kept, and so is all after it
  endsInNul.code = std::string_view("0010\0", 5);
  endsInNul.name = std::string_view("Name\0\0 \0", 8);
  Entry full = Filled('x');
  full.control = -1;
  full.position = 0x7FFFFFFF;
  const Case cases[] = {
      {"blank texts, zero numbers", Entry{}},
      {"every field full", full},
      {"partly filled", partly},
      {"texts ending in NUL bytes", endsInNul},
      {"all blanks", Filled(' ')},
      {"all zero bytes", Filled('\0')},
      {"all 0xFF", Filled('\xFF')},
      {"blank and zero alternating", FromBytes(Pattern(std::string_view(" \0", 2)))},
      {"short runs between bytes", FromBytes(Pattern(std::string_view("a  \0\0b   ", 9)))},
      {"runs of three between bytes", FromBytes(Pattern(std::string_view("a   \0\0\0", 7)))},
  };
  CompactQueue<Entry> compact;
  Queue<Entry> plain;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    compact.Add(c.row);
    plain.Add(c.row);
    EXPECT_EQ(BytesOf(compact.Get(compact.Records())), BytesOf(c.row));
    EXPECT_EQ(compact.Field(compact.Records(), &Entry::name), c.row.name);
    EXPECT_EQ(compact.Field(compact.Records(), &Entry::note).view(), c.row.note.view());
  }
  ExpectSameRows(compact, plain);
  // Mostly blank rows take a fraction of their size; copies hold the same.
  EXPECT_LT(compact.CodeBytes(), sizeof(Entry) * std::size(cases));
  const CompactQueue<Entry> copy = compact;
  ExpectSameRows(copy, plain);
}

TEST(CompactQueue, KeepsQueueOrderingStabilityAndPositions) {
  // Many rows, over several chunks, in a random order with repeated keys,
  // and random bytes in the fields no key reads.
  std::mt19937 random(7);
  CompactQueue<Entry> compact;
  Queue<Entry> plain;
  const auto make = [&](int i) {
    Entry entry;
    entry.kind = static_cast<std::uint8_t>(random() % 4);
    entry.code = std::to_string(100000 + random() % 500);
    entry.position = static_cast<std::int32_t>(random() % 5);
    entry.name = "Entry " + std::to_string(i);
    if (random() % 3 == 0) entry.note = std::string(random() % 200, static_cast<char>('a' + random() % 26));
    entry.small = static_cast<std::int16_t>(i);
    return entry;
  };
  for (int i = 0; i < 3000; ++i) {
    const Entry entry = make(i);
    EXPECT_EQ(compact.Add(entry), plain.Add(entry));
  }
  const auto positionOf = KeyWithin{offsetof(Entry, position) + sizeof(std::int32_t),
                                    [](const Entry& e) { return std::int32_t{e.position}; }};
  const auto kindOf = [](const Entry& e) { return e.kind; };

  compact.Sort(&Entry::code, positionOf);
  plain.Sort(&Entry::code, positionOf);
  ExpectSameRows(compact, plain);
  compact.Sort(kindOf);  // stable: code and position order kept within a kind
  plain.Sort(kindOf);
  ExpectSameRows(compact, plain);

  compact.Sort(&Entry::code);
  plain.Sort(&Entry::code);
  for (const char* code : {"100000", "100250", "100499", "099999", "100500", ""}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(compact.FindSorted(&Entry::code, FixedText<20>(code)),
              plain.FindSorted(&Entry::code, FixedText<20>(code)));
    const std::size_t first = plain.Find(&Entry::code, FixedText<20>(code));
    EXPECT_EQ(compact.Find(&Entry::code, FixedText<20>(code)), first);
    EXPECT_EQ(compact.Find(&Entry::code, FixedText<20>(code), first + 1),
              plain.Find(&Entry::code, FixedText<20>(code), first + 1));
  }
  for (int i = 0; i < 300; ++i) {
    const Entry entry = make(10000 + i);
    EXPECT_EQ(compact.Add(entry, &Entry::code), plain.Add(entry, &Entry::code));
  }
  ExpectSameRows(compact, plain);

  // Rows written back longer and shorter, and rows removed, until the
  // codes left behind are copied into fresh chunks more than once.
  for (int round = 0; round < 4; ++round) {
    for (std::size_t pos = 1; pos <= plain.Records(); pos += 3) {
      Entry entry = plain.Get(pos);
      entry.note = round % 2 == 0 ? std::string(150, 'n') : std::string();
      entry.control = round * 1000 + static_cast<std::int32_t>(pos);
      compact.Put(pos, entry);
      plain.Put(pos, entry);
    }
    // A number written in place, and a text, which takes the row's way.
    for (std::size_t pos = 2; pos <= plain.Records(); pos += 7) {
      const std::int32_t number = -round - static_cast<std::int32_t>(pos);
      compact.PutAt(pos, offsetof(Entry, control), number);
      plain.Get(pos).control = number;
      const FixedText<60> name(std::string(pos % 61, 'p'));
      compact.PutAt(pos, offsetof(Entry, name), name);
      plain.Get(pos).name = name;
    }
    for (std::size_t pos = plain.Records(); pos > 0; pos -= std::min<std::size_t>(pos, 50)) {
      compact.Delete(pos);
      plain.Delete(pos);
    }
    ExpectSameRows(compact, plain);
  }
  EXPECT_LE(compact.ChunkBytes(), 3 * compact.CodeBytes() + 2 * 65536);

  compact.Free();
  EXPECT_EQ(compact.Records(), 0u);
  EXPECT_EQ(compact.begin(), compact.end());
  EXPECT_EQ(compact.FindSorted(&Entry::code, FixedText<20>("100000")), kNoPosition);
  compact.Add(make(1));  // the chunks kept by Free take the new rows
  EXPECT_EQ(compact.Records(), 1u);
}

TEST(CompactQueueDeathTest, PositionOutsideTheRowsStopsTheProgram) {
  CompactQueue<Entry> queue;
  queue.Add(Entry{});
  for (const std::size_t pos : {std::size_t{0}, std::size_t{2}}) {
    SCOPED_TRACE(pos);
    EXPECT_DEATH(queue.Get(pos), "position .* outside the rows 1..1");
    EXPECT_DEATH(queue.Field(pos, &Entry::code), "outside the rows");
    EXPECT_DEATH(queue.Put(pos, {}), "outside the rows");
    EXPECT_DEATH(queue.Delete(pos), "outside the rows");
  }
}

}  // namespace
}  // namespace korv
