/*
 * Pins down how text of any length becomes a field of fixed width and how such fields compare.
 * Storing pads with blanks and cuts long text without splitting a UTF-8 character; each source
 * type and both construction and assignment go through one table of cases. Reading can give all
 * bytes or the text without its padding. Comparison treats missing characters as blanks, so the
 * width of either side does not matter.
 */
#include "platform/core/fixed_text.h"

#include <gtest/gtest.h>

#include <compare>
#include <string>
#include <string_view>

namespace korv {
namespace {

using namespace std::string_view_literals;

// Fields are usable in constant expressions, e.g. for default records.
static_assert(FixedText<4>("ab") == "ab");
// Five bytes for a width of four: only half of the last character would fit, so it is dropped
// whole and a blank takes its place.
static_assert(FixedText<4>("abc\xC3\xA9").view() == "abc ");
static_assert(FixedText<3>().blank());

struct StoreCase {
  const char* what;
  std::string_view source;
  std::string_view expectedBytes;  // all 6 bytes of a FixedText<6>
};

// In "abcde" plus a 2-byte character the cut at 6 would keep one byte of it, so 5 bytes and a
// blank remain. Bytes that form no valid character are cut at the width alone.
const StoreCase kStoreCases[] = {
    {"short text is padded", "abc", "abc   "},
    {"empty text is all blanks", "", "      "},
    {"long text is cut", "abcdefgh", "abcdef"},
    {"leading blank is data", " qdtx", " qdtx "},
    {"NUL is data", "a\0b"sv, "a\0b   "sv},
    {"text that fits exactly", "ab\xF0\x9F\x98\x80", "ab\xF0\x9F\x98\x80"},
    {"2-byte char at the cut", "abcde\xC3\xA9", "abcde "},
    {"3-byte char at the cut", "abcd\xE2\x82\xAC", "abcd  "},
    {"4-byte char at the cut", "abc\xF0\x9F\x98\x80", "abc   "},
    {"invalid bytes kept as far as they fit", "abcd\xFF\xFE\xFD", "abcd\xFF\xFE"},
};

TEST(FixedText, StoringCutsAtWholeCharactersAndPadsWithBlanks) {
  for (const StoreCase& c : kStoreCases) {
    SCOPED_TRACE(c.what);
    const std::string asString(c.source);
    // Twenty bytes hold every source uncut, so any cutting happens when this field is copied into
    // the narrower one.
    const FixedText<20> wider(c.source);

    // Every way of storing text must follow the same rule. The field is
    // first filled, so padding that leaves old bytes behind shows up.
    FixedText<6> field("XXXXXX");
    field = c.source;
    EXPECT_EQ(field.view(), c.expectedBytes) << "from string_view";
    field = "XXXXXX";
    field = asString;
    EXPECT_EQ(field.view(), c.expectedBytes) << "from std::string";
    field = "XXXXXX";
    field = wider;
    EXPECT_EQ(field.view(), c.expectedBytes) << "from a wider field";
    EXPECT_EQ(FixedText<6>(c.source).view(), c.expectedBytes);
    EXPECT_EQ(FixedText<6>(asString).view(), c.expectedBytes);
    EXPECT_EQ(FixedText<6>(wider).view(), c.expectedBytes);
  }
}

TEST(FixedText, StoringFromCStringsAndNarrowerFields) {
  // A C string stops at its NUL; a string_view does not.
  FixedText<6> field = "ab\0cd";
  EXPECT_EQ(field.view(), "ab    ");
  // A null pointer is accepted and stored as blank text.
  field = static_cast<const char*>(nullptr);
  EXPECT_TRUE(field.blank());

  const FixedText<3> narrow("xyz");
  field = narrow;
  EXPECT_EQ(field.view(), "xyz   ");
  EXPECT_EQ(FixedText<6>(narrow).view(), "xyz   ");
}

TEST(FixedText, MembersSeeTheTextWithoutPadding) {
  FixedText<8> field(" Ab\xC3\xA9z");
  EXPECT_EQ(field.size(), 8u);
  EXPECT_EQ(field.view(), " Ab\xC3\xA9z  ");
  EXPECT_EQ(field.clip(), " Ab\xC3\xA9z");
  EXPECT_EQ(field.str(), std::string(" Ab\xC3\xA9z"));
  // Changing case touches ASCII letters only; the two bytes of the accented letter stay as they
  // are.
  EXPECT_EQ(field.upper(), " AB\xC3\xA9Z");
  EXPECT_EQ(field.lower(), " ab\xC3\xA9z");
  EXPECT_FALSE(field.empty());

  field.clear();
  EXPECT_EQ(field.view(), "        ");
  EXPECT_TRUE(field.empty());
  EXPECT_TRUE(field.blank());
  // The sv suffix keeps the NUL as one character. As a C string this would be empty text, and the
  // field would be blank.
  EXPECT_FALSE(FixedText<2>("\0"sv).blank()) << "NUL is not a blank";
}

struct CompareCase {
  std::string_view left;   // stored in a FixedText<6>
  std::string_view right;  // compared as text and as fields of other widths
  std::strong_ordering expected;
};

// The shorter side counts as padded: "ab\x01" sorts before "ab" because 0x01 is below a blank,
// 0x20. Bytes compare as unsigned, so 0xC3 comes after 'z' although it would be negative as a
// signed char.
const CompareCase kCompareCases[] = {
    {"qdtx", "qdtx", std::strong_ordering::equal},   {"qdtx", "qdtx   ", std::strong_ordering::equal},
    {"", "  ", std::strong_ordering::equal},         {"qdtx", " qdtx", std::strong_ordering::greater},
    {"qdtx", "qdtX", std::strong_ordering::greater}, {"ab", "abc", std::strong_ordering::less},
    {"ab\x01", "ab", std::strong_ordering::less},    {"\xC3\xA9", "z", std::strong_ordering::greater},
};

template <typename Other>
void ExpectComparison(const FixedText<6>& left, const Other& right, std::strong_ordering expected) {
  const bool equal = expected == 0;
  EXPECT_EQ(left == right, equal);
  // The operands are also swapped, since the field must compare the same way from the right-hand
  // side.
  EXPECT_EQ(right == left, equal);
  EXPECT_EQ(left != right, !equal);
  EXPECT_EQ(left <=> right, expected);
  EXPECT_EQ(left < right, expected < 0);
  EXPECT_EQ(right<left, expected> 0);
}

TEST(FixedText, ComparisonIgnoresTrailingBlanksOnlyWhateverTheWidths) {
  for (const CompareCase& c : kCompareCases) {
    SCOPED_TRACE(testing::Message() << '"' << c.left << "\" vs \"" << c.right << '"');
    const FixedText<6> left(c.left);
    ExpectComparison(left, c.right, c.expected);
    ExpectComparison(left, std::string(c.right), c.expected);
    ExpectComparison(left, FixedText<6>(c.right), c.expected);
    ExpectComparison(left, FixedText<12>(c.right), c.expected);
    // Five bytes are enough for every right-hand text in the table; only trailing blanks of "qdtx
    // " are cut, so the expected order still holds.
    ExpectComparison(left, FixedText<5>(c.right), c.expected);
  }
}

}  // namespace
}  // namespace korv
