/*
 * Sets up, reads and ends the logged-in user's application-wide state. INITGLOBALVARS has to run
 * after GV::CSYSTEM is filled and before SF_GETACTIVITYALARMSETTING, which reads the INI path it
 * stores.
 */
#include "modules/qdsub1/logged_in_user.h"

#include "modules/qddf/file.h"
#include "modules/qddf/gv.h"
#include "modules/qdsub1/service_journal_p.h"
#include "modules/qdsub1/user_id.h"
#include "platform/core/text.h"
#include "platform/runtime/ini_file.h"

namespace qdsub1 {
namespace {

constexpr std::int16_t kAlarmOff = 0;
constexpr std::int16_t kAlarmOn = 1;
constexpr std::string_view kAlarmOnText = "1";

}  // namespace

void INITGLOBALVARS(std::string_view text) {
  JournalService("INITGLOBALVARS");
  const std::optional<std::string> userIni =
      UserIniPath(GV::CSYSTEM.SysDataPath.str(), GV::CSYSTEM.SysUserId.str());
  // Without a usable path the text becomes empty, which the alarm lookup takes as off without
  // reading a file.
  GV::USERINI = userIni.value_or(std::string());
  GV::CURRENCY = GV::CSYSTEM.SysCurrency.get();
  GV::SYSDT = GV::CSYSTEM.SysDate.get();
  GVACT::ENABLEALARM.store(kAlarmOff);
}

std::int16_t SF_GETACTIVITYALARMSETTING() {
  JournalService("SF_GETACTIVITYALARMSETTING");
  const std::string userIni = GV::USERINI.str();
  std::int16_t alarm = kAlarmOff;
  if (!userIni.empty()) {
    const std::string value = korv::IniFile::Read(userIni, kAlarmSection, kAlarmEntry, "0");
    // Trailing blanks don't count: "1  " turns the alarms on, while "10" or a missing entry leaves
    // them off.
    if (korv::ClipRight(value) == kAlarmOnText) alarm = kAlarmOn;
  }
  GVACT::ENABLEALARM.store(alarm);
  return alarm;
}

void CLOSEALLFILES() {
  JournalService("CLOSEALLFILES");
  qddf::CloseThreadFiles();
}

void SF_SYSTEMSHUTDOWN() {
  JournalService("SF_SYSTEMSHUTDOWN");
  qddf::CloseThreadFiles();
  GV::CSYSTEM.SysPassword.clear();
}

}  // namespace qdsub1
