#include "modules/qdsub1/login_check_p.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>

#include "modules/qddf/database_problem.h"
#include "modules/qddf/engine.h"
#include "modules/qddf/file.h"
#include "modules/qddf/gv.h"
#include "modules/qddf/installation.h"
#include "modules/qddf/result.h"
#include "modules/qdsub1/user_id.h"
#include "platform/core/text.h"

namespace qdsub1 {
namespace {

LoginCheck Refused(LoginResult result, std::string reason = {}) {
  LoginCheck check;
  check.result = result;
  check.reason = std::move(reason);
  return check;
}

LoginCheck Failed(std::int32_t code, std::string_view what) {
  // A database that cannot be used is named with its cause: the person can
  // try again (it may only be busy) or tell the administrator what to mend.
  if (qddf::IsDatabaseProblem(code)) {
    LoginCheck check = Refused(kLoginFailed, qddf::ThreadDatabaseProblemText(code));
    check.databaseProblem = true;
    return check;
  }
  std::string reason = std::string(what) + ": " + std::string(qddf::Describe(code));
  // Which server, so that whoever reads it knows where to look.
  if (code == qddf::kUnreachable)
    reason += " (" + qddf::DescribeDatabase(qddf::CurrentDatabaseSettings()) + ")";
  return Refused(kLoginFailed, std::move(reason));
}

// Said once a run, at the first log-in: what makes the installation's
// passwords less safe than they should be.
// Told to whoever runs the program, as korvadmin tells its user: a plain
// write, which no logging rule switches off.
void WarnAboutInstallation() {
  static std::atomic<bool> warned{false};
  if (warned.exchange(true)) return;
  if (const std::string refusal = qddf::PasswordCostRefusal(); !refusal.empty()) {
    std::fputs(("Korvalin log-in: warning: " + refusal + "\n").c_str(), stderr);
  }
  const std::string database = qddf::DatabaseFile();
  struct stat status {};
  if (!database.empty() && ::stat(database.c_str(), &status) == 0 && (status.st_mode & S_IROTH) != 0) {
    std::fputs(("Korvalin log-in: warning: every user of this computer can read the database " + database +
                ", which holds the password hashes; make it private with: chmod o-rwx " + database + "\n")
                   .c_str(),
               stderr);
  }
  std::fflush(stderr);
}

}  // namespace

LoginCheck CheckLogin(std::string_view userId, std::string_view password, std::string_view companyCode) {
  WarnAboutInstallation();
  const std::string_view id = korv::ClipRight(userId);
  // An id that cannot name the user's files, or that GV::CSYSTEM could only
  // hold cut (and so mistake for another user's), never logs in.
  if (!IsSafeUserId(id) || id.size() > GV::CSYSTEM.SysUserId.size()) return Refused(kLoginUnknownUser);

  if (const std::int32_t user = GV::CSYSTEM.CHECKUSERID(id); user != qddf::kOk) {
    return user == qddf::kUserNotFound ? Refused(kLoginUnknownUser)
                                       : Failed(user, "the user could not be checked");
  }
  if (korv::ClipRight(password).size() > qddf::kMaxPasswordBytes) return Refused(kLoginPasswordTooLong);
  if (const std::int32_t match = GV::CSYSTEM.CHECKPASSWORDA(id, password); match != qddf::kOk) {
    if (match == qddf::kWrongPassword) return Refused(kLoginWrongPassword);
    if (match == qddf::kUserNotFound) return Refused(kLoginUnknownUser);
    return Failed(match, "the password could not be checked");
  }

  const korv::FixedText<kCompanyKeyWidth> code = korv::ClipRight(companyCode);
  qddf::UserComFile& companies = qddf::USER_COM();
  if (const std::int32_t opened = GV::CHKOPEN.OPENFILE(companies, "S", 0); opened != qddf::kOk) {
    return Failed(opened, "the companies could not be read");
  }
  companies.Clear();
  companies.REC.COM_CODE = code;
  if (const std::int32_t read = companies.Get(qddf::UCO_PK_COMPANY); read != qddf::kOk) {
    return read == qddf::kNotFound ? Refused(kLoginUnknownCompany)
                                   : Failed(read, "the company could not be read");
  }

  const std::optional<std::string> userIni = UserIniPath(GV::CSYSTEM.SysDataPath.str(), id);
  if (!userIni)
    return Refused(kLoginFailed, "the installation's data folder is not known or its path is too long");

  LoginCheck accepted;
  accepted.result = kLoggedIn;
  accepted.userId = std::string(id);
  accepted.companyCode = code;
  accepted.companyName = companies.REC.COM_NAME;
  accepted.userIni = *userIni;
  return accepted;
}

void MakeCurrent(const LoginCheck& accepted) {
  GV::CSYSTEM.SysUserId = accepted.userId;
  GV::CSYSTEM.SysCompanyCode = accepted.companyCode;
  GV::CSYSTEM.SysCompanyName = accepted.companyName;
  GV::USERINI = accepted.userIni;
}

}  // namespace qdsub1
