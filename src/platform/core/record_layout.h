// How the launcher declares a fixed-layout record and proves, at compile
// time, that its bytes are where the other modules expect them.
//
// Records are exchanged byte for byte with separately built modules, so a
// field that moves by one byte corrupts every record silently. Each record
// is therefore declared without padding and followed by a check of its
// total size and of every field's offset and size, copied from the record's
// documented layout:
//
//   #pragma pack(push, 1)
//   struct CustomerRow {
//     korv::FixedText<7> code;             // bytes 0..6
//     std::int16_t branch;                 // bytes 7..8
//     std::int32_t visits;                 // bytes 9..12
//     korv::PackedDecimal<5, 2> balance;   // bytes 13..17
//   };
//   #pragma pack(pop)
//   KORV_CHECK_SIZE(CustomerRow, 18);
//   KORV_CHECK_FIELD(CustomerRow, code, 0, 7);
//   KORV_CHECK_FIELD(CustomerRow, branch, 7, 2);
//   KORV_CHECK_FIELD(CustomerRow, visits, 9, 4);
//   KORV_CHECK_FIELD(CustomerRow, balance, 13, 5);
//
// KORV_CHECK_SIZE also requires the record to be standard layout (so
// offsets are meaningful), trivially copyable (so memcpy is a valid copy)
// and of alignment 1 (so it really was declared inside the pack pragma and
// can sit at any offset of a buffer).
//
// Numeric fields of a packed record are usually not naturally aligned. Read
// and write them by value (row.visits = 3; int v = row.visits;); do not bind
// references or pointers to them.
#pragma once

#include <cstddef>
#include <type_traits>

#define KORV_CHECK_SIZE(Record, size)                                                            \
  static_assert(std::is_standard_layout_v<Record>, #Record " must be standard layout");          \
  static_assert(std::is_trivially_copyable_v<Record>, #Record " must be trivially copyable");    \
  static_assert(alignof(Record) == 1, #Record " must be declared inside #pragma pack(push, 1)"); \
  static_assert(sizeof(Record) == (size), #Record " must be " #size " bytes")

#define KORV_CHECK_FIELD(Record, field, offset, size)                                                     \
  static_assert(offsetof(Record, field) == (offset), #Record "::" #field " must start at byte " #offset); \
  static_assert(sizeof(Record::field) == (size), #Record "::" #field " must be " #size " bytes")
