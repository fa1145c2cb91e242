/*
 * Scores how well a query matches a text. Match copies both, lowercases them when asked, splits
 * the query into words and counts those the text contains, then picks the first rule that applies,
 * from equality down to characters in order. The two options persist between calls until Init or
 * Kill resets them.
 */
#include "platform/classes/fuzzy_class.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace korv {
namespace {

// Bytes from 0x80 up count as word characters, so a multi-byte UTF-8 letter is not split.
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c >= 0x80 || c == '_'; }

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !IsWordChar(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t start = i;
    while (i < text.size() && IsWordChar(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

bool ContainsWholeWord(std::string_view text, std::string_view word) {
  for (std::string_view candidate : Words(text)) {
    if (candidate == word) return true;
  }
  return false;
}

bool InOrder(std::string_view query, std::string_view text) {
  std::size_t at = 0;
  for (char c : query) {
    if (c == ' ') continue;
    at = text.find(c, at);
    if (at == std::string_view::npos) return false;
    // Steps past the match so that a repeated letter needs its own occurrence: "oo" is not found
    // in "customer".
    ++at;
  }
  return true;
}

}  // namespace

void FuzzyClass::Init() {
  caseInsensitive_ = false;
  wholeWords_ = false;
}

void FuzzyClass::Kill() { Init(); }

void FuzzyClass::SetOption(std::int32_t option, std::int32_t value) {
  if (option == OPTION_CASE_INSENSITIVE) caseInsensitive_ = value != 0;
  if (option == OPTION_WHOLE_WORDS) wholeWords_ = value != 0;
}

std::int32_t FuzzyClass::Match(std::string_view rawQuery, std::string_view rawText) const {
  std::string query(rawQuery);
  std::string text(rawText);
  if (caseInsensitive_) {
    auto lower = [](std::string& s) {
      std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    };
    lower(query);
    lower(text);
  }
  const std::vector<std::string_view> queryWords = Words(query);
  // A query with no word characters, such as "--", scores 0 even against an identical text.
  if (queryWords.empty()) return 0;
  if (query == text) return 100;

  std::size_t found = 0;
  for (std::string_view word : queryWords) {
    if (wholeWords_ ? ContainsWholeWord(text, word) : text.find(word) != std::string::npos) ++found;
  }
  if (wholeWords_) {
    if (found == queryWords.size() && queryWords.size() == 1 && ContainsWholeWord(text, query)) return 90;
    return static_cast<std::int32_t>(80 * found / queryWords.size());
  }
  if (text.find(query) != std::string::npos) return 90;
  // Multiplies before dividing, in whole numbers: one word found of three gives 80 / 3 = 26.
  if (found > 0) return static_cast<std::int32_t>(80 * found / queryWords.size());
  return InOrder(query, text) ? 30 : 0;
}

}  // namespace korv
