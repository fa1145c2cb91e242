// The text `korvadmin --help` prints: every command, switch, setting and
// exit status. docs/korvadmin.md says the same at more length. A command's
// own help (`korvadmin user --help`) is the part of it about that command.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvadmin {

std::string HelpText();

// The usage, description, switches and settings of `command` (init,
// migrate, user, check, menu, export or import); nullopt for another word.
std::optional<std::string> CommandHelpText(std::string_view command);

}  // namespace korvadmin
