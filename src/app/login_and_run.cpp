#include "app/login_and_run.h"

#include "app/app_log.h"
#include "app/language.h"
#include "app/services.h"
#include "dispatcher/dispatcher.h"
#include "frame/main_menu.h"
#include "modules/loader/module_loader.h"
#include "modules/qddf/database_problem.h"
#include "modules/qddf/file.h"
#include "modules/qddf/gv.h"
#include "modules/qddf/installation.h"
#include "modules/qddf/shared_value.h"
#include "modules/qdsub1/services.h"
#include "platform/classes/error_class.h"
#include "platform/core/fixed_text.h"
#include "platform/core/text.h"
#include "platform/runtime/close_down.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/ini_file.h"
#include "platform/runtime/window.h"

#include <cstdio>
#include <string>

namespace app {
namespace {

constexpr const char* kLoginTitle = "Korvalin Professional - Login";
constexpr const char* kInteractiveProgram = "korvapp.exe";
constexpr std::int32_t kApplicationId = 1006;
constexpr std::int16_t kMailStartProcedure = 7;
constexpr std::int16_t kMailEndProcedure = 9;
constexpr std::int32_t kSeverityError = 2;
constexpr const char* kPasswordTooLongText =
    "The password is longer than 128 bytes, the most a log-in takes; it was refused, not cut";
static_assert(qddf::kMaxPasswordBytes == 128, "the refusal names the limit");

// The values of id, pw and db as they are offered to the log-in window. The
// password is kept as given, not cut to a field's width: the log-in checks
// it whole (and refuses one longer than qddf::kMaxPasswordBytes).
struct OfferedLogin {
  korv::FixedText<15> id;
  std::string pw;
  korv::FixedText<20> db;

