// The system object: reading the installation's settings, checking users
// and passwords, and loading the company's option values.
#include "qddf_test_support.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <memory>

#include "modules/qddf/gv.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/ini_file.h"

namespace qddf::test {
namespace {

namespace fs = std::filesystem;

// Normalises the path by its text alone, without touching the disk, then ends it with exactly one
// separator: "data" becomes "data/", while "data/" stays as it is. The path must not be empty,
// because back() needs a last character.
std::string WithSeparator(fs::path path) {
  std::string text = path.lexically_normal().string();
  if (text.back() != fs::path::preferred_separator) {
    // The separator has the path's native character type, which is wchar_t on Windows, so it is
    // narrowed before it joins a std::string.
    text += static_cast<char>(fs::path::preferred_separator);
  }
  return text;
}

// Gives each test a temporary folder as the installation folder and a fixed date. INIT writes what
// it reads into module-wide settings as well as into the system object, so the tests look at both
// and TearDown has to put the module's settings back.
class SystemInitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    home_ = fs::path(folder_.path().toStdString());
    SetInstallationFolder(home_.string());
    // A leap day, held still, so that SysDate can be compared with an exact date.
    korv::SetClock(std::make_shared<korv::FakeClock>(korv::MakeDate(2024, 2, 29), 0));
  }
  // These settings outlive the fixture. Left alone, the 1500 ms timeout or the database path read
  // from one test's ini file would carry over into the next test of the same process.
  void TearDown() override {
    korv::SetClock(nullptr);
    SetInstallationFolder({});
    SetDatabaseFile({});
    SetPasswordCost(InteractivePasswordCost());
    SetBusyTimeout(std::chrono::milliseconds(5000));
  }
  // QFile::copy does not overwrite, so this has to run before anything else writes korvalin.ini in
  // the folder. A failed assertion here returns from this helper and not from the test that called
  // it.
  void CopyIni() {
    ASSERT_TRUE(QFile::copy(QString::fromStdString(std::string(KORV_TEST_FIXTURES) + "/korvalin.ini"),
                            QString::fromStdString((home_ / "korvalin.ini").string())));
  }

  // Deletes the folder and its contents when the fixture is destroyed; home_ is just a path into
  // it.
  QTemporaryDir folder_;
  fs::path home_;
};

TEST_F(SystemInitTest, ReadsTheInstallationsSystemIniFile) {
  CopyIni();
  CDRXSYSTEM system;
  ASSERT_EQ(system.INIT(), kOk);
  EXPECT_EQ(system.SysIniFile.str(), (home_ / "korvalin.ini").string());
  EXPECT_EQ(system.SysDataPath.str(), WithSeparator(home_ / "shared" / "data"));
  EXPECT_EQ(system.SysDateMode, "L");
  EXPECT_EQ(system.SysCurrency, "CHF");
  EXPECT_EQ(system.SysDate.get(), korv::MakeDate(2024, 2, 29));
  EXPECT_EQ(DatabaseFile(), (home_ / "db" / "test.db").string());
  // Differs from the 5000 ms that TearDown sets, so a value left by an earlier test cannot pass
  // for the one in the file.
  EXPECT_EQ(BusyTimeout(), std::chrono::milliseconds(1500));
  // Its cheap hashing cost lies below the safe minimum, so it is refused.
  EXPECT_EQ(CurrentPasswordCost().opsLimit, SafePasswordCost().opsLimit);
  EXPECT_EQ(CurrentPasswordCost().memLimit, SafePasswordCost().memLimit);
  EXPECT_NE(
      PasswordCostRefusal().find("PasswordOpsLimit=1 and PasswordMemLimit=8192, below the safe minimum"),
      std::string::npos)
      << PasswordCostRefusal();
}

TEST_F(SystemInitTest, WithoutAnIniFileTheDefaultsApply) {
  CDRXSYSTEM system;
  ASSERT_EQ(system.INIT(), kOk);
  // The path is filled in even though no file exists there.
  EXPECT_EQ(system.SysIniFile.str(), (home_ / "korvalin.ini").string());
  // The menu loader appends "system" straight to the data path.
  EXPECT_EQ(system.SysDataPath.str() + "system", (home_ / "data" / "system").string());
  EXPECT_EQ(system.SysCurrency, "EUR");
  EXPECT_EQ(DatabaseFile(), (home_ / "korvalin.db").string());
  // A missing setting is not a refused one: the interactive cost applies and the refusal text
  // stays empty.
  EXPECT_EQ(CurrentPasswordCost().opsLimit, InteractivePasswordCost().opsLimit);
  EXPECT_EQ(PasswordCostRefusal(), "");
}

