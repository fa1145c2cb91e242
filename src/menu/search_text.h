// Text as the function search compares it: what a person types and what a
// menu shows are both folded the same way, so "Verkaufe" finds "Verkäufe",
// "REPORTS" finds "Reports" and "sales-by-region" finds "Sales by Region".
#pragma once

#include <string>
#include <string_view>

namespace menu {

// Lower case, accents taken off letters (ä → a, ß → ss, Ø → o, Œ → oe),
// every character that is neither letter nor digit turned into a blank, runs
// of blanks made one, no blank at either end. "&" is left out, so a menu
// text folds the same with or without its accelerator marks ("Fi&le" is
// "file"). Input is UTF-8; bytes that are not well-formed UTF-8 are dropped.
std::string FoldForSearch(std::string_view text);
// The same, appended to `out`, for loops over many texts.
void AppendFoldedForSearch(std::string_view text, std::string& out);

}  // namespace menu
