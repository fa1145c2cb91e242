#include "modules/qdsub1/get_command_line.h"

#include "modules/qdsub1/service_journal_p.h"
#include "platform/runtime/command_line.h"

namespace qdsub1 {

void SF_GETCOMMANDLINE(COMMANDLINEGROUP& group) { SF_GETCOMMANDLINE(group, korv::CommandLine::Process()); }

void SF_GETCOMMANDLINE(COMMANDLINEGROUP& group, const korv::CommandLine& commandLine) {
  JournalService("SF_GETCOMMANDLINE");
  // The group travels by reference between separately built modules: it is
  // filled field by field, never replaced, so RETVAL and PROC_TYPE stay.
  group.CMD_FN = commandLine.Value("cmd");
  group.CMD_COM = commandLine.Value("db");
  group.CMD_TP = commandLine.Value("tp");
  group.CMD_PARAM1 = commandLine.Value("param1");
  group.CMD_PARAM2 = commandLine.Value("param2");
  group.CMD_PARAM3 = commandLine.Value("param3");
  group.PW = commandLine.Value("pw");
  group.ID = commandLine.Value("id");
  group.WEB_PARAM = commandLine.Value("webparam");
  group.EMAIL = commandLine.Value("email");
  group.WEB_ADDR = commandLine.Value("webaddr");
}

}  // namespace qdsub1