TEST_F(SystemInitTest, TheDriverChoosesWhereTheDatabaseIs) {
  struct Case {
    const char* driver;
    std::int32_t expected;
    Driver engine;
  };
  const std::string ini = (home_ / "korvalin.ini").string();
  for (const Case& test : {Case{"SQLite", kOk, Driver::kSqlite}, Case{"postgresql", kOk, Driver::kPostgresql},
                           Case{"oracle", kNotSupported, Driver::kSqlite}}) {
    ASSERT_EQ(korv::IniFile::Write(ini, "Database", "Driver", test.driver), korv::IniWriteResult::Ok);
    // Clears what the case before left behind. The unknown driver is expected to leave kSqlite,
    // which would prove nothing if the PostgreSQL settings of the previous round were still in
    // force.
    SetDatabaseFile({});
    CDRXSYSTEM system;
    EXPECT_EQ(system.INIT(), test.expected) << test.driver;
    EXPECT_EQ(CurrentDatabaseSettings().driver, test.engine) << test.driver;
    // The installation's own values are there whatever the database.
    EXPECT_EQ(system.SysIniFile.str(), ini) << test.driver;
  }
}

TEST_F(SystemInitTest, TheServerIsNamedInLibpqTermsAndNeverWithAPassword) {
  const std::string ini = (home_ / "korvalin.ini").string();
  // The first element spells out std::pair because the list's element type is deduced from it; the
  // braces after it then convert to that type.
  for (const auto& [key, value] : {std::pair{"Driver", "postgresql"},
                                   {"Host", "db.office"},
                                   {"Port", "5433"},
                                   {"Name", "korvalin"},
                                   {"User", "desk"},
                                   {"SslMode", "verify-full"},
                                   {"SslRootCert", "office-ca.pem"}}) {
    ASSERT_EQ(korv::IniFile::Write(ini, "Database", key, value), korv::IniWriteResult::Ok);
  }
  CDRXSYSTEM system;
  ASSERT_EQ(system.INIT(), kOk);
  const DatabaseSettings settings = CurrentDatabaseSettings();
  EXPECT_EQ(settings.host, "db.office");
  EXPECT_EQ(settings.port, "5433");
  EXPECT_EQ(settings.name, "korvalin");
  EXPECT_EQ(settings.user, "desk");
  EXPECT_EQ(settings.sslMode, "verify-full");
  // The ini file gives a bare file name, which is taken relative to the installation folder and
  // not to the working directory.
  EXPECT_EQ(settings.sslRootCert, (home_ / "office-ca.pem").string());
  EXPECT_EQ(DescribeDatabase(settings), "PostgreSQL database korvalin on db.office:5433");

  // The same settings were accepted a moment ago, so the added Password key alone turns the result
  // into kNotSupported.
  ASSERT_EQ(korv::IniFile::Write(ini, "Database", "Password", "s3cret"), korv::IniWriteResult::Ok);
  EXPECT_EQ(system.INIT(), kNotSupported);
}

TEST_F(SystemInitTest, WithoutAnInstallationFolderItSaysSo) {
  SetInstallationFolder({});
  // SetUp's folder has just been withdrawn, but this variable can name one too, so kNoInstallation
  // is expected only where it is unset.
  const char* home = std::getenv("KORVALIN_HOME");
  if (home != nullptr) {
    GTEST_SKIP() << "KORVALIN_HOME is set in this environment";
  }
  CDRXSYSTEM system;
  EXPECT_EQ(system.INIT(), kNoInstallation);
}

class UserTest : public DatabaseTest {
 protected:
  // Reads the hash over a connection of its own, independent of the one the module uses. The
  // result is empty if the database cannot be opened, the statement cannot be prepared or the user
  // has no row.
  std::string StoredHash(const std::string& user) {
    std::unique_ptr<Engine> engine;
    std::string text;
    EXPECT_EQ(Engine::Open(settings_, engine, text), kOk) << text;
    if (!engine) return {};
    std::int32_t code = kOk;
    EngineStatement* statement =
        engine->Prepare("SELECT password_hash FROM users WHERE user_id = ?", code, text);
    std::string hash;
    if (statement == nullptr) return hash;
    // Parameters count from 1, while the result columns below count from 0.
    statement->BindText(1, user);
    if (statement->Step() == StepResult::kRow) {
      // Copied into the string while the row is still current, before Reset.
      hash = statement->Text(0);
    }
    statement->Reset();
    return hash;
  }
};

