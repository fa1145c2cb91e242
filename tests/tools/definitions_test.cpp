// korvadmin check, export and import, run as a person or a script runs
// them, against installations in temporary folders: a fixture installation
// with one definition of every kind the launcher leaves out or cannot run,
// written as an administrator's own tool might have left them; the demo
// installation exported, imported into an empty one and exported again; and
// files that import refuses. Each case runs on both engines (the
// PostgreSQL one against the test server, support/postgres_server.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "modules/qddf/file.h"
#include "modules/qddf/installation.h"
#include "modules/qddf/result.h"
#include "modules/qddf/system.h"
#include "support/postgres_server.h"

namespace {

namespace fs = std::filesystem;

// Runs the korvadmin program as a separate process and judges it by exit status, output and the
// files it writes. A fixture goes through Init, OpenFiles, Define and Sysdef, which write records
// through the file layer, and then CloseThreadFiles before korvadmin reads them; other tests start
// from the demo data and work on exported files. The statuses expected here are 0 for success, 1
// for problems found by check, 2 for input that can't be used and 6 for a refused import.
// Installations live below the test's temporary folder, with their tables on the test server for
// PostgreSQL.
constexpr int kDeadlineMs = 60000;
const std::string kAdmin = std::string(KORV_BIN_DIR) + "/korvadmin";

struct AdminRun {
  // Stays -1 when the program crashed or missed the deadline, a value no test here expects.
  int status = -1;
  std::string out, err;
};

// Reads in binary so that byte comparisons see line ends as they are; a file that can't be opened
// gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Creates missing parent folders and replaces an existing file. The temporary stream closes at the
// end of its statement, so the text is on disk before the caller starts korvadmin.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Every file below `folder` with its bytes.
std::map<std::string, std::string> Files(const fs::path& folder) {
  // Keys are paths relative to the folder, so two exports in different places compare equal when
  // names and bytes match. Empty folders don't count.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path());
  }
  return files;
}

class Definitions : public ::testing::TestWithParam<qddf::Driver> {
 protected:
  void SetUp() override {
    // Without a test server the PostgreSQL cases are skipped, not failed; the SQLite cases don't
    // depend on it.
    if (GetParam() == qddf::Driver::kPostgresql && korv::test::PostgresConnection() == nullptr) {
      GTEST_SKIP() << korv::test::SkipWithoutPostgres();
    }
    ASSERT_TRUE(temp_.isValid());
    root_ = temp_.path().toStdString();
    // Both folders start empty, so check finds no desktop entries but those a test writes here.
    fs::create_directories(root_ / "xdg-data" / "applications");
    fs::create_directories(root_ / "desktop");
  }
  // Closes this thread's connections before the members go, since the scratch databases and the
  // temporary folder are destroyed after TearDown.
  void TearDown() override { qddf::CloseThreadFiles(); }

