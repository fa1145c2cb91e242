// korvadmin run as a person or a script runs it: as a process, with
// passwords on standard input, against real installations in temporary
// folders, their database an SQLite file or a database of its own on the
// PostgreSQL test server (support/postgres_server.h). The demo installation
// is then read back through the data module exactly as the launcher reads it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "modules/qddf/file.h"
#include "modules/qddf/installation.h"
#include "modules/qddf/result.h"
#include "modules/qddf/system.h"
#include "platform/runtime/ini_file.h"
#include "support/postgres_server.h"

namespace {

namespace fs = std::filesystem;

// Milliseconds, counted afresh for the start, for the finish and for the wait after a kill, so one
// hung run can hold the program longer than a single deadline.
constexpr int kProcessDeadlineMs = 60000;
const std::string kAdmin = std::string(KORV_BIN_DIR) + "/korvadmin";

// What one run left behind. The status of -1 stands for a run that did not start, was killed at
// the deadline or crashed; the tests expect statuses from 0 to 5, so such a run cannot pass for an
// expected refusal.
struct AdminRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The user's own data folder, where the installation used when no home is
// named lives: one for the whole test program.
std::string PersonalDataFolder() {
  // Made on the first call and kept until the program ends, so whatever one test puts here is
  // still there for the next one that names no home.
  static const QTemporaryDir personal;
  return personal.path().toStdString();
}

// Runs korvadmin with `arguments`, `input` on standard input and
// KORVALIN_HOME set to `home` (unset when empty).
AdminRun Admin(const std::vector<std::string>& arguments, const std::string& input = {},
               const std::string& home = {}) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The caller's own environment is passed on except for these two variables. Dropping
  // KORVALIN_HOME and redirecting XDG_DATA_HOME keeps a run that names no home away from a real
  // installation of whoever runs the tests.
  environment.remove("KORVALIN_HOME");
  environment.insert("XDG_DATA_HOME", QString::fromStdString(PersonalDataFolder()));
  if (!home.empty()) {
    environment.insert("KORVALIN_HOME", QString::fromStdString(home));
  }
  process.setProcessEnvironment(environment);
  QStringList list;
  // The arguments go over as a list, with no shell between, so blanks, an empty user id or a
  // connection string arrive as single arguments without quoting.
  for (const auto& argument : arguments) {
    list << QString::fromStdString(argument);
  }
  process.start(QString::fromStdString(kAdmin), list);
  // ADD_FAILURE records the failure and lets the function return a value; the ASSERT macros would
  // need a void function. The caller then sees the default status of -1.
  if (!process.waitForStarted(kProcessDeadlineMs)) {
    ADD_FAILURE() << "korvadmin did not start";
    return {};
  }
  process.write(input.data(), static_cast<qint64>(input.size()));
  // Closing the channel gives korvadmin an end of file once the input is written. Without it a
  // command that waits for a password on empty input would sit there until the deadline.
  process.closeWriteChannel();
  if (!process.waitForFinished(kProcessDeadlineMs)) {
    process.kill();
    // The killed process is waited for, so that it has ended before its QProcess is destroyed.
    process.waitForFinished(kProcessDeadlineMs);
    ADD_FAILURE() << "korvadmin did not finish within the deadline";
    return {};
  }
  AdminRun run;
  // An exit code means something only after a normal exit; a crash is reported as -1 instead.
  run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

// Every file below `folder` with its bytes, to show that a refused command
// changed nothing.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // Folders are entered too, with no bytes, so a newly made empty folder also changes the result.
  // Only names and contents count, not times or permissions, and tables on a PostgreSQL server are
  // outside it. The folder itself must exist, or the iterator throws.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string bytes;
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      bytes = text.str();
    }
    // Keys are relative to the folder: data/system/DEMO.ini, not the full temporary path.
    files[fs::relative(entry.path(), folder).string()] = bytes;
  }
  return files;
}

