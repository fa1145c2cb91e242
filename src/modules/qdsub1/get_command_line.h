// SF_GETCOMMANDLINE: fills the COMMANDLINEGROUP from the launcher's command
// line. Each text field takes the value of one key (keyed as
// `key=value` or `/key=value`, keys without case), cut to the field's width;
// a key that is not on the line leaves its field blank:
//
//   cmd -> CMD_FN       db -> CMD_COM      tp -> CMD_TP
//   param1 -> CMD_PARAM1   param2 -> CMD_PARAM2   param3 -> CMD_PARAM3
//   pw -> PW            id -> ID
//   webparam -> WEB_PARAM   email -> EMAIL   webaddr -> WEB_ADDR
//
// RETVAL and PROC_TYPE are the log-in driver's and are left as they are.
#pragma once

#include "modules/qdsub1/command_line_group.h"
#include "modules/qdsub1/export.h"

namespace korv {
class CommandLine;
}

namespace qdsub1 {

// From the process's command line (korv::CommandLine::Process()).
QDSUB1_EXPORT void SF_GETCOMMANDLINE(COMMANDLINEGROUP& group);
QDSUB1_EXPORT void SF_GETCOMMANDLINE(COMMANDLINEGROUP& group, const korv::CommandLine& commandLine);

}  // namespace qdsub1