  // korvadmin with `arguments`; the desktop entries it looks at are the test's own.
  AdminRun Admin(const std::vector<std::string>& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Otherwise an installation named in the developer's environment could reach korvadmin; the
    // tests name theirs through the arguments.
    environment.remove("KORVALIN_HOME");
    environment.insert("XDG_DATA_HOME", QString::fromStdString((root_ / "xdg-data").string()));
    environment.insert("XDG_DESKTOP_DIR", QString::fromStdString((root_ / "desktop").string()));
    process.setProcessEnvironment(environment);
    QStringList list;
    for (const auto& argument : arguments) list << QString::fromStdString(argument);
    process.start(QString::fromStdString(kAdmin), list);
    // A command that reads standard input gets its end at once and doesn't wait for the deadline.
    process.closeWriteChannel();
    // After the kill a second wait collects the process, so it isn't still running when the
    // QProcess object is destroyed. The empty result returned then carries status -1.
    if (!process.waitForFinished(kDeadlineMs)) {
      process.kill();
      process.waitForFinished(kDeadlineMs);
      ADD_FAILURE() << "korvadmin did not finish within the deadline";
      return {};
    }
    AdminRun run;
    // A crash has no meaningful exit code, so it is turned into -1 and can't pass for a real
    // status.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
  }
  AdminRun In(const fs::path& home, std::vector<std::string> arguments) {
    // The home argument goes before the command; the vector is taken by value, so the caller's own
    // list is not changed.
    arguments.insert(arguments.begin(), "home=" + home.string());
    return Admin(arguments);
  }
  // A new installation, its tables in a database of its own on the test
  // server when the case runs on PostgreSQL.
  void Init(const fs::path& home, bool demo) {
    std::vector<std::string> arguments{"init", home.string()};
    if (demo) arguments.push_back("--demo");
    if (GetParam() == qddf::Driver::kPostgresql) {
      // One database for each installation, because a test may have a demo and several import
      // targets at the same time.
      databases_.emplace_back();
      ASSERT_TRUE(databases_.back().ok()) << databases_.back().error();
      arguments.insert(arguments.end(), {"--postgres", databases_.back().ConnectionString()});
    }
    const AdminRun run = Admin(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
  }

  // Opens the installation's files on this thread, as an administrator's
  // own program would, to write what korvadmin itself would refuse.
  void OpenFiles(const fs::path& home) {
    // Lets go of files this thread may still have open from another installation before the folder
    // is switched.
    qddf::CloseThreadFiles();
    qddf::SetInstallationFolder(home.string());
    qddf::CDRXSYSTEM system;
    // The system record is set up before the two tables are opened; a failure here ends the helper
    // with a test failure.
    ASSERT_EQ(system.INIT(), qddf::kOk);
    ASSERT_EQ(qddf::SYSCONF().Open(), qddf::kOk);
    ASSERT_EQ(qddf::SYSDEF().Open(), qddf::kOk);
  }

  // The defaults describe an item that check has no complaint about, so a fixture line names just
  // what is special in it. The mask has one character for each system position: "0000001" belongs
  // to system 7, the one check reports on unless told otherwise. Designated initializers must
  // follow the order of these members.
  struct Item {
    std::string progid, parent;
    int type = 2;
    std::string module = "qdtx";
    std::string sortdesc = "";
    int hidden = 0;
    std::string sysmask = "0000001";
    int toolbar = 0;
  };
  void Define(const std::vector<Item>& items) {
    auto& sysconf = qddf::SYSCONF();
    // Numbers the records 1, 2, 3 and so on in list order and serves as both item position and
    // procedure number.
    int position = 0;
    for (const Item& item : items) {
      // The record buffer is shared by all passes, so a field set for the previous item must not
      // carry over.
      sysconf.Clear();
      sysconf.REC.TYPE = "SM1";
      sysconf.REC.PROGID = item.progid;
      // Falls back to the program id. The duplicate 001020 sets "001020b" to sort after the first
      // one, which makes it certain which of the two is read first.
      sysconf.REC.SORTDESC = item.sortdesc.empty() ? item.progid : item.sortdesc;
      sysconf.REC.PARENTID = item.parent;
      sysconf.REC.MENUTYPE = static_cast<std::uint8_t>(item.type);
      sysconf.REC.DLLNAME = item.module;
      sysconf.REC.HIDDEN = static_cast<std::int16_t>(item.hidden);
      sysconf.REC.SYSMASK = item.sysmask;
      sysconf.REC.ITEMPOS = ++position;
      sysconf.REC.DLLPROCNO = position;
      sysconf.REC.TOOLBAR = decltype(sysconf.REC.TOOLBAR)::FromWhole(item.toolbar).value;
      // Adds through the file layer, which here accepts duplicates, loops and undefined parents
      // that import refuses.
      ASSERT_EQ(sysconf.Add(), qddf::kOk) << sysconf.ErrorText();
    }
  }
  void Sysdef(const std::string& type, const std::string& code, const std::string& desc,
              const std::string& text, int value = 0, int seq = 0) {
    auto& sysdef = qddf::SYSDEF();
    sysdef.Clear();
    // Type and code together make the key, for example "KV2" and "ANNA" give "KV2ANNA", so one
    // user can have a record of each type.
    sysdef.REC.OID = type + code;
    sysdef.REC.TYPE = type;
    sysdef.REC.CODE = code;
    sysdef.REC.DESC = desc;
    sysdef.REC.TEXT = text;
    sysdef.REC.SEQ = static_cast<std::int16_t>(seq);
    sysdef.REC.VALUE = decltype(sysdef.REC.VALUE)::FromWhole(value).value;
    ASSERT_EQ(sysdef.Add(), qddf::kOk) << sysdef.ErrorText();
  }

  // A modules folder with the built modules, but QDR2 broken and QDR3 missing.
  fs::path ModulesWithTwoMissing() {
    // Call it once in a test: creating the links a second time in the same folder would fail
    // because they exist.
    const fs::path modules = root_ / "modules";
    fs::create_directories(modules);
    for (const auto& entry : fs::directory_iterator(fs::path(KORV_BIN_DIR) / "modules")) {
      const std::string name = entry.path().filename().string();
      if (name == "libqdr3.so") continue;
      if (name == "libqdr2.so") {
        // A file with the right name but no library in it, so the loader finds it and fails to
        // load it, unlike QDR3, which isn't there at all.
        WriteFile(modules / name, "not a library\n");
      } else {
        // Links the other modules to the built ones, so they load as usual without being copied.
        fs::create_symlink(entry.path(), modules / name);
      }
    }
    return modules;
  }

  QTemporaryDir temp_;
  fs::path root_;
  // A list keeps the databases already made in place while later installations add theirs.
  std::list<korv::test::ScratchDatabase> databases_;
};

// What check must report for the fixture: kind and definition, each once.
using Expected = std::set<std::pair<std::string, std::string>>;

// One fixture holds every problem at once. The JSON output is checked first and its reasons are
// kept, then the table has to show the same kinds, definitions and reasons, and last the same data
// is read for another system.
TEST_P(Definitions, CheckReportsEachProblemOnceWithItsReasonInTableAndJson) {
  const fs::path home = root_ / "fixture";
  Init(home, false);
  OpenFiles(home);
  Define({
      {.progid = "001000", .parent = "1", .type = 1, .module = ""},
      {.progid = "001010", .parent = "001000", .toolbar = 1},             // shown, on the toolbar list
      {.progid = "001020", .parent = "001000"},                           // first of two
      {.progid = "001020", .parent = "001000", .sortdesc = "001020b"},    // duplicate
      {.progid = "001030", .parent = "001000", .type = 1, .module = ""},  // switched off
      {.progid = "001031", .parent = "001030"},                           // below it
      {.progid = "001040", .parent = "001000", .type = 4},                // makes nothing
      {.progid = "001050", .parent = "001000", .type = 1, .module = ""},
      {.progid = "001051", .parent = "001050", .type = 20, .module = ""},  // cut, third level
      {.progid = "001060", .parent = "001000", .module = "qdxx"},          // unknown module
      {.progid = "001070", .parent = "001000", .module = "qdr2"},          // broken library
      {.progid = "001080", .parent = "001000", .module = "QDR3"},          // missing library
      {.progid = "001103", .parent = "001000", .sysmask = "1111110000"},   // masked
      {.progid = "001140", .parent = "001000", .hidden = 1},               // hidden
      {.progid = "001300", .parent = "009999"},                            // parent not defined
      {.progid = "003500", .parent = "003600", .type = 1, .module = ""},   // a loop of two
      {.progid = "003600", .parent = "003500", .type = 1, .module = ""},
  });
  // The value 0 switches 001030 off, and 001031 below it goes with it but is reported under a kind
  // of its own.
  Sysdef("TPL", "001030", "", "", 0);
  Sysdef("TPL", "009996", "", "", 0);  // switches nothing
  // Slots are 15 characters wide: 001010 fills the first, the second is blank and 009998 starts at
  // offset 30. The report must therefore say slot 3, counting the empty slot.
  Sysdef("KV2", "ANNA", "", std::string("001010") + std::string(9, ' ') + std::string(15, ' ') + "009998");
  // No blank slot here, so the unknown number stands in slot 2.
  Sysdef("KV3", "ANNA", "", std::string("001010") + std::string(9, ' ') + "009997");
  // A web address is not a file and must not be reported as missing; only the second program may
  // be.
  Sysdef("KV4", "E1", "ANNA", "https://example.org", 0, 1);
  Sysdef("KV4", "E2", "ANNA", (root_ / "no-such-file.txt").string(), 0, 2);
  // Ends this thread's use of the tables before korvadmin opens them from its own process.
  qddf::CloseThreadFiles();
  WriteFile(home / "data/system/ANNA.ini", "[Language]\nMenu=1\nMenuLanguageFile=anna.txt\n");
  // The entry for 001000 is good and must stay out of the report; 009995 matches no definition.
  WriteFile(home / "data/system/anna.txt", "[Menu]\n001000=File|Datei\n009995=Nichts\n");
  WriteFile(home / "data/system/BOB.ini", "[Language]\nMenu=1\nMenuLanguageFile=gone.txt\n");
  WriteFile(root_ / "xdg-data/applications/orders.desktop", "[Desktop Entry]\nExec=korvapp startup=24\n");
  WriteFile(root_ / "desktop/invoices.desktop",
            "[Desktop Entry]\nExec=korvapp startup=21\n");  // opens qdtx3 30

  // A complete list: a definition that is fine but gets reported fails the test just as a problem
  // that is missed does.
  const Expected expected = {
      {"duplicate", "menu 001020"},
      {"switched-off", "menu 001030"},
      {"below-switched-off", "menu 001031"},
      {"type-makes-nothing", "menu 001040"},
      {"standard-item-too-deep", "menu 001051"},
      {"unknown-module", "menu 001060"},
      {"module-missing", "menu 001070"},
      {"module-missing", "menu 001080"},
      {"masked", "menu 001103"},
      {"hidden", "menu 001140"},
      {"no-top-level", "menu 001300"},
      {"loop", "menu 003500"},
      {"loop", "menu 003600"},
      {"toolbar-slot", "toolbar of ANNA, slot 3"},
      {"shortcut", "shortcuts of ANNA, slot 2"},
      {"external-program", "external program of ANNA, position 2"},
      {"switch-without-item", "switch 009996"},
      {"language-entry-without-item", "language file anna.txt, entry 009995"},
      {"language-file-missing", "menu settings of BOB"},
      {"startup-value", "desktop entry orders.desktop"},
  };
  const std::string modules = "modules=" + ModulesWithTwoMissing().string();

  const AdminRun json = In(home, {modules, "check", "--json"});
  // Status 1 means that check ran and found problems, as opposed to 2, where it could not do its
  // work.
  ASSERT_EQ(json.status, 1) << json.err;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json.out));
  ASSERT_TRUE(document.isObject()) << json.out;
  EXPECT_EQ(document.object().value("system").toInt(), 7);
  Expected reported;
  // Keyed by the definition alone, which works because each definition in the fixture has exactly
  // one problem.
  std::map<std::string, std::string> reasons;
  std::map<std::string, std::pair<std::string, std::string>> about;  // item and user, for scripts
  for (const QJsonValue& value : document.object().value("problems").toArray()) {
    const std::pair<std::string, std::string> problem{value["kind"].toString().toStdString(),
                                                      value["definition"].toString().toStdString()};
    // A set would swallow a repeated problem silently, so the result of the insert is checked.
    EXPECT_TRUE(reported.insert(problem).second)
        << "reported twice: " << problem.first << " " << problem.second;
    reasons[problem.second] = value["reason"].toString().toStdString();
    about[problem.second] = {value["item"].toString().toStdString(), value["user"].toString().toStdString()};
    // Four kinds would make import refuse. In this fixture they cover five definitions, since the
    // loop counts for both of its menus, and the table's last line must give that number.
    EXPECT_EQ(value["breaks_menu"].toBool(), problem.first == "duplicate" || problem.first == "loop" ||
                                                 problem.first == "unknown-module" ||
                                                 problem.first == "no-top-level")
        << problem.second;
  }
  EXPECT_EQ(reported, expected);
  // Scripts get the item number and the user in fields of their own. A menu problem has no user
  // and an external program has no item number, and those come out empty.
  EXPECT_EQ(about["menu 001060"], (std::pair<std::string, std::string>{"001060", ""}));
  EXPECT_EQ(about["toolbar of ANNA, slot 3"], (std::pair<std::string, std::string>{"009998", "ANNA"}));
  EXPECT_EQ(about["external program of ANNA, position 2"], (std::pair<std::string, std::string>{"", "ANNA"}));

  // The reasons name what the administrator has to change.
  const std::map<std::string, std::string> says = {
      {"menu 001020", "the definition read first (sort description \"001020\") wins"},
      {"menu 001031", "below the switched-off menu 001030"},
      {"menu 001051", "below the second level"},
      {"menu 001060", "knows no module \"qdxx\""},
      {"menu 001070", "QDR2 cannot be loaded from"},
      {"menu 001080", "QDR3 cannot be loaded from"},
      {"menu 001300", "its parent 009999 is not defined"},
      {"menu 003500", "its parent chain loops: 003500 -> 003600 -> 003500"},
      {"toolbar of ANNA, slot 3", "names 009998, which no menu definition has"},
      {"shortcuts of ANNA, slot 2", "names 009997, which no menu definition has"},
      {"external program of ANNA, position 2", "no-such-file.txt does not exist"},
      {"language file anna.txt, entry 009995", "translates 009995, which no menu definition has"},
      {"menu settings of BOB", "gone.txt is missing"},
      {"desktop entry orders.desktop", "startup=24, which names no function"},
  };
  for (const auto& [definition, part] : says) {
    EXPECT_NE(reasons[definition].find(part), std::string::npos) << definition << ": " << reasons[definition];
  }

  // The table says the same, one line each, for people.
  const AdminRun table = In(home, {modules, "check"});
  ASSERT_EQ(table.status, 1) << table.err;
  std::istringstream lines(table.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.rfind("PROBLEM", 0), 0u) << line;
  Expected inTable;
  std::size_t rows = 0;
  // Stops at the summary line and leaves it in line, where it is checked after the loop.
  while (std::getline(lines, line) && line.find(" problems for system 7") == std::string::npos) {
    // Counts every line before the summary, so an unknown row or a reason broken over two lines
    // makes the count differ from the 20 expected.
    ++rows;
    for (const auto& [kind, definition] : expected) {
      // The kind must open the line, the definition must stand between double blanks as a column
      // of its own, and the reason must be the one the JSON gave.
      if (line.rfind(kind + " ", 0) == 0 && line.find("  " + definition + "  ") != std::string::npos &&
          line.find(reasons[definition]) != std::string::npos) {
        inTable.insert({kind, definition});
      }
    }
  }
  EXPECT_EQ(inTable, expected) << table.out;
  EXPECT_EQ(rows, expected.size());
  EXPECT_NE(line.find(std::to_string(expected.size()) +
                      " problems for system 7, 5 of them would make import refuse"),
            std::string::npos)
      << line;

  // Another system position: only 001103 and 001140 belong to it, and
  // 001103's parent does not.
  const AdminRun system1 = In(home, {modules, "check", "--system", "1", "--json"});
  EXPECT_EQ(system1.status, 1);
  // The default mask "0000001" has 0 in the first position, so 001000 is masked out for system 1,
  // while "1111110000" keeps 001103 in. That leaves 001103 without a way up to a top-level menu.
  EXPECT_NE(system1.out.find("{\"kind\": \"masked\", \"definition\": \"menu 001000\""), std::string::npos);
  EXPECT_NE(system1.out.find(
                "{\"kind\": \"no-top-level\", \"definition\": \"menu 001103\", \"item\": \"001103\", "
                "\"reason\": \"its "
                "parent chain never reaches a top-level menu: its parent 001000 is masked out for system 1"),
            std::string::npos)
      << system1.out;
}

