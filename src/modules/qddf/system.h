// The system object GV::CSYSTEM: who is logged in, into which company, and
// where the installation keeps its settings and data.
//
// Every field may be read on any runtime thread: texts are SharedText (a read
// is a copy taken under the field's lock) and the date and numbers atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "modules/qddf/shared_value.h"

namespace qddf {

class CDRXSYSTEM {
 public:
  SharedText<15> SysUserId;
  SharedText<15> SysPassword;
  SharedText<8> SysCompanyCode;
  SharedText<80> SysCompanyName;
  SharedText<3> SysCurrency;
  SharedText<255> SysIniFile;   // full path of the installation's korvalin.ini
  SharedText<255> SysDataPath;  // data folder, absolute, ending in a path separator
  AtomicDate SysDate;           // business date
  SharedText<1> SysDateMode;    // "L": the business date follows today
  std::atomic<std::int32_t> SysAppId{0};

  // Reads the installation's system INI file (see SetInstallationFolder) and
  // sets the fields above that describe the installation, the database the
  // files are read from and the password hashing cost; SysDate becomes
  // today. 0 when it worked.
  std::int32_t INIT();

  // 0 when the user exists and is switched on. Trailing blanks of the id are
  // ignored; letters are compared exactly.
  std::int32_t CHECKUSERID(std::string_view userId);
  // 0 when the password matches the user's stored hash. Only switched-on
  // users are accepted. A hash made with another cost than the installation
  // now asks for, higher or lower, is replaced by a new one (not while the
  // installation's setting is refused: PasswordCostRefusal). A password
  // longer than kMaxPasswordBytes is refused as it is, never cut.
  std::int32_t CHECKPASSWORDA(std::string_view userId, std::string_view password);
};

}  // namespace qddf