  void Forget() {
    qddf::WipeBytes(pw.data(), pw.size());
    *this = OfferedLogin{};
  }
};

OfferedLogin& Offered() {
  static OfferedLogin offered;
  return offered;
}

void RefreshOptions() {
  GV::CQDOPTION.REFRESHQDVALUE();
  GV::SYSOPTION.REFRESHARVALUE();
  GV::SYSOPTION.REFRESHINVENTORYVALUE();
  GV::SYSOPTION.REFRESHORDERPROVALUE();
}

void CallModule(const char* module, const char* first, const char* second, std::int16_t procedure) {
  Modules().Call(module, first, second, procedure);
}

// A job whose database cannot be used says why, naming the database file and
// the cause, so the calling program's log tells the administrator what to
// mend; a wrong password would send them looking in the wrong place.
RunOutcome DatabaseUnusable(std::int32_t code) {
  // The job's refusal, which calling programs read: a plain write.
  const std::string text = "korvapp: " + qddf::ThreadDatabaseProblemText(code) + "\n";
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  return RunOutcome::DatabaseUnusable;
}

// The log-in's own refusal was made for this reason when the calling
// thread's last recorded failure is one of the database.
bool LastFailureWasTheDatabase() {
  const korv::ErrorStatusClass* status = korv::ThreadErrorStatus();
  return status != nullptr && qddf::IsDatabaseProblem(status->Code());
}

}  // namespace

RunOutcome LoginAndRun() {
  qdsub1::COMMANDLINEGROUP group{};
  OfferedLogin& offered = Offered();
  const korv::CommandLine& commandLine = korv::CommandLine::Process();
  offered.id = commandLine.Value("id");
  offered.pw = commandLine.Value("pw");
  offered.db = commandLine.Value("db");

  CallModule("QDMAIL", "1", "1", kMailStartProcedure);
  SplashWindow().Close();

  // Set-up goes on when the installation's settings name no database this
  // program can use; every use of the database then gives that cause.
  const std::int32_t initialised = GV::CSYSTEM.INIT();
  const korv::ErrorStatusClass* status = korv::ThreadErrorStatus();
  qddf::SetInstallationProblem(initialised,
                               initialised != 0 && status != nullptr ? status->Text() : std::string());
  GV::SYSDT = GV::CSYSTEM.SysDate.get();
  GV::CURRENCY = GV::CSYSTEM.SysCurrency.get();
  GV::CSYSTEM.SysAppId = kApplicationId;

  korv::IniFile::Write(GV::CSYSTEM.SysIniFile.str(), "System", "Network", "1");
  GV::CQDOPTION.INIT(GV::CSYSTEM);

  group.PROC_TYPE = 0;
  qdsub1::SF_GETCOMMANDLINE(group);
  const RunOutcome outcome = group.CMD_FN.blank() ? RunInteractive(group) : RunCommand(group);
  if (!group.CMD_FN.blank()) {
    qCDebug(lcJobs, "job %s of user %s ended with outcome %d", std::string(group.CMD_FN.clip()).c_str(),
            std::string(group.ID.clip()).c_str(), static_cast<int>(outcome));
  }
  offered.Forget();
  return outcome;
}

RunOutcome RunInteractive(qdsub1::COMMANDLINEGROUP& group) {
  OfferedLogin& offered = Offered();
  qdsub1::LoginResult login = qdsub1::kLoginCancelled;
  // Once the launcher is asked to end, no further log-in window opens.
  while (!korv::ClosingDown() &&
         (login = qdsub1::LOGIN(kLoginTitle, kInteractiveProgram, offered.id.view(), offered.pw,
                                offered.db.view())) == qdsub1::kLoggedIn) {
    RefreshOptions();
    qdsub1::INITGLOBALVARS("");
    UseUserLanguage(GV::CSYSTEM.SysDataPath.str(), GV::CSYSTEM.SysUserId.str());
    frame::MainMenu(group);
    UseDesktopLanguage();
    qdsub1::CLOSEALLFILES();
    // Only the first log-in window is offered the company of the command line.
    offered.db.clear();
  }
  CallModule("QDMAIL", "", "", kMailEndProcedure);
  qdsub1::SF_CLEARTEMPFILE();
  qdsub1::SF_SYSTEMSHUTDOWN();
  return login == qdsub1::kLoginNoDisplay ? RunOutcome::NoDisplay : RunOutcome::Done;
}

RunOutcome RunCommand(qdsub1::COMMANDLINEGROUP& group) {
  group.PROC_TYPE = 1;
  const std::string command = group.CMD_FN.upper();
  if (command != "SENDMAIL" && command != "GENINV") return RunOutcome::UnknownCommand;

  // The group's PW field carries the password to the modules in its fixed
  // width; the checks take it whole, as it was given.
  const std::string_view password = Offered().pw;
  GV::CSYSTEM.SysUserId = group.ID;
  GV::CSYSTEM.SysPassword = group.PW;
  // A server that cannot be reached is not a refused password: the calling
  // program may try again later. Nor is a database that cannot be used: the
  // administrator has something to mend.
  const std::int32_t user = GV::CSYSTEM.CHECKUSERID(group.ID.view());
  if (user == qddf::kUnreachable) return RunOutcome::DatabaseUnreachable;
  if (qddf::IsDatabaseProblem(user)) return DatabaseUnusable(user);
  if (user != 0) return RunOutcome::RefusedUser;
  if (korv::ClipRight(password).size() > qddf::kMaxPasswordBytes) {
    GV::CTERMS.ERRMSG(kSeverityError, kPasswordTooLongText, 0, 0);
    return RunOutcome::RefusedUser;
  }
  const std::int32_t checked = GV::CSYSTEM.CHECKPASSWORDA(group.ID.view(), password);
  if (checked == qddf::kUnreachable) return RunOutcome::DatabaseUnreachable;
  if (qddf::IsDatabaseProblem(checked)) return DatabaseUnusable(checked);
  if (checked != 0) return RunOutcome::RefusedUser;

  qddf::UserComFile& companies = qddf::USER_COM();
  const std::int32_t opened = companies.Open();
  if (opened == qddf::kUnreachable) return RunOutcome::DatabaseUnreachable;
  if (qddf::IsDatabaseProblem(opened)) return DatabaseUnusable(opened);
  GV::CSYSTEM.SysCompanyCode = group.CMD_COM;
  const korv::FixedText<8> companyCode = GV::CSYSTEM.SysCompanyCode.get();
  companies.REC.COM_CODE = companyCode;
  const std::int32_t company = companies.Get(qddf::UCO_PK_COMPANY);
  if (company == qddf::kUnreachable) return RunOutcome::DatabaseUnreachable;
  if (qddf::IsDatabaseProblem(company)) return DatabaseUnusable(company);
  if (company != 0) {
    GV::CTERMS.ERRMSG(kSeverityError,
                      "Unable to select user database record for code " + std::string(companyCode.view()), 0,
                      0);
    return RunOutcome::UnknownCompany;
  }
  GV::CSYSTEM.SysCompanyName = companies.REC.COM_NAME;

  if (korv::ErrorStatusClass* errors = korv::ThreadErrorStatus()) errors->Clear();
  if (const qdsub1::LoginResult login = qdsub1::LOGIN(kLoginTitle, qdsub1::kCommandJobProgram,
                                                      group.ID.view(), password, group.CMD_COM.view());
      login != qdsub1::kLoggedIn) {
    // The log-in has said why on standard error already.
    return login == qdsub1::kLoginFailed && LastFailureWasTheDatabase() ? RunOutcome::DatabaseUnusable
                                                                        : RunOutcome::RefusedLogin;
  }
  RefreshOptions();
  qdsub1::INITGLOBALVARS("");
  // The frame of a mail job closes when the mail module has the job; the
  // job never waits for a module that is not there.
  const bool mailModuleMissing = command == "SENDMAIL" && !Modules().Has(kSendMailModule);
  if (mailModuleMissing) {
    // The job's result, which the calling program reads: a plain write.
    std::fputs(("korvapp: the mail job needs the module " + std::string(kSendMailModule) +
                ", which is not there (its load failure is said above); no mail was sent\n")
                   .c_str(),
               stderr);
    std::fflush(stderr);
  } else if (command == "SENDMAIL") {
    frame::MainMenu(group);
  }

  qdsub1::CLOSEALLFILES();
  qdsub1::SF_CLEARTEMPFILE();
  qdsub1::SF_SYSTEMSHUTDOWN();
  return mailModuleMissing ? RunOutcome::ModuleMissing : RunOutcome::Done;
}

}  // namespace app
