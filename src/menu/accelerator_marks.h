// Taking the "&" accelerator marks out of a menu text, for the places that
// show the text without a keyboard accelerator (the menu tree, shortcuts).
#pragma once

#include <string>
#include <string_view>

namespace menu {

// "&File" gives "File", "Fish && Chips" gives "Fish & Chips" (a doubled mark
// is a literal "&"), and a mark at the very end is dropped: "Setup&" gives
// "Setup". After a removal the scan goes on past the character that moved
// into the mark's place, so "&&&Exit" gives "&Exit" and "&&&&" gives "&&".
// Trailing blanks are not part of the text.
std::string RemoveAcceleratorMarks(std::string_view text);
// The same into `result`, whose storage is reused, for loops over many texts.
void RemoveAcceleratorMarks(std::string_view text, std::string& result);

}  // namespace menu
