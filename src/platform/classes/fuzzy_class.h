// The fuzzy matcher: how well a query matches a text, as a score from 0 (not
// at all) to 100 (the same text).
//
// Scores, best first:
//   100  the whole text equals the query
//    90  the query appears in the text as it stands
//  1-80  that share of the query's words appears in the text (80 = all of them)
//   30   the query's characters appear in the text in order (as in "cstmr" / "customer")
//    0   none of these
// With whole-words-only on, a word counts only where it stands as a word of its
// own in the text, and the character-order rule does not apply.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korv {

class FuzzyClass {
 public:
  static constexpr std::int32_t OPTION_CASE_INSENSITIVE = 1;
  static constexpr std::int32_t OPTION_WHOLE_WORDS = 2;

  void Init();
  void Kill();
  void SetOption(std::int32_t option, std::int32_t value);
  bool CaseInsensitive() const { return caseInsensitive_; }
  bool WholeWordsOnly() const { return wholeWords_; }
  std::int32_t Match(std::string_view query, std::string_view text) const;

 private:
  bool caseInsensitive_ = false;
  bool wholeWords_ = false;
};

}  // namespace korv