// Each test gets its own temporary folder and, on PostgreSQL, its own scratch database. Commands
// run in a separate process; the results are read in this one through the data module, which keeps
// files open per thread and therefore has to be closed and pointed at the right folder by
// OpenAsLauncher.
class Korvadmin : public ::testing::TestWithParam<qddf::Driver> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    // Only the path is set. The folder is left for init to make, which lets a test prove a refused
    // init by the folder's absence.
    home_ = fs::path(temp_.path().toStdString()) / "install";
    if (OnPostgres()) {
      // Skipping or failing in SetUp keeps the test body from running, so the bodies can use
      // server_ without checking it whenever OnPostgres() is true.
      if (korv::test::PostgresConnection() == nullptr) {
        GTEST_SKIP() << korv::test::SkipWithoutPostgres();
      }
      server_.emplace();
      ASSERT_TRUE(server_->ok()) << server_->error();
    }
  }
  // Runs before the members are destroyed, so the data module lets go of its files while the
  // temporary folder and the scratch database still exist.
  void TearDown() override { qddf::CloseThreadFiles(); }

  bool OnPostgres() const { return GetParam() == qddf::Driver::kPostgresql; }
  // An init command line, its tables on the test server when the case runs
  // on PostgreSQL.
  std::vector<std::string> Init(std::vector<std::string> arguments) const {
    // Init({home, "--demo"}) becomes "init home --demo" on SQLite and the same with "--postgres"
    // and the connection string behind it on PostgreSQL. An empty list gives a bare "init", which
    // leaves the folder to the environment.
    arguments.insert(arguments.begin(), "init");
    if (OnPostgres()) {
      arguments.insert(arguments.end(), {"--postgres", server_->ConnectionString()});
    }
    return arguments;
  }
  void MakeDemo() {
    const AdminRun run = Admin(Init({home_.string(), "--demo"}));
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // The installation as the launcher opens it.
  void OpenAsLauncher() {
    // Files still open from an earlier call are closed before the folder is set, so INIT starts
    // from what is on disk now. The migration test depends on this: it calls this again after each
    // move to another engine.
    qddf::CloseThreadFiles();
    qddf::SetInstallationFolder(home_.string());
    ASSERT_EQ(system_.INIT(), qddf::kOk);
  }
  bool CanLogIn(const std::string& user, const std::string& password) {
    // Both checks must pass, in this order: an unknown user id is turned down before the password
    // is looked at.
    return system_.CHECKUSERID(user) == qddf::kOk && system_.CHECKPASSWORDA(user, password) == qddf::kOk;
  }
  AdminRun User(std::vector<std::string> arguments, const std::string& input = {}) {
    // The home setting comes before the command word: User({"add", "CAROL"}) runs "korvadmin
    // home=<folder> user add CAROL". A password is passed in `input`, with its line end, and never
    // as an argument.
    arguments.insert(arguments.begin(), {"home=" + home_.string(), "user"});
    return Admin(arguments, input);
  }

  QTemporaryDir temp_;
  fs::path home_;
  qddf::CDRXSYSTEM system_;
  std::optional<korv::test::ScratchDatabase> server_;
};

// A copy of the fields the tests need from one menu record. The copy is necessary because the file
// has a single record buffer, which the next read overwrites.
struct MenuRow {
  std::string progid, parent, module, sysmask;
  int type = 0, hidden = 0, proc = 0;
  long toolbar = 0, defsetup = 0;
};

std::vector<MenuRow> ReadMenuInKeyOrder() {
  auto& sysconf = qddf::SYSCONF();
  EXPECT_EQ(sysconf.Open(), qddf::kOk);
  // After Clear only TYPE is filled, so Set positions the reading at the start of the SM1 records
  // in this key. The first Next then delivers the first of them.
  sysconf.Clear();
  sysconf.REC.TYPE = "SM1";
  EXPECT_EQ(sysconf.Set(qddf::SYSCONF_DK_TYPEDESC), qddf::kOk);
  std::vector<MenuRow> rows;
  // The key runs on into other record types, so the type is tested on each record as well as the
  // result of Next.
  while (sysconf.Next() == qddf::kOk && sysconf.REC.TYPE.str() == "SM1") {
    const auto& r = sysconf.REC;
    // The values must follow the order of MenuRow's members. The first four are all strings, so
    // two of them swapped would still compile.
    rows.push_back({r.PROGID.str(), r.PARENTID.str(), r.DLLNAME.str(), r.SYSMASK.str(), r.MENUTYPE, r.HIDDEN,
                    r.DLLPROCNO, static_cast<long>(r.TOOLBAR.ToWhole().value),
                    static_cast<long>(r.DEFSETUP.ToWhole().value)});
  }
  return rows;
}

// Program ids in a KV2/KV3 list, by slot number.
std::map<int, std::string> Slots(const std::string& text) {
  std::map<int, std::string> found;
  // Each slot is 15 characters wide and slots count from 1, so slot 4 is found at characters 45 to
  // 59. The text may end before slot 60; as later slots start further on still, the first start
  // past the end finishes the loop.
  for (int slot = 1; slot <= 60; ++slot) {
    const std::size_t start = static_cast<std::size_t>(slot - 1) * 15;
    if (start >= text.size()) {
      break;
    }
    std::string id = text.substr(start, 15);
    // Cuts the padding. For a slot of blanks only, find_last_not_of gives npos, and npos + 1 wraps
    // to 0, so the whole id is erased and the slot is left out of the map as a gap.
    id.erase(id.find_last_not_of(' ') + 1);
    if (!id.empty()) {
      found[slot] = id;
    }
  }
  return found;
}

