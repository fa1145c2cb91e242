// LOGIN: makes a user current in GV::CSYSTEM after checking the user id, the
// password and the company.
//
// Two ways in, chosen by the program name:
//  - "korvalin.exe" (a command-line job started by another program): no
//    window; the values given are checked once and the result says why a
//    refusal happened.
//  - any other name (the interactive launcher, "korvapp.exe"): the log-in
//    window opens on the calling runtime thread, captioned with `title` and
//    primed with the values given. OK checks what the person entered; a
//    refusal says why in a message box and the window stays for another try.
//    Cancel, Escape or the close box gives up. Without a person at the screen
//    (korv::ViewIsInteractive() is false) the window is not opened:
//    the reason goes to standard error and the result is kLoginNoDisplay.
//
// When a user is accepted: GV::CSYSTEM's SysUserId, SysCompanyCode (the
// first 8 characters of the company code) and SysCompanyName are set, and
// GV::USERINI names the user's INI file (user_id.h). The password is never
// kept, shown or journalled.
#pragma once

#include <cstdint>
#include <string_view>

#include "modules/qdsub1/export.h"

namespace qdsub1 {

// Results of LOGIN. The launcher maps them to its exit statuses, so the
// numbers never change.
enum LoginResult : std::int32_t {
  kLoggedIn = 0,
  kLoginCancelled = 1,        // the person gave up at the log-in window
  kLoginUnknownUser = 2,      // no such user, switched off, or an id no user can have
  kLoginWrongPassword = 3,    // the password does not match the user's
  kLoginUnknownCompany = 4,   // no company record for the code
  kLoginNoDisplay = 5,        // the window needs a person and there is no display
  kLoginFailed = 6,           // the check could not be made (database, installation, window definition)
  kLoginPasswordTooLong = 7,  // longer than qddf::kMaxPasswordBytes: refused as a whole, never cut
};

// The program name of a command-line job.
inline constexpr std::string_view kCommandJobProgram = "korvalin.exe";

// Arguments are blank-padded fields as the log-in driver holds them; trailing
// blanks are ignored. Runs on a runtime thread; the interactive window lives
// on it until LOGIN returns.
QDSUB1_EXPORT LoginResult LOGIN(std::string_view title, std::string_view programName, std::string_view userId,
                                std::string_view password, std::string_view companyCode);

}  // namespace qdsub1