TEST_P(Definitions, CheckOfACleanInstallationSaysSoAndOneItCannotReadFails) {
  const fs::path home = root_ / "clean";
  Init(home, false);
  OpenFiles(home);
  // The smallest menu without problems: one top-level menu, marked by parent "1", and one item
  // below it.
  Define({{.progid = "001000", .parent = "1", .type = 1, .module = ""},
          {.progid = "001010", .parent = "001000"}});
  qddf::CloseThreadFiles();
  const AdminRun clean = In(home, {"check"});
  EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
  // Compared as a whole, so a stray warning on standard output fails the test as well.
  EXPECT_EQ(clean.out, "No problems: every definition shows and can run (system 7).\n");
  const AdminRun json = In(home, {"check", "--json"});
  EXPECT_EQ(json.status, 0);
  // The problems list is there even when empty, so a script can read it without asking first
  // whether it exists.
  EXPECT_EQ(json.out, "{\n  \"system\": 7,\n  \"problems\": []\n}\n");

  const AdminRun nowhere = In(root_ / "nothing-here", {"check"});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_NE(nowhere.err.find("no installation at"), std::string::npos) << nowhere.err;
  // A system number that can't be used gives 2 as well, and so can't be taken for "problems
  // found".
  EXPECT_EQ(In(home, {"check", "--system", "41"}).status, 2);
}

