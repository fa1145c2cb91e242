// Taking the "&" accelerator marks out of a menu text, for the places that
// show the text without a keyboard accelerator (the menu tree, shortcuts).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace menu {

// "&File" gives "File", "Fish && Chips" gives "Fish & Chips" (a doubled mark
// is a literal "&"), and a mark at the very end is dropped: "Setup&" gives
// "Setup". After a removal the scan goes on past the character that moved
// into the mark's place, so "&&&Exit" gives "&Exit" and "&&&&" gives "&&".
// Trailing blanks are not part of the text.
std::string RemoveAcceleratorMarks(std::string_view text);
// The same into `shown`, which has room for text.size() characters, for loops
// over many texts; returns the length of the result.
std::size_t RemoveAcceleratorMarks(std::string_view text, char* shown);

}  // namespace menu
