// Reading a field of a packed record in a test.
//
// The launcher's records are packed (platform/core/record_layout.h), so a
// numeric field may sit at any address, and a reference bound to it is
// misaligned. EXPECT_EQ, emplace_back and the like take their arguments by
// reference; Field() hands them a copy instead:
//
//   EXPECT_EQ(Field(row.ITEMPOS), 4);
//   entries.emplace_back(Field(row.SORTSEQ), row.PROGID.str());
#pragma once

namespace korv::testing {

template <typename T>
constexpr T Field(T value) {
  return value;
}

}  // namespace korv::testing