TEST_P(Korvadmin, DemoInstallationLetsTheDemoUsersLogIn) {
  MakeDemo();
  OpenAsLauncher();
  struct Case {
    const char* user;
    const char* password;
    bool accepted;
  };
  // Besides the three good pairs: a wrong password, a password and a user id in the wrong case,
  // and another user's password. Case therefore counts in both fields.
  const Case cases[] = {
      {"DEMO", "demo", true},  {"ADMIN", "admin", true}, {"HANS", "hans", true},   {"DEMO", "wrong", false},
      {"DEMO", "Demo", false}, {"demo", "demo", false},  {"HANS", "admin", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanLogIn(c.user, c.password), c.accepted) << c.user << " / " << c.password;
  }
}

TEST_P(Korvadmin, DemoMenuHoldsEveryKindOfDefinitionInKeyOrder) {
  MakeDemo();
  OpenAsLauncher();
  const std::vector<MenuRow> menu = ReadMenuInKeyOrder();
  ASSERT_GT(menu.size(), 150u);

  std::vector<std::string> ids;
  // Points into `menu`, which is const and does not grow, so the pointers stay good for the whole
  // test.
  std::map<std::string, const MenuRow*> byId;
  std::set<int> types;
  int hidden = 0, otherSystemsOnly = 0, toolbar = 0, defaults = 0;
  for (const MenuRow& row : menu) {
    ids.push_back(row.progid);
    byId[row.progid] = &row;
    types.insert(row.type);
    hidden += row.hidden == 1;
    // Looks at the seventh character of the mask. A mask shorter than that counts as not set, and
    // testing the size first keeps the index in range: "111111" and "1111110" are counted,
    // "1111111" is not.
    otherSystemsOnly += row.sysmask.size() < 7 || row.sysmask[6] != '1';
    toolbar += row.toolbar == 1;
    defaults += row.defsetup == 1;
    if (row.defsetup == 1) {
      EXPECT_EQ(row.toolbar, 1) << row.progid << " is on the default toolbar but not on the toolbar list";
    }
  }
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  for (int type : {1, 2, 3, 20, 21, 22, 25, 26, 27}) {
    EXPECT_TRUE(types.count(type)) << "no definition of menu type " << type;
  }
  EXPECT_GT(hidden, 0);
  EXPECT_GT(otherSystemsOnly, 0);
  EXPECT_GE(toolbar, 15);
  EXPECT_LE(toolbar, 30);
  EXPECT_GE(defaults, 4);
  EXPECT_LE(defaults, 8);

  // The top-level menus of both families the range table knows.
  for (const char* top : {"001000", "002000", "002500", "003000", "004000", "005000", "020000", "040000",
                          "101000", "102000", "103000", "106000", "107000", "108000"}) {
    ASSERT_TRUE(byId.count(top)) << top;
    EXPECT_EQ(byId[top]->parent, "1") << top;
  }
  // Every parent is defined, and some menu nests four levels deep.
  int deepest = 0;
  // Climbs from each row to the root "1". A row directly below the root has depth 1 and its child
  // depth 2. Each parent is looked up with count first, since operator[] would add a null pointer
  // for a missing id. A cycle would never reach the root, so the tenth step up fails the test.
  for (const MenuRow& row : menu) {
    int depth = 1;
    for (const MenuRow* at = &row; at->parent != "1"; ++depth) {
      ASSERT_TRUE(byId.count(at->parent)) << row.progid << " has an unknown parent " << at->parent;
      at = byId[at->parent];
      ASSERT_LT(depth, 10) << "parent cycle at " << row.progid;
    }
    // Only rows of type 1 count towards the nesting, so a deep entry of another type does not
    // satisfy the check below.
    if (row.type == 1) {
      deepest = std::max(deepest, depth);
    }
  }
  EXPECT_GE(deepest, 4);

  const bool exitInFile = std::any_of(menu.begin(), menu.end(), [](const MenuRow& r) {
    return r.parent == "001000" && r.module == "qdtx" && r.proc == 9000;
  });
  EXPECT_TRUE(exitInFile);
  const std::set<std::string> modules = {"",      "qdtx",  "qdr1",  "qdr2",  "qdr3",   "qdrsales",
                                         "qdtx2", "qdtx3", "qdtx4", "qdtx5", "qdmail", "calculator"};
  std::set<std::string> used;
  for (const MenuRow& row : menu) {
    // Together with the comparison after the loop this works both ways: a row with a module
    // outside the list is named here, and a listed module that no row uses makes the sets differ.
    EXPECT_TRUE(modules.count(row.module)) << row.progid << " names module " << row.module;
    used.insert(row.module);
  }
  EXPECT_EQ(used, modules);
}