// Binary mode keeps the database's bytes unaltered. A file that cannot be opened gives an empty
// string.
std::string WholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST_P(UserTest, APasswordIsVerifiedAndStoredOnlyAsItsHash) {
  const std::string password = "Winter-Sonne 42";
  ASSERT_EQ(StoreUser("ANNA", password, true), kOk);
  // Stored switched off. The table below offers the right password for this user and still expects
  // kUserNotFound, the same answer as for an unknown user.
  ASSERT_EQ(StoreUser("BEN", "ben's own", false), kOk);

  CDRXSYSTEM system;
  // User ids and passwords arrive in 30-character blank-padded fields.
  const std::string padded(korv::FixedText<30>(password).view());
  // Each row goes through both checks. CHECKUSERID is not given the password, so a wrong one
  // yields kOk there and kWrongPassword from CHECKPASSWORDA.
  struct Case {
    const char* what;
    const char* user;
    std::string password;
    std::int32_t userResult;
    std::int32_t passwordResult;
  };
  const Case cases[] = {
      {"right password", "ANNA", password, kOk, kOk},
      {"padded fields", "ANNA                          ", padded, kOk, kOk},
      {"wrong password", "ANNA", "winter-sonne 42", kOk, kWrongPassword},
      {"empty password", "ANNA", "", kOk, kWrongPassword},
      {"switched-off user", "BEN", "ben's own", kUserNotFound, kUserNotFound},
      {"unknown user", "CARLA", password, kUserNotFound, kUserNotFound},
      {"user id case matters", "anna", password, kUserNotFound, kUserNotFound},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(system.CHECKUSERID(test.user), test.userResult) << test.what;
    EXPECT_EQ(system.CHECKPASSWORDA(test.user, test.password), test.passwordResult) << test.what;
  }

  const std::string hash = StoredHash("ANNA");
  // rfind from position 0 can match only at the very start, so this tests for a prefix.
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
  EXPECT_EQ(hash.find(password), std::string::npos);
  // The module's files are closed before the database file is read as raw bytes.
  CloseThreadFiles();
  if (!OnPostgres()) {
    EXPECT_EQ(WholeFile(path_).find(password), std::string::npos);
  }
}

