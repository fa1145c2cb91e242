// What the launcher asks of the services module for the logged-in user:
// loading the user's application-wide values after the log-in, the activity
// alarm switch, and closing down when the user has finished.
#pragma once

#include <cstdint>
#include <string_view>

#include "modules/qdsub1/export.h"

namespace qdsub1 {

// The user's INI file: section [Activity], entry Alarm; "1" turns the
// activity alarms on, anything else (or nothing) leaves them off.
inline constexpr std::string_view kAlarmSection = "Activity";
inline constexpr std::string_view kAlarmEntry = "Alarm";

// After a log-in: GV::USERINI for the current user, GV::CURRENCY and
// GV::SYSDT from GV::CSYSTEM, and GVACT::ENABLEALARM back to 0 until
// SF_GETACTIVITYALARMSETTING loads this user's switch, so the alarms of the
// user who worked before never carry over. The launcher passes an empty text.
QDSUB1_EXPORT void INITGLOBALVARS(std::string_view text);

// Sets GVACT::ENABLEALARM from the user's INI file (GV::USERINI) and returns
// it: 1 on, 0 off.
QDSUB1_EXPORT std::int16_t SF_GETACTIVITYALARMSETTING();

// Closes the calling thread's data files when the user has finished in the frame.
QDSUB1_EXPORT void CLOSEALLFILES();

// The application's work is done: the calling thread's files are closed and
// GV::CSYSTEM's SysPassword is wiped, so no password stays in memory until
// the process ends.
QDSUB1_EXPORT void SF_SYSTEMSHUTDOWN();

}  // namespace qdsub1