TEST_P(Korvadmin, DemoUserDefinitionsAndCompaniesAreWhereTheLauncherReads) {
  MakeDemo();
  OpenAsLauncher();
  std::map<std::string, MenuRow> menu;
  for (const MenuRow& row : ReadMenuInKeyOrder()) {
    menu[row.progid] = row;
  }
  auto& sysdef = qddf::SYSDEF();
  ASSERT_EQ(sysdef.Open(), qddf::kOk);
  // Fetches one record by type and code. Clear removes what the previous read left in the key
  // fields. The record found stays in sysdef.REC until the next read, so callers must use its
  // fields before calling again.
  auto read = [&](const char* type, const char* code) {
    sysdef.Clear();
    sysdef.REC.TYPE = type;
    sysdef.REC.CODE = code;
    return sysdef.Get(qddf::SYSDEF_PK_TYPE1) == qddf::kOk;
  };

  ASSERT_TRUE(read("KV2", "DEMO"));
  const auto toolbar = Slots(sysdef.REC.TEXT.str());
  EXPECT_GE(toolbar.size(), 4u);
  EXPECT_FALSE(toolbar.count(4)) << "DEMO's toolbar keeps a gap at slot 4";
  int withoutFlag = 0;
  for (const auto& [slot, id] : toolbar) {
    ASSERT_TRUE(menu.count(id)) << "toolbar slot " << slot << " names " << id;
    // Exactly one of DEMO's slots must name a program without the toolbar flag, so that the demo
    // data holds this case as well as the gap at slot 4.
    withoutFlag += menu[id].toolbar != 1;
  }
  EXPECT_EQ(withoutFlag, 1) << "one slot names a program that is not on the toolbar list";
  EXPECT_FALSE(read("KV2", "ADMIN")) << "ADMIN gets the default toolbar";
  for (const char* user : {"DEMO", "ADMIN", "HANS"}) {
    ASSERT_TRUE(read("KV3", user)) << user;
    for (const auto& [slot, id] : Slots(sysdef.REC.TEXT.str())) {
      EXPECT_TRUE(menu.count(id)) << user << " shortcut " << slot << " names " << id;
    }
  }

  // A user can have several KV4 records, so they are walked in the order of type and DESC, where
  // the user id is, instead of being fetched singly. The loop stops at the first record of another
  // type or user.
  sysdef.Clear();
  sysdef.REC.TYPE = "KV4";
  sysdef.REC.DESC = "DEMO";
  ASSERT_EQ(sysdef.Set(qddf::SYSDEF_DK_TYPEDESC), qddf::kOk);
  std::vector<std::string> targets;
  while (sysdef.Next() == qddf::kOk && sysdef.REC.TYPE.str() == "KV4" && sysdef.REC.DESC.str() == "DEMO") {
    targets.push_back(sysdef.REC.TEXT.str());
  }
  EXPECT_GE(targets.size(), 3u);
  EXPECT_TRUE(std::count(targets.begin(), targets.end(), "https://example.com"));
  const bool documentInside = std::any_of(targets.begin(), targets.end(), [&](const std::string& target) {
    // The target is stored as an absolute path, so it is compared with the absolute, normalised
    // home folder and must also exist as a file.
    return target.starts_with(fs::absolute(home_).lexically_normal().string()) && fs::is_regular_file(target);
  });
  EXPECT_TRUE(documentInside) << "a document button opens a file of the installation";

  int switchedOff = 0;
  for (const auto& [id, row] : menu) {
    // A program without a TPL record is passed over; one whose record has the value 0 is counted.
    // Such a program must not be hidden in the menu as well, or its being switched off could not
    // be told from its being hidden.
    if (read("TPL", id.c_str()) && sysdef.REC.VALUE.ToWhole().value == 0) {
      ++switchedOff;
      EXPECT_EQ(row.hidden, 0) << id;
    }
  }
  EXPECT_GT(switchedOff, 0);

  auto& companies = qddf::USER_COM();
  ASSERT_EQ(companies.Open(), qddf::kOk);
  for (const char* code : {"DEMO01", "NORD02"}) {
    companies.Clear();
    companies.REC.COM_CODE = code;
    ASSERT_EQ(companies.Get(qddf::UCO_PK_COMPANY), qddf::kOk) << code;
    EXPECT_FALSE(companies.REC.COM_NAME.str().empty()) << code;
  }

  // The menu settings path the menu loader builds: SysDataPath, "system", the user id.
  const std::string system = system_.SysDataPath.str() + "system/";
  for (const char* user : {"DEMO", "ADMIN", "HANS"}) {
    EXPECT_TRUE(fs::is_regular_file(system + user + ".ini")) << user;
    EXPECT_TRUE(fs::is_regular_file(system_.SysDataPath.str() + "users/" + user + ".ini")) << user;
  }
  EXPECT_EQ(korv::IniFile::Read(system + "HANS.ini", "Language", "Menu"), "1");
  const std::string language =
      system + korv::IniFile::Read(system + "HANS.ini", "Language", "MenuLanguageFile");
  // One entry carries both texts with a bar between them; the next check wants an entry that has
  // no bar.
  EXPECT_EQ(korv::IniFile::Read(language, "Menu", "001000"), "&File|&Datei");
  EXPECT_EQ(korv::IniFile::Read(language, "Menu", "001030").find('|'), std::string::npos);
  EXPECT_EQ(korv::IniFile::Read(system + "DEMO.ini", "Language", "Menu"), "0");
  EXPECT_EQ(korv::IniFile::Read(system_.SysDataPath.str() + "users/DEMO.ini", "Activity", "Alarm"), "1");
}

