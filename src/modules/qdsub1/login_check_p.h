// Checking a log-in and making the user current: what LOGIN does alike for
// the command-line job and for the log-in window.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "modules/qdsub1/login.h"
#include "platform/core/fixed_text.h"

namespace qdsub1 {

// The company record is read with this many characters of the code, the
// width of its key.
inline constexpr std::size_t kCompanyKeyWidth = 8;

struct LoginCheck {
  LoginResult result = kLoginFailed;
  // When accepted: what becomes current.
  std::string userId;  // without trailing blanks
  korv::FixedText<kCompanyKeyWidth> companyCode;
  korv::FixedText<80> companyName;
  std::string userIni;
  // When it failed: why, for the person or the log (never holds the password).
  std::string reason;
  // The reason is that the database cannot be used (qddf::IsDatabaseProblem).
  bool databaseProblem = false;
};

// Checks the user id, the password and the company, in that order, on the
// calling thread's connection. Reads and changes nothing of GV::.
LoginCheck CheckLogin(std::string_view userId, std::string_view password, std::string_view companyCode);

// Makes an accepted log-in current in GV::CSYSTEM and GV::USERINI.
void MakeCurrent(const LoginCheck& accepted);

}  // namespace qdsub1
