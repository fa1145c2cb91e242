// LoginAndRun: logs the user in and runs the application until the user has
// finished (interactive), or runs one command-line job for another program.
#pragma once

#include "modules/qdsub1/command_line_group.h"

#include <cstdint>

namespace app {

// How the run ended; the process's exit status, so a calling program can tell
// how its job went. Documented in README.
enum class RunOutcome : int {
  Done = 0,                 // interactive session over, or the job has run
  UnknownCommand = 3,       // cmd= names neither SENDMAIL nor GENINV
  RefusedUser = 4,          // the user id or the password was refused
  UnknownCompany = 5,       // no company record for db=
  RefusedLogin = 6,         // the log-in itself refused the job's values
  NoDisplay = 7,            // an interactive start without a display: nobody can log in
  DatabaseUnusable = 8,     // the installation's database cannot be used (missing, not one, busy, damaged)
  DatabaseUnreachable = 9,  // the database server cannot be reached (down, restarting, network)
  ModuleMissing = 10,       // a module the job needs is not there
};

RunOutcome LoginAndRun();

// The two modes, after the set-up; `group` is filled from the command line.
RunOutcome RunInteractive(qdsub1::COMMANDLINEGROUP& group);
RunOutcome RunCommand(qdsub1::COMMANDLINEGROUP& group);

}  // namespace app
