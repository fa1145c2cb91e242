// Where korvapp takes the log-in password from, before anything else runs:
//   pw=PASSWORD          on the command line; read at once, then overwritten
//                        with 'x's in the process's argument memory, so that
//                        ps and /proc/PID/cmdline show it only for that moment
//   pw=-                 one line from standard input (asked for, without echo,
//                        at a terminal)
//   KORVALIN_PASSWORD    the environment variable, read once and removed from
//                        the environment (and its bytes wiped), so that no
//                        program started later inherits it
// pw= wins over the variable; the variable is removed either way. The
// password found is carried on as the command line's pw= value, where the
// log-in driver and the services module read it.
#pragma once

#include <optional>
#include <string>

#include "platform/runtime/command_line.h"

namespace app {

inline constexpr const char* kPasswordVariable = "KORVALIN_PASSWORD";

struct PasswordIntake {
  korv::CommandLine commandLine;  // with pw= set to the password found, if any
  std::string problem;            // non-empty when no password could be read as asked
};

// Call first in main, before any thread starts: it changes argv and the
// environment in place.
PasswordIntake TakePassword(int argc, char** argv);

}  // namespace app