TEST_P(Korvadmin, InitIsRefusedWhereAnInstallationAlreadyIsAndChangesNothing) {
  MakeDemo();
  const auto before = Snapshot(home_);
  // The third line names the folder by the home setting and gives no switch at all: the refusal
  // must not depend on how the folder is named or on the engine asked for.
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           Init({home_.string()}), Init({home_.string(), "--demo"}), {"home=" + home_.string(), "init"}}) {
    const AdminRun run = Admin(arguments);
    EXPECT_EQ(run.status, 3) << arguments.back();
    EXPECT_NE(run.err.find("already holds an installation"), std::string::npos) << run.err;
  }
  EXPECT_EQ(Snapshot(home_), before);

  // Any one piece of an installation is enough to refuse.
  const fs::path partial = fs::path(temp_.path().toStdString()) / "partial";
  fs::create_directories(partial / "data");
  EXPECT_EQ(Admin(Init({partial.string(), "--demo"})).status, 3);
  // The one entry is the empty data folder made above, so the refused init added nothing beside
  // it.
  EXPECT_EQ(Snapshot(partial).size(), 1u);

  if (OnPostgres()) {
    // A server database that holds the tables already is another office's:
    // refused, and the new folder is not left behind.
    const fs::path second = fs::path(temp_.path().toStdString()) / "second";
    const AdminRun run = Admin(Init({second.string(), "--demo"}));
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("holds Korvalin tables already"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(second));
  }
}

TEST_P(Korvadmin, InitWithoutDemoMakesAnEmptyInstallationInAnExistingFolder) {
  // An existing folder is accepted as long as it holds no piece of an installation. It is named
  // through KORVALIN_HOME here, since Init({}) gives no folder.
  fs::create_directories(home_);
  const AdminRun run = Admin(Init({}), {}, home_.string());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_directory(home_ / "data" / "system"));
  EXPECT_TRUE(fs::is_directory(home_ / "data" / "users"));
  OpenAsLauncher();
  EXPECT_EQ(system_.SysCurrency.str(), "EUR");
  EXPECT_NE(system_.CHECKUSERID("DEMO"), qddf::kOk);
  EXPECT_TRUE(ReadMenuInKeyOrder().empty());
}

TEST_P(Korvadmin, BrokenSeedIsRefusedBeforeAnythingIsWritten) {
  const fs::path seed = fs::path(temp_.path().toStdString()) / "seed";
  fs::copy(fs::path(KORV_BIN_DIR) / "demo", seed, fs::copy_options::recursive);
  // Adds a row whose parent, 009999, is defined nowhere; the error has to name that id. The stream
  // is a temporary, so it is closed and the row is on disk before korvadmin starts. The shipped
  // seed stays as it is, because only the copy is changed.
  std::ofstream(seed / "menu.csv", std::ios::app) << "001150,009999,2,15,Orphan,qdtx,1,1,,,0,0,0\n";
  const AdminRun run = Admin(Init({home_.string(), "--demo", "demo=" + seed.string()}));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("009999"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(home_));
}

