#include "app/login_and_run.h"

#include "app/language.h"
#include "app/services.h"
#include "frame/main_menu.h"
#include "modules/loader/module_loader.h"
#include "modules/qddf/file.h"
#include "modules/qddf/gv.h"
#include "modules/qddf/installation.h"
#include "modules/qddf/shared_value.h"
#include "modules/qdsub1/services.h"
#include "platform/core/fixed_text.h"
#include "platform/core/text.h"
#include "platform/runtime/close_down.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/ini_file.h"
#include "platform/runtime/window.h"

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

  GV::CSYSTEM.INIT();
  GV::SYSDT = GV::CSYSTEM.SysDate.get();
  GV::CURRENCY = GV::CSYSTEM.SysCurrency.get();
  GV::CSYSTEM.SysAppId = kApplicationId;

  korv::IniFile::Write(GV::CSYSTEM.SysIniFile.str(), "System", "Network", "1");
  GV::CQDOPTION.INIT(GV::CSYSTEM);

  group.PROC_TYPE = 0;
  qdsub1::SF_GETCOMMANDLINE(group);
  const RunOutcome outcome = group.CMD_FN.blank() ? RunInteractive(group) : RunCommand(group);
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
  // program may try again later.
  const std::int32_t user = GV::CSYSTEM.CHECKUSERID(group.ID.view());
  if (user == qddf::kUnreachable) return RunOutcome::DatabaseUnreachable;
  if (user != 0) return RunOutcome::RefusedUser;
  if (korv::ClipRight(password).size() > qddf::kMaxPasswordBytes) {
    GV::CTERMS.ERRMSG(kSeverityError, kPasswordTooLongText, 0, 0);
    return RunOutcome::RefusedUser;
  }
  const std::int32_t checked = GV::CSYSTEM.CHECKPASSWORDA(group.ID.view(), password);
  if (checked == qddf::kUnreachable) return RunOutcome::DatabaseUnreachable;
  if (checked != 0) return RunOutcome::RefusedUser;

  qddf::UserComFile& companies = qddf::USER_COM();
  companies.Open();
  GV::CSYSTEM.SysCompanyCode = group.CMD_COM;
  const korv::FixedText<8> companyCode = GV::CSYSTEM.SysCompanyCode.get();
  companies.REC.COM_CODE = companyCode;
  const std::int32_t company = companies.Get(qddf::UCO_PK_COMPANY);
  if (company == qddf::kUnreachable) return RunOutcome::DatabaseUnreachable;
  if (company != 0) {
    GV::CTERMS.ERRMSG(kSeverityError, "Unable to select user database record for code " + std::string(companyCode.view()), 0, 0);
    return RunOutcome::UnknownCompany;
  }
  GV::CSYSTEM.SysCompanyName = companies.REC.COM_NAME;

  if (qdsub1::LOGIN(kLoginTitle, qdsub1::kCommandJobProgram, group.ID.view(), password,
                    group.CMD_COM.view()) != qdsub1::kLoggedIn) {
    return RunOutcome::RefusedLogin;
  }
  RefreshOptions();
  qdsub1::INITGLOBALVARS("");
  if (command == "SENDMAIL") frame::MainMenu(group);

  qdsub1::CLOSEALLFILES();
  qdsub1::SF_CLEARTEMPFILE();
  qdsub1::SF_SYSTEMSHUTDOWN();
  return RunOutcome::Done;
}

}  // namespace app
