// The operating system's version as users and support staff see it, for the
// launcher's About box and for problem reports.
#pragma once

#include <string>

namespace korv {

// The system's own product name followed by its kernel version, e.g.
// "Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64" or
// "Windows 10 Version 22H2 10.0.19045". One line, UTF-8.
std::string OsVersionText();

}  // namespace korv