TEST_P(Korvadmin, UsersAreAddedGivenPasswordsAndRemovedThroughStandardInput) {
  MakeDemo();
  // The password has a blank inside: the login further down shows that only the line end is
  // dropped. Neither output stream may repeat it.
  AdminRun run = User({"add", "CAROL", "--name", "Carol Reyes"}, "s3cret pass\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("s3cret"), std::string::npos);
  EXPECT_EQ(run.err.find("s3cret"), std::string::npos);
  // The id is taken, so this gives 4, and the first password must stay in force, as the login
  // below confirms.
  EXPECT_EQ(User({"add", "CAROL"}, "other\n").status, 4);
  EXPECT_TRUE(fs::is_regular_file(home_ / "data" / "system" / "CAROL.ini"));
  EXPECT_EQ(korv::IniFile::Read((home_ / "data" / "users" / "CAROL.ini").string(), "User", "Name"),
            "Carol Reyes");
  run = User({"list"});
  EXPECT_NE(run.out.find("CAROL"), std::string::npos);
  EXPECT_NE(run.out.find("Carol Reyes"), std::string::npos);
  OpenAsLauncher();
  EXPECT_TRUE(CanLogIn("CAROL", "s3cret pass"));

  ASSERT_EQ(User({"passwd", "CAROL"}, "changed\n").status, 0);
  // The change was made by another process, and this one sees it without opening the installation
  // again.
  EXPECT_FALSE(CanLogIn("CAROL", "s3cret pass"));
  EXPECT_TRUE(CanLogIn("CAROL", "changed"));
  EXPECT_EQ(User({"passwd", "NOBODY"}, "x\n").status, 4);

  // Removal has to take the login, the settings file and the toolbar record together. A second
  // removal then finds no such user and gives 4, and HANS is unaffected.
  ASSERT_EQ(User({"remove", "DEMO"}).status, 0);
  EXPECT_FALSE(CanLogIn("DEMO", "demo"));
  EXPECT_FALSE(fs::exists(home_ / "data" / "system" / "DEMO.ini"));
  auto& sysdef = qddf::SYSDEF();
  ASSERT_EQ(sysdef.Open(), qddf::kOk);
  sysdef.Clear();
  sysdef.REC.TYPE = "KV2";
  sysdef.REC.CODE = "DEMO";
  EXPECT_NE(sysdef.Get(qddf::SYSDEF_PK_TYPE1), qddf::kOk) << "a removed user's toolbar goes with it";
  EXPECT_EQ(User({"remove", "DEMO"}).status, 4);
  EXPECT_TRUE(CanLogIn("HANS", "hans"));
}

TEST_P(Korvadmin, BadUserIdsAndPasswordsAreRefusedWithoutAChange) {
  MakeDemo();
  const auto before = Snapshot(home_);
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    int status;
  };
  // Status 2 is for a bad id or command line, 5 for a password that is not accepted. An id is
  // refused for path characters, for being empty or for its length, here 17 characters. A password
  // of blanks counts as none, and 129 characters are too many. With passwd, --name is a usage
  // error although add takes it.
  const Case cases[] = {
      {{"add", "../escape"}, "pw\n", 2},
      {{"add", "a/b"}, "pw\n", 2},
      {{"add", "TOOLONGUSERID1234"}, "pw\n", 2},
      {{"add", ""}, "pw\n", 2},
      {{"add", "EMPTYPW"}, "", 5},
      {{"add", "BLANKPW"}, "   \n", 5},
      {{"add", "LONGPW"}, std::string(129, 'x') + "\n", 5},
      {{"passwd", "DEMO"}, "\n", 5},
      {{"add"}, "pw\n", 2},
      {{"frobnicate", "DEMO"}, "pw\n", 2},
      {{"passwd", "DEMO", "--name", "X"}, "pw\n", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(User(c.arguments, c.input).status, c.status) << (c.arguments.size() > 1 ? c.arguments[1] : "");
  }
  EXPECT_EQ(Snapshot(home_), before);
  // Were "../escape" used as it stands in data/system or data/users, the settings file would land
  // here, one folder up.
  EXPECT_FALSE(fs::exists(home_ / "data" / "escape.ini"));
  OpenAsLauncher();
  EXPECT_TRUE(CanLogIn("DEMO", "demo"));
}

TEST_P(Korvadmin, UserCommandsFindTheInstallationByHomeOrEnvironment) {
  MakeDemo();
  EXPECT_NE(Admin({"user", "list"}, {}, home_.string()).out.find("HANS"), std::string::npos);
  // The same setting in its other spelling, with a slash and capitals, and after the command
  // instead of before it.
  EXPECT_NE(Admin({"user", "list", "/HOME=" + home_.string()}).out.find("HANS"), std::string::npos);
  const fs::path empty = fs::path(temp_.path().toStdString()) / "empty";
  fs::create_directories(empty);
  // The folder exists but holds no installation, which gives 3.
  EXPECT_EQ(Admin({"user", "list"}, {}, empty.string()).status, 3);
}

// With no home named, the commands work on the user's own installation folder.
TEST_P(Korvadmin, WithoutAHomeTheUsersOwnInstallationIsUsed) {
  fs::remove_all(fs::path(PersonalDataFolder()) / "korvalin");  // left by the case on the other engine
  EXPECT_EQ(Admin({"user", "list"}).status, 3) << "none made there yet";
  const AdminRun init = Admin(Init({"--demo"}));
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_NE(init.out.find("/korvalin with the demo data"), std::string::npos) << init.out;
  EXPECT_NE(Admin({"user", "list"}).out.find("HANS"), std::string::npos);
  // A plain init without --postgres is refused on both engines, because the folder alone decides.
  EXPECT_EQ(Admin({"init"}).status, 3) << "the folder holds one now";
}

// SQLite to the server and back, each time checked table by table, and the
// launcher logs in on each. Only the server's instance runs it: it needs both.
TEST_P(Korvadmin, MigrateMovesTheDatabaseToTheOtherEngineAndChecksEveryTable) {
  if (!OnPostgres()) {
    GTEST_SKIP() << "runs in the PostgreSQL instance, which has both engines";
  }
  // Calls Admin directly, not through Init, which would add --postgres in this instance; the
  // tables have to start out in SQLite.
  ASSERT_EQ(Admin({"init", home_.string(), "--demo"}).status, 0);
  AdminRun run = Admin({"migrate", home_.string(), "--to-postgres", server_->ConnectionString()});
  ASSERT_EQ(run.status, 0) << run.err;
  // The two blanks in front match the name as a row of the printed table list, not just as a word
  // somewhere in the text.
  for (const char* table : {"sysconf", "sysdef", "user_com", "users", "options"}) {
    EXPECT_NE(run.out.find(std::string("  ") + table), std::string::npos) << run.out;
  }
  EXPECT_EQ(run.out.find("DIFFERS"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("same on both"), std::string::npos) << run.out;
  EXPECT_EQ(korv::IniFile::Read((home_ / "korvalin.ini").string(), "Database", "Driver"), "postgresql");
  OpenAsLauncher();
  EXPECT_EQ(qddf::CurrentDatabaseSettings().driver, qddf::Driver::kPostgresql);
  EXPECT_TRUE(CanLogIn("HANS", "hans"));
  const std::vector<MenuRow> menu = ReadMenuInKeyOrder();
  EXPECT_FALSE(menu.empty());

  // Once more to the same server database: refused, the installation unchanged.
  const auto before = Snapshot(home_);
  // Moving to the server database already in use gives 2, while an SQLite file that exists gives 3
  // at the end of this test.
  EXPECT_EQ(Admin({"migrate", home_.string(), "--to-postgres", server_->ConnectionString()}).status, 2)
      << "the database is there already";
  EXPECT_EQ(Snapshot(home_), before);

  // Lies beside the installation folder, not in it, so the check on DatabaseFile() shows that the
  // path given on the command line is the one kept in the settings.
  const fs::path back = fs::path(temp_.path().toStdString()) / "back.db";
  run = Admin({"migrate", home_.string(), "--to-sqlite", back.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("DIFFERS"), std::string::npos) << run.out;
  OpenAsLauncher();
  EXPECT_EQ(qddf::DatabaseFile(), back.string());
  EXPECT_TRUE(CanLogIn("HANS", "hans"));
  qddf::CloseThreadFiles();
  // The count read back from SQLite must equal the one read from the server after the first move.
  EXPECT_EQ(ReadMenuInKeyOrder().size(), menu.size());
  EXPECT_EQ(Admin({"migrate", home_.string(), "--to-sqlite", back.string()}).status, 3) << "the file exists";
}

// Every TEST_P runs once per driver. Where no test server is available, SetUp skips the PostgreSQL
// set and the SQLite set still runs.
INSTANTIATE_TEST_SUITE_P(Engines, Korvadmin,
                         ::testing::Values(qddf::Driver::kSqlite, qddf::Driver::kPostgresql),
                         korv::test::EngineName);

TEST(KorvadminHelp, NamesEveryCommandSwitchSettingAndStatus) {
  const AdminRun run = Admin({"--help"});
  ASSERT_EQ(run.status, 0);
  // The statuses are searched with two blanks on each side, so that a digit elsewhere in the text
  // does not count as its row in the status table.
  for (const char* word : {"init DIR",
                           "migrate DIR",
                           "--postgres SERVER",
                           "--to-postgres SERVER",
                           "--to-sqlite FILE",
                           "user add ID",
                           "user passwd ID",
                           "user remove ID",
                           "user list",
                           "--demo",
                           "--name TEXT",
                           "--version",
                           "home=DIR",
                           "demo=SEED",
                           "KORVALIN_HOME",
                           "  0  ",
                           "  1  ",
                           "  2  ",
                           "  3  ",
                           "  4  ",
                           "  5  ",
                           "  6  ",
                           "check  ",
                           "menu show USER",
                           "export TARGET",
                           "import SOURCE",
                           "--system N",
                           "--json",
                           "--language FILE",
                           "--dry-run",
                           "modules=DIR"}) {
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
  }
  EXPECT_EQ(Admin({}).status, 2);
  EXPECT_EQ(Admin({"--bogus"}).status, 2);
}

TEST(KorvadminHelp, ACommandsOwnHelpShowsItsUsageSwitchesAndSettingsOnly) {
  // Texts in `shown` must appear and those in `left_out` must not. The lines use --help, -h and
  // /?, before and after the command. "user add" still shows "user remove ID", so help goes by the
  // first command word.
  const struct {
    std::vector<std::string> line;
    std::vector<const char*> shown, left_out;
  } cases[] = {
      {{"user", "--help"},
       {"user add ID [--name TEXT]", "user passwd ID", "user list", "--name TEXT", "home=DIR", "User ids:"},
       {"init DIR", "--system N", "demo=SEED", "Exit status:"}},
      {{"--help", "user", "add"}, {"user add ID [--name TEXT]", "user remove ID"}, {"check  "}},
      {{"init", "-h"},
       {"init [DIR] [--postgres SERVER]", "--demo ", "demo=SEED", "home=DIR"},
       {"user add", "--json"}},
      {{"check", "/?"},
       {"check [--system N] [--json]", "--system N", "--json", "modules=DIR"},
       {"--dry-run"}},
      {{"import", "--help"},
       {"import [--dry-run] [--system N] SOURCE", "--dry-run", "--system N"},
       {"--json"}},
      {{"menu", "--help"}, {"menu show USER", "--language FILE"}, {"export TARGET"}},
  };
  for (const auto& c : cases) {
    const AdminRun run = Admin(c.line);
    EXPECT_EQ(run.status, 0) << c.line.front();
    for (const char* text : c.shown) EXPECT_NE(run.out.find(text), std::string::npos) << text;
    for (const char* text : c.left_out) EXPECT_EQ(run.out.find(text), std::string::npos) << text;
  }
  // An unknown command word does not narrow the help, so the exit statuses, which the help for
  // "user" leaves out, are printed.
  EXPECT_NE(Admin({"nonsense", "--help"}).out.find("Exit status:"), std::string::npos)
      << "the full text for a word that is no command";
}

TEST(KorvadminArguments, AFolderNameThatIsNoUtf8ReachesTheCommandByteForByte) {
  const QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  // The single byte E9 is not valid UTF-8 by itself. If the name were converted on the way, the
  // folder made would have other bytes and the exists() check at the end would miss it.
  const std::string folder = temp.path().toStdString() + "/caf\xE9";  // Latin-1, not UTF-8
  // Through the shell: QProcess would hand the name over as UTF-8.
  const int status = std::system(("'" + kAdmin + "' init '" + folder + "' >/dev/null").c_str());
  // std::system returns a wait status, not an exit code; WEXITSTATUS may be used only once
  // WIFEXITED has said that the shell ended normally.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(fs::exists(fs::path(folder) / "korvalin.ini"));
}

TEST(KorvadminHelp, ABadSwitchIsAUsageErrorThatNamesItAsWritten) {
  // The message must repeat the switch as typed, so "--json=yes" appears whole. A bad switch
  // beside --help is still an error. The message goes to standard error and standard output stays
  // empty, so a script reading it gets no stray text.
  const struct {
    std::vector<std::string> line;
    const char* message;
  } cases[] = {
      {{"--bogus", "user", "list"}, "unknown switch --bogus"},
      {{"user", "list", "-x"}, "unknown switch -x"},
      {{"user", "add", "CAROL", "--name"}, "--name needs a value"},
      {{"init", "--postgres"}, "--postgres needs a value"},
      {{"check", "--json=yes"}, "unknown switch --json=yes"},
      {{"--help", "--bogus"}, "unknown switch --bogus"},
  };
  for (const auto& c : cases) {
    const AdminRun run = Admin(c.line);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Qt expects an application object while its classes are in use, so it is made before the tests
  // and outlives them. GoogleTest must have read its own flags from the command line before
  // RUN_ALL_TESTS.
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
