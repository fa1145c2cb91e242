#include "menu/search_text.h"

#include <QChar>
#include <QString>

#include <cstdint>

#include "platform/core/utf8.h"

namespace menu {
namespace {

// U+00C0 to U+017F, the Latin letters of western and central European
// languages, as the letters a person types for them; a blank for the two
// signs among them (× and ÷). Entries of two letters stand for ligatures.
constexpr const char* kLatin1[64] = {"a", "a", "a", "a", "a",  "a",  "ae", "c", "e", "e", "e",  "e", "i",
                                     "i", "i", "i", "d", "n",  "o",  "o",  "o", "o", "o", " ",  "o", "u",
                                     "u", "u", "u", "y", "th", "ss", "a",  "a", "a", "a", "a",  "a", "ae",
                                     "c", "e", "e", "e", "e",  "i",  "i",  "i", "i", "d", "n",  "o", "o",
                                     "o", "o", "o", " ", "o",  "u",  "u",  "u", "u", "y", "th", "y"};

// Latin Extended-A by ranges of code points with one base letter each.
struct Range {
  char32_t last;
  const char* letters;
};
constexpr Range kExtendedA[] = {{0x0105, "a"}, {0x010D, "c"}, {0x0111, "d"},  {0x011B, "e"},  {0x0123, "g"},
                                {0x0127, "h"}, {0x0131, "i"}, {0x0133, "ij"}, {0x0135, "j"},  {0x0138, "k"},
                                {0x0142, "l"}, {0x014B, "n"}, {0x0151, "o"},  {0x0153, "oe"}, {0x0159, "r"},
                                {0x0161, "s"}, {0x0167, "t"}, {0x0173, "u"},  {0x0175, "w"},  {0x0178, "y"},
                                {0x017E, "z"}, {0x017F, "s"}};

char32_t Decode(std::string_view text, std::size_t at, std::size_t length) {
  const auto byte = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(text[at + i]));
  };
  switch (length) {
    case 2:
      return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
      return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
      return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Appends a blank unless the text so far is empty or ends in one.
void Blank(std::string& out, std::size_t start) {
  if (out.size() > start && out.back() != ' ') out += ' ';
}

// Any other script: Unicode's lower case of the character's base letter.
void AppendOther(char32_t c, std::string& out, std::size_t start) {
  if (!QChar::isLetterOrNumber(c)) {
    if (!QChar::isMark(c)) Blank(out, start);
    return;
  }
  const QString decomposed = QChar::decomposition(c);
  char32_t base = c;
  if (!decomposed.isEmpty() && !decomposed.front().isHighSurrogate()) base = decomposed.front().unicode();
  AppendUtf8(QChar::toLower(base), out);
}

// Folds short ASCII text straight into `out`; false, with `out` as it was,
// when the text is long or holds any other byte.
bool AppendFoldedAscii(std::string_view text, std::string& out) {
  constexpr std::size_t kShort = 256;
  if (text.size() > kShort) return false;
  char folded[kShort];
  std::size_t length = 0;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) return false;
    if (byte >= 'A' && byte <= 'Z') {
      folded[length++] = static_cast<char>(byte - 'A' + 'a');
    } else if (byte == '&') {
      // An accelerator mark: "Fi&le" is "file".
    } else if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
      folded[length++] = c;
    } else if (length != 0 && folded[length - 1] != ' ') {
      folded[length++] = ' ';
    }
  }
  if (length != 0 && folded[length - 1] == ' ') --length;
  out.append(folded, length);
  return true;
}

}  // namespace

void AppendFoldedForSearch(std::string_view text, std::string& out) {
  if (AppendFoldedAscii(text, out)) return;
  const std::size_t start = out.size();
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte >= 'A' && byte <= 'Z') {
        out += static_cast<char>(byte - 'A' + 'a');
      } else if (byte == '&') {
        // An accelerator mark: "Fi&le" is "file".
      } else if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
        out += static_cast<char>(byte);
      } else {
        Blank(out, start);
      }
      ++i;
      continue;
    }
    const std::size_t length = korv::Utf8SequenceLength(text, i);
    if (length == 0) {
      ++i;
      continue;
    }
    const char32_t c = Decode(text, i, length);
    i += length;
    if (c >= 0xC0 && c <= 0xFF) {
      const char* letters = kLatin1[c - 0xC0];
      if (letters[0] == ' ') {
        Blank(out, start);
      } else {
        out += letters;
      }
    } else if (c >= 0x100 && c <= 0x17F) {
      for (const Range& range : kExtendedA) {
        if (c <= range.last) {
          out += range.letters;
          break;
        }
      }
    } else {
      AppendOther(c, out, start);
    }
  }
  if (out.size() > start && out.back() == ' ') out.pop_back();
}

std::string FoldForSearch(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendFoldedForSearch(text, out);
  return out;
}

}  // namespace menu
