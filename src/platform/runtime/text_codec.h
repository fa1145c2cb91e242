// Text codec for files the launcher shares with older Windows installations.
//
// Users' settings files were written either as UTF-8 or in the Windows "ANSI"
// code page of Western installations, Windows-1252. Inside the launcher all
// text is UTF-8 std::string; this header turns file bytes into that text and
// back, remembering which encoding a file used so a rewrite keeps it.
#pragma once

#include <string>
#include <string_view>

namespace korv {

enum class TextEncoding {
  Utf8,
  Windows1252,
};

// The UTF-8 byte order mark some Windows editors put at the start of a file.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

struct DecodedText {
  std::string text;  // UTF-8, without the byte order mark
  TextEncoding encoding = TextEncoding::Utf8;
  bool hasBom = false;  // the bytes started with kUtf8Bom (UTF-8 only)
};

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no truncated sequence.
bool IsValidUtf8(std::string_view bytes);

// Decodes as UTF-8 when the bytes are valid UTF-8 (after an optional BOM),
// otherwise as Windows-1252. Pure ASCII counts as UTF-8.
DecodedText DecodeText(std::string_view bytes);

// Every byte maps to one character: 0x80-0x9F through the Windows-1252 table
// (the five bytes Windows leaves undefined become the C1 control of the same
// value), everything else to the code point of the same value.
std::string DecodeWindows1252(std::string_view bytes);

// Characters Windows-1252 cannot hold become '?'; so do malformed UTF-8 bytes.
std::string EncodeWindows1252(std::string_view utf8);

// Encodes UTF-8 text to `encoding` without adding a byte order mark; callers
// that rewrite a whole file put kUtf8Bom back themselves when it had one.
std::string EncodeText(std::string_view utf8, TextEncoding encoding);

}  // namespace korv