TEST_P(UserTest, AWeakerStoredHashIsReplacedAtTheNextGoodLogIn) {
  ASSERT_EQ(StoreUser("ANNA", "Winter-Sonne 42", true), kOk);
  const std::string before = StoredHash("ANNA");
  // One more pass than the minimum and the same memory, so the hash stored above counts as weaker
  // than the cost now set.
  PasswordCost stronger = MinimumPasswordCost();
  stronger.opsLimit += 1;
  SetPasswordCost(stronger);

  CDRXSYSTEM system;
  // A failed check must not rewrite the hash, or a wrong password could replace the right one.
  EXPECT_EQ(system.CHECKPASSWORDA("ANNA", "wrong"), kWrongPassword);
  EXPECT_EQ(StoredHash("ANNA"), before);
  EXPECT_EQ(system.CHECKPASSWORDA("ANNA", "Winter-Sonne 42"), kOk);
  const std::string after = StoredHash("ANNA");
  EXPECT_NE(after, before);
  EXPECT_EQ(after.rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(system.CHECKPASSWORDA("ANNA", "Winter-Sonne 42"), kOk);
}

// The cost a stored hash was made with, as its string form says: "m=...,t=...".
std::string CostOf(const std::string& hash) {
  // For "$argon2id$v=19$m=65536,t=2,p=1$salt$hash" this returns "m=65536,t=2,p=1": from + 1 skips
  // the leading dollar sign and the cut ends before the next one. Text without "$m=" comes back
  // whole, so a failed comparison shows it.
  const std::size_t from = hash.find("$m=");
  return from == std::string::npos ? hash : hash.substr(from + 1, hash.find('$', from + 1) - from - 1);
}

TEST_P(UserTest, ALogInFollowsTheInstallationsCostBothWaysButNeverBelowTheSafeMinimum) {
  SetInstallationFolder(folder_.path().toStdString());
  // Replaces the ini file with a [Security] section alone and runs INIT on it. INIT also sets the
  // database from that file, which names none, so the case's own settings are put back before any
  // user is read.
  const auto useIni = [&](const std::string& security) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before INIT reads it.
    std::ofstream(folder_.filePath("korvalin.ini").toStdString()) << "[Security]\n" << security;
    CDRXSYSTEM system;
    const std::int32_t result = system.INIT();
    SetDatabaseSettings(settings_);  // the case's database, whichever engine it runs on
    return result;
  };
  PasswordCost higher = SafePasswordCost();
  higher.opsLimit += 1;
  SetPasswordCost(higher);
  ASSERT_EQ(StoreUser("ANNA", "Winter-Sonne 42", true), kOk);
  // The limit is set in bytes and the hash states KiB: 67108864 / 1024 = 65536. The t=3 is the
  // safe minimum of two passes plus one.
  ASSERT_EQ(CostOf(StoredHash("ANNA")), "m=65536,t=3,p=1");

  struct Step {
    const char* security;
    const char* costAfter;  // of the stored hash after a good log-in
    bool refused;
  };
  // The order matters, since each step starts from the hash the step before left. The first lowers
  // t from 3 to 2, the three refused ones leave it at 2, and the last raises it to 3.
  const Step steps[] = {
      {"PasswordOpsLimit=2\nPasswordMemLimit=67108864\n", "m=65536,t=2,p=1", false},  // down to the minimum
      {"PasswordOpsLimit=1\nPasswordMemLimit=67108864\n", "m=65536,t=2,p=1", true},   // fewer passes
      {"PasswordOpsLimit=1\nPasswordMemLimit=1\n", "m=65536,t=2,p=1", true},          // libsodium's least
      {"PasswordOpsLimit=2\nPasswordMemLimit=33554432\n", "m=65536,t=2,p=1", true},   // less memory
      {"PasswordOpsLimit=3\nPasswordMemLimit=67108864\n", "m=65536,t=3,p=1", false},  // up again
  };
  for (const Step& step : steps) {
    // INIT succeeds even when the cost is refused; the refusal shows in PasswordCostRefusal alone.
    ASSERT_EQ(useIni(step.security), kOk) << step.security;
    EXPECT_EQ(!PasswordCostRefusal().empty(), step.refused) << step.security << PasswordCostRefusal();
    CDRXSYSTEM system;
    EXPECT_EQ(system.CHECKPASSWORDA("ANNA", "Winter-Sonne 42"), kOk) << step.security;
    EXPECT_EQ(CostOf(StoredHash("ANNA")), step.costAfter) << step.security;
  }
  SetInstallationFolder({});
}

TEST_P(UserTest, ThePasswordJustVerifiedIsRecognisedOnceWithoutASecondHashAndNothingElseIs) {
  ASSERT_EQ(StoreUser("ANNA", "Winter-Sonne 42", true), kOk);
  ASSERT_EQ(StoreUser("BERT", "Winter-Sonne 42", true), kOk);
  CDRXSYSTEM system;
  // A running count, so the test compares differences and not totals.
  const auto runs = [] { return PasswordHashRuns(); };

  // A job's driver checks the password, then LOGIN checks it again: one hash.
  std::uint64_t before = runs();
  EXPECT_EQ(system.CHECKPASSWORDA("ANNA", "Winter-Sonne 42"), kOk);
  EXPECT_EQ(system.CHECKPASSWORDA("ANNA", "Winter-Sonne 42"), kOk);
  // The first call hashes and the second is answered from the remembered result, which that uses
  // up; the third call below therefore hashes again.
  EXPECT_EQ(runs() - before, 1u);
  // It serves one check only.
  before = runs();
  EXPECT_EQ(system.CHECKPASSWORDA("ANNA", "Winter-Sonne 42"), kOk);
  EXPECT_EQ(runs() - before, 1u);

  // Never taken for another password, another user, a changed password or a switched-off user.
  EXPECT_EQ(system.CHECKPASSWORDA("ANNA", "Winter-Sonne 43"), kWrongPassword);
  EXPECT_EQ(system.CHECKPASSWORDA("ANNA", "Winter-Sonne 42"), kOk);
  before = runs();
  EXPECT_EQ(system.CHECKPASSWORDA("BERT", "Winter-Sonne 42"), kOk);
  EXPECT_EQ(runs() - before, 1u) << "another user's check hashes anew";
  EXPECT_EQ(system.CHECKPASSWORDA("ANNA", "Winter-Sonne 42"), kOk);
  // The old password was verified on the line before, so a remembered result that ignored the
  // change would still let it in.
  ASSERT_EQ(StoreUser("ANNA", "Sommer-Regen 7", true), kOk);
  EXPECT_EQ(system.CHECKPASSWORDA("ANNA", "Winter-Sonne 42"), kWrongPassword);
  EXPECT_EQ(system.CHECKPASSWORDA("ANNA", "Sommer-Regen 7"), kOk);
  // Here too the password has just been verified, and the switched-off state must still win over
  // it.
  Run("UPDATE users SET enabled = 0 WHERE user_id = 'ANNA'");
  EXPECT_EQ(system.CHECKPASSWORDA("ANNA", "Sommer-Regen 7"), kUserNotFound);
}

class OptionTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function only, so without this
    // check the options would be loaded into a database that is not there.
    if (IsSkipped() || HasFatalFailure()) return;
    Load("options.sql");
  }
  void TearDown() override {
    // The company code lives in a global object and would otherwise reach the next test.
    GV::CSYSTEM.SysCompanyCode.clear();
    DatabaseTest::TearDown();
  }
};

TEST_P(OptionTest, RefreshLoadsTheLoggedInCompanysValues) {
  GV::CSYSTEM.SysCompanyCode = "K100";
  // INIT is called once. The later switch to K200 changes just the company code in CSYSTEM, and
  // the next refresh follows it.
  GV::CQDOPTION.INIT(GV::CSYSTEM);
  ASSERT_EQ(GV::CQDOPTION.REFRESHQDVALUE(), kOk);
  ASSERT_EQ(GV::SYSOPTION.REFRESHARVALUE(), kOk);
  ASSERT_EQ(GV::SYSOPTION.REFRESHINVENTORYVALUE(), kOk);

  EXPECT_EQ(GV::CQDOPTION.QD.Number("DecimalPlaces", 0), 2);
  EXPECT_EQ(GV::CQDOPTION.QD.Text("InvoicePrefix"), "RE-");
  EXPECT_EQ(GV::CQDOPTION.QD.Text("DunningDays", "-"), "-");  // another group's name
  EXPECT_EQ(GV::SYSOPTION.AR.Number("DunningDays", 30), 14);
  EXPECT_EQ(GV::SYSOPTION.AR.Number("CreditLimit", 500), 500);  // not a number
  // A group without values is no error: its refresh returned kOk and it is simply empty.
  EXPECT_EQ(GV::SYSOPTION.INVENTORY.Count(), 0u);

  // A log-in into another company leaves nothing of the first behind.
  GV::CSYSTEM.SysCompanyCode = "K200";
  ASSERT_EQ(GV::CQDOPTION.REFRESHQDVALUE(), kOk);
  EXPECT_EQ(GV::CQDOPTION.QD.Number("DecimalPlaces", 0), 3);
  // K100 had "RE-" here, so getting the default shows that the refresh emptied the old values and
  // did not merge the new ones over them.
  EXPECT_EQ(GV::CQDOPTION.QD.Text("InvoicePrefix", "none"), "none");
}

TEST_P(OptionTest, AFailedRefreshLeavesOnlyDefaults) {
  GV::CSYSTEM.SysCompanyCode = "K100";
  GV::CQDOPTION.INIT(GV::CSYSTEM);
  ASSERT_EQ(GV::CQDOPTION.REFRESHQDVALUE(), kOk);
  CloseThreadFiles();
  DatabaseSettings gone = settings_;
  // The file name matters to SQLite and the database name to the server; changing both makes the
  // database missing on either engine.
  gone.file = folder_.filePath("missing.db").toStdString();
  gone.name += "_missing";
  SetDatabaseSettings(gone);
  EXPECT_NE(GV::CQDOPTION.REFRESHQDVALUE(), kOk);
  // The earlier refresh loaded the company's own value, 2 for K100, so the default of 7 shows that
  // the failed one discarded it.
  EXPECT_EQ(GV::CQDOPTION.QD.Number("DecimalPlaces", 7), 7);
}

// Parameterised tests do not run until their suite is instantiated, so each TEST_P fixture needs
// such a line. SystemInitTest uses TEST_F and needs none.
KORV_ON_BOTH_ENGINES(UserTest);
KORV_ON_BOTH_ENGINES(OptionTest);

}  // namespace
}  // namespace qddf::test
