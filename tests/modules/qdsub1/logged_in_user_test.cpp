// The user's INI file, the values loaded after a log-in, the alarm switch
// and the end of the application's work.
#include "qdsub1_test_support.h"

#include "modules/qdsub1/logged_in_user.h"
#include "modules/qdsub1/user_id.h"
#include "platform/runtime/ini_file.h"

namespace qdsub1::test {
namespace {

// Checks what surrounds a user's session: the path of the INI file made from the data folder and
// the id, the alarm switch read from that file, the values loaded by INITGLOBALVARS, and the
// password cleared at shutdown. The path tests need no installation, while the alarm and global
// value tests first log ann in, since they work on the current user's file.
class LoggedInUserTest : public InstallationTest {
 protected:
  void LogInAnn() { ASSERT_EQ(LOGIN(kTitle, kCommandJobProgram, kAnn, kAnnPassword, "ACME"), kLoggedIn); }
};

TEST(UserIniPath, IsTheUsersFileInTheUsersFolderAndNeverOutsideIt) {
  const char sep = static_cast<char>(fs::path::preferred_separator);
  const std::string data = std::string(1, sep) + "srv" + sep + "data" + sep;
  EXPECT_EQ(UserIniPath(data, "ann   "), data + "users" + sep + "ann.ini");
  // The data folder without its last separator gives the same path as with it.
  EXPECT_EQ(UserIniPath(data.substr(0, data.size() - 1), "ann"), data + "users" + sep + "ann.ini");
  EXPECT_EQ(UserIniPath(data, "ann.smith"), data + "users" + sep + "ann.smith.ini");
  // Blank ids, separators, a drive colon, a leading dot, double dots and control characters each
  // give no path. The id with a zero byte needs its length of 3, or it would end after the "a".
  for (const std::string& id :
       std::vector<std::string>{"", "   ", "..", "../x", "x/../y", "a/b", "a\\b", "c:x", ".ann", "a..b",
                                std::string("a\0b", 3), std::string("a\tb")}) {
    EXPECT_EQ(UserIniPath(data, id), std::nullopt) << "id '" << id << "'";
  }
  EXPECT_EQ(UserIniPath("", "ann"), std::nullopt) << "no data folder, no file";
  // A folder name of 250 characters makes the path too long, and the answer is no path instead of
  // a shortened one.
  EXPECT_EQ(UserIniPath(data + std::string(250, 'd') + sep, "ann"), std::nullopt)
      << "a cut path names another file";
}

TEST_F(LoggedInUserTest, TheAlarmSwitchComesFromTheUsersIniFile) {
  LogInAnn();
  const struct {
    const char* name;
    std::optional<std::string> file;  // nullopt: no file at all
    std::int16_t expected;
  } cases[] = {
      {"on", "[Activity]\nAlarm=1\n", 1},
      {"on, case of the names aside", "[activity]\nALARM = 1\n", 1},
      {"off", "[Activity]\nAlarm=0\n", 0},
      {"not a 1", "[Activity]\nAlarm=yes\n", 0},
      {"starts with 1", "[Activity]\nAlarm=10\n", 0},
      {"another section", "[UserPreference]\nAlarm=1\n", 0},
      {"no entry", "[Activity]\n", 0},
      {"no file", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    // Removed for each case, so the "no file" case does not read the file of the case before it.
    fs::remove(UserIni(kAnn));
    if (c.file) {
      std::ofstream(UserIni(kAnn), std::ios::binary) << *c.file;
    }
    // The switch starts at the opposite of the expected value, for example 0 where 1 is expected,
    // so a call that leaves it alone fails.
    GVACT::ENABLEALARM.store(static_cast<std::int16_t>(1 - c.expected));
    EXPECT_EQ(SF_GETACTIVITYALARMSETTING(), c.expected) << c.name;
    EXPECT_EQ(GVACT::ENABLEALARM.load(), c.expected) << c.name;
  }
}

TEST_F(LoggedInUserTest, GlobalValuesAreTheNewUsersAndTheLastUsersAlarmsDoNotCarryOver) {
  LogInAnn();
  // The log-in may have filled these already. Emptied here, they can only be right below if
  // INITGLOBALVARS sets them.
  GV::USERINI.clear();
  GV::CURRENCY.clear();
  GVACT::ENABLEALARM.store(1);
  INITGLOBALVARS("");
  EXPECT_EQ(GV::USERINI.str(), UserIni(kAnn).string());
  EXPECT_EQ(GV::CURRENCY, "CHF");
  EXPECT_EQ(GVACT::ENABLEALARM.load(), 0);
}

TEST_F(LoggedInUserTest, ShutdownLeavesNoPasswordInMemory) {
  // Put there by hand, because LOGIN itself leaves this field blank and there would be nothing to
  // clear.
  GV::CSYSTEM.SysPassword = "Job-Secret-77";
  SF_SYSTEMSHUTDOWN();
  EXPECT_TRUE(GV::CSYSTEM.SysPassword.blank());
}

}  // namespace
}  // namespace qdsub1::test
