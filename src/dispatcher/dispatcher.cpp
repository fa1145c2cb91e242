/*
 * Turns module names and procedure numbers into calls through a module table held as one atomic
 * pointer. RunModuleProc sorts a name with DispatchTargetFor, and a start-up shortcut is looked up
 * and then takes that same route; CallModule and the send-mail job go to the table directly. While
 * no table is set, module calls do nothing or report failure, but the calculator still works, as
 * it does not need the table.
 */
#include "dispatcher/dispatcher.h"
#include "platform/runtime/translation.h"

#include "modules/loader/module_loader.h"
#include "modules/qddf/gv.h"
#include "platform/core/text.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/ini_file.h"
#include "platform/runtime/process.h"
#include "platform/runtime/thread.h"

#include <array>
#include <atomic>
#include <utility>

namespace app {
namespace {

// Borrowed, not owned: the program body sets it once the modules are up and clears it before
// KillAll. Each caller loads it once into a local, so that the null check and the call use the
// same pointer.
std::atomic<korv::ModuleLoader*> gModules{nullptr};

constexpr std::string_view kCalculator = "calculator";

// Module names of the menu definitions, in the order they are tried, and the
// module each one calls.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kModuleNames{{
    {"qdmail", "QDMAIL"},
    {"qdr1", "QDR1"},
    {"qdr2", "QDR2"},
    {"qdr3", "QDR3"},
    {"qdrsales", "QDRSALES"},
    {"qdsub1", "QDSUB1"},
    {"qdtx", "QDTX"},
    {"qdtx2", "QDTX2"},
    {"qdtx3", "QDTX3"},
    {"qdtx4", "QDTX4"},
    {"qdtx5", "QDTX5"},
}};

// `module` is a menu name that RunModuleProc looks up again, so a name absent from kModuleNames
// would do nothing.
struct StartupShortcut {
  std::string_view value;
  std::string_view module;
  std::int32_t procedure;
};

constexpr std::array<StartupShortcut, 8> kStartupShortcuts{{
    {"1", "qdtx", 1},
    {"2", "qdtx", 200},
    {"3", "qdtx", 53},
    {"10", "qdtx", 2},
    {"20", "qdtx", 14},
    {"21", "qdtx3", 30},
    {"22", "qdtx3", 31},
    {"23", "qdtx3", 3},
}};

constexpr std::int16_t kSendMailProcedure = 500;

}  // namespace

void SetDispatchTable(korv::ModuleLoader* modules) { gModules = modules; }

DispatchTarget DispatchTargetFor(std::string_view moduleName) {
  // For example "QDTX2  " becomes "qdtx2" and gives module "QDTX2".
  const std::string name = korv::AsciiLower(korv::ClipRight(moduleName));
  if (name == kCalculator) return {DispatchTarget::Kind::Calculator, {}};
  for (const auto& [menuName, module] : kModuleNames) {
    // The returned view points into the constant table, not into `name`, so it stays valid after
    // this function returns.
    if (name == menuName) return {DispatchTarget::Kind::Module, module};
  }
  return {};
}

void RunModuleProc(std::string_view moduleName, std::int32_t procedureNumber) {
  const DispatchTarget target = DispatchTargetFor(moduleName);
  if (target.kind == DispatchTarget::Kind::Calculator) {
    korv::StartThread(&RunCalculator, kCalculatorStack);
    return;
  }
  if (target.kind != DispatchTarget::Kind::Module) return;
  // Keeps the low 16 bits and reads them as signed: 65537 becomes 1, and 40000 becomes -25536.
  const auto procedure = static_cast<std::int16_t>(static_cast<std::uint16_t>(procedureNumber & 0xFFFF));
  if (korv::ModuleLoader* modules = gModules.load()) modules->Call(target.module, "", "", procedure);
}

bool CallModule(std::string_view module, const char* first, const char* second, std::int16_t procedure) {
  korv::ModuleLoader* modules = gModules.load();
  return modules != nullptr && modules->Call(module, first, second, procedure);
}

std::string CalculatorProgram() {
  const std::string iniFile = GV::CSYSTEM.SysIniFile.str();
  if (!iniFile.empty()) {
    std::string configured = korv::IniFile::Read(iniFile, "Programs", "Calculator");
    // A configured program is not looked up first; if it cannot be started, RunCalculator reports
    // that. An empty setting counts as none.
    if (!configured.empty()) return configured;
  }
#if defined(_WIN32)
  return "calc.exe";
#else
  for (const char* candidate :
       {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"}) {
    if (auto found = korv::FindProgram(candidate)) return *found;
  }
  return {};
#endif
}

void RunCalculator() {
  // The outcome changes nothing for the launcher; the user is told when no calculator came.
  const std::string program = CalculatorProgram();
  if (program.empty()) {
    korv::ReportDesktopFailure(
        korv::Tr("Desktop", "start a calculator"),
        korv::Tr(
            "Desktop",
            "none is installed (install one, or name it as Calculator= under [Programs] in korvalin.ini)"));
  } else if (!korv::RunProgram(program, {})) {
    korv::ReportDesktopFailure(korv::Fill(korv::Tr("Desktop", "start the calculator \"%1\""), {program}),
                               korv::Tr("Desktop", "it could not be started"));
  }
}

MailJob StartSendMail(const qdsub1::COMMANDLINEGROUP& group) {
  return StartSendMailFor(group, korv::CommandLine::Process());
}

MailJob StartSendMailFor(const qdsub1::COMMANDLINEGROUP& group, const korv::CommandLine& commandLine) {
  if (group.CMD_FN.upper() != "SENDMAIL") return MailJob::NotAMailJob;
  const std::string mailList = commandLine.Value("maillist");
  const std::string mailMessage = commandLine.Value("mailmsg");
  korv::ModuleLoader* modules = gModules.load();
  // The module gets pointers into the two local strings, which end with this function, so it must
  // copy whatever it needs later.
  const bool called = modules != nullptr && modules->Call(kSendMailModule, mailList.c_str(),
                                                          mailMessage.c_str(), kSendMailProcedure);
  // No module table and a failed call give the same answer.
  return called ? MailJob::HandedOver : MailJob::ModuleMissing;
}

void RunStartupShortcut() { RunStartupShortcutFor(korv::CommandLine::Process()); }

std::optional<StartupFunction> StartupFunctionFor(std::string_view value) {
  const std::string_view clipped = korv::ClipRight(value);
  for (const StartupShortcut& shortcut : kStartupShortcuts) {
    // Compared as text, not as a number: "1 " matches "1", but "01" does not.
    if (clipped == shortcut.value) return StartupFunction{shortcut.module, shortcut.procedure};
  }
  return std::nullopt;
}

void RunStartupShortcutFor(const korv::CommandLine& commandLine) {
  // The views in the result point into the shortcut table, so they outlive the command-line text.
  // Value "21", for example, ends as a call of QDTX3 procedure 30.
  if (const std::optional<StartupFunction> function = StartupFunctionFor(commandLine.Value("startup"))) {
    RunModuleProc(function->module, function->procedure);
  }
}

}  // namespace app