// Export, import and export again must not lose, reorder or reformat anything. Both formats go
// through the same steps, the target's name choosing between them: a name ending in .json gives
// one file, another name a folder of CSV files.
TEST_P(Definitions, ExportImportIntoAnEmptyInstallationAndExportAgainGivesTheSameBytes) {
  const fs::path demo = root_ / "demo";
  Init(demo, true);
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "JSON" : "CSV");
    const fs::path target = root_ / (json ? "other-json" : "other-csv");
    // Each format gets a fresh target, so the second pass can't profit from what the first
    // imported.
    Init(target, false);
    const fs::path first = root_ / (json ? "first.json" : "first");
    const fs::path second = root_ / (json ? "second.json" : "second");
    AdminRun run = In(demo, {"export", first.string()});
    ASSERT_EQ(run.status, 0) << run.err;

    // Runs before the real import, while the target is still empty, so the export after it shows
    // whether the dry run wrote anything.
    run = In(target, {"import", "--dry-run", first.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("would be menu 001000: added"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Dry run:"), std::string::npos);
    run = In(target, {"export", (root_ / "after-dry-run.json").string()});
    EXPECT_EQ(ReadFile(root_ / "after-dry-run.json").find("\"progid\""), std::string::npos)
        << "a dry run changes nothing";

    run = In(target, {"import", first.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Imported: "), std::string::npos) << run.out;
    run = In(target, {"export", second.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    if (json) {
      EXPECT_EQ(ReadFile(second), ReadFile(first));
    } else {
      EXPECT_EQ(Files(second), Files(first));
    }

    // Importing the same again changes nothing.
    run = In(target, {"import", first.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The report must compare contents: records that are there already count neither as added nor
    // as changed.
    EXPECT_NE(run.out.find("Imported: 0 added, 0 changed, 0 removed"), std::string::npos) << run.out;
  }
  // The demo seed's own files are in the same format: imported, they give
  // what the demo installation holds.
  const fs::path seeded = root_ / "seeded";
  Init(seeded, false);
  // Imports the seed from the source tree and compares with "first", the CSV export of the demo
  // installation made in the first pass above.
  AdminRun run = In(seeded, {"import", std::string(KORV_SOURCE_DIR) + "/data/demo"});
  ASSERT_EQ(run.status, 0) << run.err;
  run = In(seeded, {"export", (root_ / "seeded-export").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Files(root_ / "seeded-export"), Files(root_ / "first"));

  // The installation folder travels as {installation}.
  EXPECT_NE(ReadFile(root_ / "first/external_programs.csv").find("{installation}/data/documents/welcome.txt"),
            std::string::npos);
}

TEST_P(Definitions, ImportShowsWhatChangesAndReplacesOnlyThat) {
  const fs::path demo = root_ / "demo";
  Init(demo, true);
  const fs::path files = root_ / "files";
  ASSERT_EQ(In(demo, {"export", files.string()}).status, 0);
  std::string menu = ReadFile(files / "menu.csv");
  // The leading line break ties the match to the start of a record, so 001010 in another column is
  // not found.
  const std::size_t line = menu.find("\n001010,");
  ASSERT_NE(line, std::string::npos);
  // Searches from that record on and replaces the 16 characters of "&New Customer..." with the new
  // text.
  menu.replace(menu.find("&New Customer...", line), 16, "&New Client...");
  // Starting two before the end skips the file's final line break and finds the one before the
  // last record. Erasing from just after it removes that record and keeps the file ending in a
  // line break.
  const std::size_t last = menu.rfind("\n", menu.size() - 2);
  menu.erase(last + 1);  // the last definition is gone
  WriteFile(files / "menu.csv", menu);
  std::string switches = ReadFile(files / "menu_switches.csv");
  // A switch with value 0 turns 001020 off, which the menu shown after the import has to reflect.
  switches += "001020,0\n";
  WriteFile(files / "menu_switches.csv", switches);

  const AdminRun dry = In(demo, {"import", "--dry-run", files.string()});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("would be menu 001010: changed"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("would be switch 001020: added"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find(": removed"), std::string::npos) << dry.out;
  // The added record is the switch, the changed one is 001010 and the removed one is the last menu
  // definition; the untouched rest must not be counted.
  EXPECT_NE(dry.out.find("Dry run: 1 added, 1 changed, 1 removed; nothing was changed."), std::string::npos)
      << dry.out;

  const AdminRun done = In(demo, {"import", files.string()});
  ASSERT_EQ(done.status, 0) << done.err;
  const AdminRun shown = In(demo, {"menu", "show", "DEMO"});
  EXPECT_NE(shown.out.find("New Client..."), std::string::npos);
  EXPECT_EQ(shown.out.find("001020  qdtx"), std::string::npos) << "switched off now";
}

// DEMO and HANS see the same definitions; HANS's through his German
// language file. Given that file, DEMO's menu reads as HANS's.
TEST_P(Definitions, MenuShowWithAnotherLanguageFileTranslatesThroughIt) {
  const fs::path demo = root_ / "demo";
  Init(demo, true);
  const AdminRun hans = In(demo, {"menu", "show", "HANS"});
  const AdminRun tried =
      In(demo, {"menu", "show", "DEMO", "--language", (demo / "data/system/menu_lang_de.txt").string()});
  ASSERT_EQ(tried.status, 0) << tried.err;
  EXPECT_EQ(tried.out, hans.out);
  // Makes sure the language file had an effect; if both outputs were the same anyway, the
  // comparison above would prove nothing.
  EXPECT_NE(tried.out, In(demo, {"menu", "show", "DEMO"}).out);
  // A language file that doesn't exist is an error with status 2, not a menu shown untranslated.
  EXPECT_EQ(In(demo, {"menu", "show", "DEMO", "--language", (root_ / "none.txt").string()}).status, 2);
}

// A file import refuses, and the place and reason it names; the
// installation stays as it was.
TEST_P(Definitions, ImportRefusesABreakingFileNamingFileLineAndReason) {
  const fs::path demo = root_ / "demo";
  Init(demo, true);
  const fs::path good = root_ / "good";
  ASSERT_EQ(In(demo, {"export", good.string()}).status, 0);
  const fs::path goodJson = root_ / "good.json";
  ASSERT_EQ(In(demo, {"export", goodJson.string()}).status, 0);
  // The state to compare with at the end, taken as JSON because that is a single file.
  const std::string before = ReadFile(goodJson);

  struct Case {
    const char* what;
    const char* file;    // in the CSV folder
    std::string append;  // one record more
    std::string says;    // file, line and reason
  };
  // The line the first record added to a file gets.
  const auto nextLine = [&](const char* file) {
    const std::string text = ReadFile(good / file);
    return std::to_string(std::count(text.begin(), text.end(), '\n') + 1);
  };
  const std::string menuLines = nextLine("menu.csv");
  // Each case appends to a good export, so the appended text is the one thing that can be refused.
  // The loop adds two records, and the message must name the line of the first, 009100. The
  // messages for menu definitions quote the item's text, while a value that can't be read is named
  // by its column.
  const std::vector<Case> cases = {
      {"a loop", "menu.csv",
       "009100,009200,1,1,Loop A,,0,0,,,0,0,0,,,,\n009200,009100,1,1,Loop B,,0,0,,,0,0,0,,,,\n",
       "menu.csv, line " + menuLines +
           ": menu 009100 \"Loop A\": its parent chain loops: 009100 -> 009200 -> 009100"},
      {"an undefined parent", "menu.csv", "001500,001499,2,1,Stray,qdtx,1,0,,,0,0,0,,,,\n",
       "menu.csv, line " + menuLines +
           ": menu 001500 \"Stray\": its parent chain never reaches a top-level menu: its "
           "parent 001499 is not defined"},
      {"a duplicate", "menu.csv", "001010,001000,2,9,Again,qdtx,1,0,,,0,0,0,001010x,,,\n",
       "menu.csv, line " + menuLines + ": menu 001010 \"Again\": duplicate item number 001010"},
      {"an unknown module", "menu.csv", "001011,001000,2,9,Nothing,qdnone,1,0,,,0,0,0,,,,\n",
       "menu.csv, line " + menuLines +
           ": menu 001011 \"Nothing\": the dispatcher knows no module \"qdnone\""},
      {"a bad number", "menu.csv", "001012,001000,two,9,Bad,qdtx,1,0,,,0,0,0,,,,\n",
       "menu.csv, line " + menuLines + ": type \"two\" is not a whole number from 0 to 255"},
      {"a slot out of range", "toolbars.csv", "DEMO,KV2,61,001010\n",
       "toolbars.csv, line " + nextLine("toolbars.csv") + ": slot \"61\" is not a whole number from 1 to 60"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The distance from the start of the vector is the case's index, giving folders bad-0, bad-1
    // and so on. This needs c to be a reference into cases, not a copy.
    const fs::path files = root_ / (std::string("bad-") + std::to_string(&c - cases.data()));
    fs::copy(good, files, fs::copy_options::recursive);
    // The old text is read in full before WriteFile opens the same file and empties it.
    WriteFile(files / c.file, ReadFile(files / c.file) + c.append);
    // A dry run must refuse with the same status and message as the real import, so it can be
    // relied on to try a file.
    for (const bool dry : {true, false}) {
      const AdminRun run =
          dry ? In(demo, {"import", "--dry-run", files.string()}) : In(demo, {"import", files.string()});
      EXPECT_EQ(run.status, 6) << run.out;
      EXPECT_NE(run.err.find("import refused"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
  }

  // In JSON the line is the record's own.
  std::string json = before;
  // Finds the line break between the last menu record and the bracket that closes the list.
  const std::size_t menuEnd = json.find("\n  ],\n  \"menu_switches\"");
  ASSERT_NE(menuEnd, std::string::npos);
  // The leading comma ends the record before it, and the new one goes on a line of its own.
  json.insert(menuEnd,
              ",\n    {\"progid\": \"001013\", \"parent\": \"001000\", \"type\": 2, \"module\": \"qdnone\"}");
  const std::size_t line = static_cast<std::size_t>(std::count(
                               json.begin(), json.begin() + static_cast<std::ptrdiff_t>(menuEnd), '\n')) +
                           2;
  WriteFile(root_ / "bad.json", json);
  const AdminRun run = In(demo, {"import", (root_ / "bad.json").string()});
  EXPECT_EQ(run.status, 6);
  // This record gives no text, so the message goes from the item number straight to the reason,
  // without the quoted name the CSV cases have.
  EXPECT_NE(run.err.find("bad.json, line " + std::to_string(line) +
                         ": menu 001013: the dispatcher knows no module"),
            std::string::npos)
      << run.err;

  // Taken after all the refused imports, dry and real, so a partial write by one of them would
  // show as a difference here.
  ASSERT_EQ(In(demo, {"export", (root_ / "after.json").string()}).status, 0);
  EXPECT_EQ(ReadFile(root_ / "after.json"), before) << "nothing was changed";
}

// Runs each test above once for each engine, with GetParam telling SetUp and Init which one it is.
INSTANTIATE_TEST_SUITE_P(Engines, Definitions,
                         ::testing::Values(qddf::Driver::kSqlite, qddf::Driver::kPostgresql),
                         korv::test::EngineName);

}  // namespace
