// The module dispatcher: a menu item's or toolbar button's module name and
// procedure number become a call of that module's entry; "calculator" starts
// the desktop's calculator on a thread of its own. Also the two start-up
// actions of the frame's first tick, which are fixed calls of procedures.
//
// Runs on the caller's thread (the frame's for menus and start-up actions, a
// toolbar's for its buttons) and keeps no state of its own beyond the module
// table it is given once at start-up.
#pragma once

#include "modules/qdsub1/command_line_group.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korv {
class CommandLine;
class ModuleLoader;
}  // namespace korv

namespace app {

// The stack of a calculator thread, as the launcher has always asked for it.
inline constexpr std::size_t kCalculatorStack = 25000;

// The module table the dispatcher calls into; set once by the start-up steps.
void SetDispatchTable(korv::ModuleLoader* modules);

// What RunModuleProc makes of a module name: nothing, the calculator, or the
// entry of the module `module` ("QDTX").
struct DispatchTarget {
  enum class Kind { Nothing, Calculator, Module };
  Kind kind = Kind::Nothing;
  std::string_view module;
};
DispatchTarget DispatchTargetFor(std::string_view moduleName);

// Lower-cases `moduleName`, ignores its trailing blanks (a leading blank
// matches nothing) and calls the first module of the table of that name with
// two empty texts and the low 16 bits of `procedureNumber`. Unknown names do
// nothing.
void RunModuleProc(std::string_view moduleName, std::int32_t procedureNumber);

// Calls procedure `procedure` of the module named `module` exactly as the
// module table knows it ("QDTX"), with the two texts, on the calling thread;
// false when there is no module table or no such module.
bool CallModule(std::string_view module, const char* first, const char* second, std::int16_t procedure);

// Thread procedure: runs the calculator program and ends, whatever came of it.
void RunCalculator();

// The calculator program: the installation's setting ([Programs] Calculator
// in the system INI file), else the platform's own: calc.exe on Windows, the
// first desktop calculator installed elsewhere. Empty when there is none.
std::string CalculatorProgram();

// The module that runs the send-mail job.
inline constexpr std::string_view kSendMailModule = "QDTX";

enum class MailJob {
  NotAMailJob,    // CMD_FN is not SENDMAIL: nothing was called
  HandedOver,     // the mail module has the job (and closes the frame when done)
  ModuleMissing,  // a mail job, but the mail module is not there: nobody will close the frame for it
};

// The send-mail job's action: for CMD_FN "SENDMAIL" (any case) calls QDTX
// procedure 500 with the command-line values maillist and mailmsg.
MailJob StartSendMail(const qdsub1::COMMANDLINEGROUP& group);
MailJob StartSendMailFor(const qdsub1::COMMANDLINEGROUP& group, const korv::CommandLine& commandLine);

// The module name and procedure the command-line value `startup` opens
// (trailing blanks ignored, nothing else converted); nullopt for a value
// that opens nothing.
struct StartupFunction {
  std::string_view module;
  std::int32_t procedure;
};
std::optional<StartupFunction> StartupFunctionFor(std::string_view value);

// Opens the function the command-line value `startup` names (1, 2, 3, 10,
// 20, 21, 22, 23); any other value does nothing.
void RunStartupShortcut();
void RunStartupShortcutFor(const korv::CommandLine& commandLine);

}  // namespace app
