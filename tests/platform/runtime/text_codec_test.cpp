/*
 * Checks how raw bytes become UTF-8 text and how that text goes back to bytes. DecodeText is run
 * over a table of inputs and must report the text, the encoding it settled on and whether a byte
 * order mark was removed. The Windows-1252 functions are then tested alone: once as a round trip
 * over the 256 byte values, once for characters that have no byte there. The tests share no state,
 * so they can run in any order.
 */
#include "platform/runtime/text_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace korv {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  // Expected output is UTF-8 whichever encoding was detected, so the 1252 byte E9 must come out as
  // C3 A9.
  std::string text;
  TextEncoding encoding;
  bool hasBom;
};

TEST(CodecDecode, DetectsUtf8ElseWindows1252) {
  // Literals are split before a letter such as "e" because a \x escape takes in each hex digit
  // that follows. One invalid sequence turns the whole input into Windows-1252, byte by byte: C0
  // AF gives U+00C0 and U+00AF, written C3 80 C2 AF.
  const DecodeCase cases[] = {
      {"ascii", "plain text", "plain text", TextEncoding::Utf8, false},
      {"utf-8 accent",
       "Ren\xC3\xA9"
       "e",
       "Ren\xC3\xA9"
       "e",
       TextEncoding::Utf8, false},
      {"utf-8 four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", TextEncoding::Utf8, false},
      {"utf-8 bom",
       "\xEF\xBB\xBF"
       "abc",
       "abc", TextEncoding::Utf8, true},
      {"1252 accent",
       "Ren\xE9"
       "e",
       "Ren\xC3\xA9"
       "e",
       TextEncoding::Windows1252, false},
      {"1252 euro, quote, S caron, Y diaeresis", "\x80\x92\x8A\x9F",
       "\xE2\x82\xAC\xE2\x80\x99\xC5\xA0\xC5\xB8", TextEncoding::Windows1252, false},
      {"1252 undefined bytes are C1 controls", "\x81\x8D\x8F\x90\x9D",
       "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", TextEncoding::Windows1252, false},
      {"overlong slash is not utf-8", "\xC0\xAF", "\xC3\x80\xC2\xAF", TextEncoding::Windows1252, false},
      {"surrogate is not utf-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", TextEncoding::Windows1252,
       false},
      {"above U+10FFFF is not utf-8", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC",
       TextEncoding::Windows1252, false},
      {"sequence cut at the end", "ab\xC3", "ab\xC3\x83", TextEncoding::Windows1252, false},
      {"bom bytes of a 1252 file stay text", "\xEF\xBB\xBF\xE9", "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xA9",
       TextEncoding::Windows1252, false},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedText decoded = DecodeText(c.bytes);
    EXPECT_EQ(decoded.text, c.text);
    EXPECT_EQ(decoded.encoding, c.encoding);
    EXPECT_EQ(decoded.hasBom, c.hasBom);
  }
}

TEST(CodecWindows1252, EveryByteSurvivesDecodeAndEncode) {
  std::string all;
  // The counter is an int because a char could not reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
  }
  const std::string text = DecodeWindows1252(all);
  EXPECT_TRUE(IsValidUtf8(text));
  EXPECT_EQ(EncodeWindows1252(text), all);
}

TEST(CodecWindows1252, UnrepresentableCharacterBecomesOneQuestionMark) {
  const struct {
    const char* name;
    std::string text;
    std::string bytes;
  } cases[] = {
      {"latin and punctuation", "Zo\xC3\xAB \xE2\x82\xAC \xE2\x80\x99", "Zo\xEB \x80 \x92"},
      {"cjk",
       "a\xE6\x97\xA5"
       "b",
       "a?b"},
      {"emoji",
       "a\xF0\x9F\x98\x80"
       "b",
       "a?b"},
      {"U+0080 is not the euro byte", "\xC2\x80", "?"},
      {"malformed input byte",
       "a\xFF"
       "b",
       "a?b"},
  };
  // A multi-byte character must give one "?", not one for each of its bytes: the three bytes E6 97
  // A5 between "a" and "b" leave "a?b".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeText(c.text, TextEncoding::Windows1252), c.bytes);
  }
  EXPECT_EQ(EncodeText("a\xE6\x97\xA5", TextEncoding::Utf8), "a\xE6\x97\xA5");
}

}  // namespace
}  // namespace korv
