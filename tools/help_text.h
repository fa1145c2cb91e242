// The text `korvadmin --help` prints: every command, switch, setting and
// exit status. docs/korvadmin.md says the same at more length.
#pragma once

#include <string_view>

namespace korvadmin {

std::string_view HelpText();

}  // namespace korvadmin
