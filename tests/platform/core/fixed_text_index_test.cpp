/*
 * Checks a map from fixed-width text to a position, first on padding and duplicates, then on
 * thousands of near-identical codes inserted from empty. A refused duplicate must leave the first
 * position in place.
 */
#include "platform/core/fixed_text_index.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace korv {
namespace {

TEST(FixedTextIndex, KeepsTheFirstPositionOfEachValueAndIgnoresPadding) {
  FixedTextIndex<6> index;
  EXPECT_FALSE(index.Contains("A1"));
  EXPECT_TRUE(index.Insert("A1", 1));
  EXPECT_TRUE(index.Insert(" A1", 2));  // a leading blank is text
  EXPECT_FALSE(index.Insert("A1   ", 3));
  EXPECT_EQ(index.Find("A1"), 1u);
  EXPECT_EQ(index.Find(" A1"), 2u);
  EXPECT_FALSE(index.Find("A"));
  EXPECT_FALSE(index.Find("A12"));
  EXPECT_EQ(index.Size(), 2u);
}

TEST(FixedTextIndex, FindsEveryValueAfterGrowingFromEmpty) {
  // Codes that differ only in their last characters, as item numbers do.
  FixedTextIndex<20> index;
  constexpr int kValues = 5000;
  char code[16];
  for (int i = 0; i < kValues; ++i) {
    std::snprintf(code, sizeof code, "%06d", i * 7);
    ASSERT_TRUE(index.Insert(code, static_cast<std::size_t>(i))) << code;
  }
  EXPECT_EQ(index.Size(), static_cast<std::size_t>(kValues));
  for (int i = 0; i < kValues; ++i) {
    std::snprintf(code, sizeof code, "%06d", i * 7);
    ASSERT_EQ(index.Find(code), static_cast<std::size_t>(i)) << code;
    // Stored codes are multiples of 7, so one more is never among them: 000007 is stored, 000008
    // is not. Such close neighbours show that lookup compares the text in full.
    std::snprintf(code, sizeof code, "%06d", i * 7 + 1);
    ASSERT_FALSE(index.Contains(code)) << code;
  }
}

}  // namespace
}  // namespace korv
