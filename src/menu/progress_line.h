// The progress text the menu loader and builder show in the frame's status
// bar for every definition: a lead text, a number, a blank and a name.
//
// Built in a buffer of its own rather than in a std::string: it is made tens
// of thousands of times in a row while a large menu loads, and filling a
// plain buffer costs a fraction of assigning and appending to a string.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace menu {

class ProgressLine {
 public:
  // "<lead><number> <name>", valid until the next call. A lead or name
  // longer than any the menus use is cut.
  std::string_view Make(std::string_view lead, std::size_t number, std::string_view name) {
    char* at = Append(text_, lead.substr(0, kLead));
    at = std::to_chars(at, at + kDigits, number).ptr;
    *at++ = ' ';
    at = Append(at, name.substr(0, kName));
    return std::string_view(text_, static_cast<std::size_t>(at - text_));
  }

 private:
  static constexpr std::size_t kLead = 32;    // the longest lead text
  static constexpr std::size_t kDigits = 20;  // any std::size_t
  static constexpr std::size_t kName = 255;   // the widest name field

  static char* Append(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
  }

  char text_[kLead + kDigits + 1 + kName];
};

}  // namespace menu
