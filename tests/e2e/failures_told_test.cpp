// Failures as an administrator or a calling program meets them: each ends the
// job at once with a status of its own and a message that names what is
// wrong and where, never a password, and changes nothing.
#include "launcher_run.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

using korv::test::LauncherRun;
using korv::test::LauncherStart;
using korv::test::RunLauncher;

// Exit statuses let a calling program tell the failures apart without reading the message: nothing
// to run against, a database that cannot be used, a module the job cannot do without.
constexpr int kNoInstallation = 2;
constexpr int kDatabaseUnusable = 8;
constexpr int kModuleMissing = 10;

// Gives the SHA-256 of a file's bytes, or a fixed word when it cannot be opened for reading. A
// named pipe must not get here, because opening one for reading waits until a writer comes.
QByteArray Fingerprint(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QFileInfo(path).isDir() ? "folder" : "none";
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// Every entry of a folder tree with what it holds, to show nothing changed.
QStringList Contents(const QString& folder) {
  // Entries are sorted by name at each level, so two listings of the same tree can be compared as
  // text. A subfolder gives its own line and then one for each inner entry, such as "data folder"
  // and "data/system folder". Names and bytes count; times and permissions are not recorded.
  QStringList entries;
  QDir dir(folder);
  for (const QFileInfo& entry :
       dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
    entries << entry.fileName() + " " + QString::fromLatin1(Fingerprint(entry.absoluteFilePath()));
    // Links to folders are not entered, so a link back up the tree cannot make this recurse for
    // ever.
    if (entry.isDir() && !entry.isSymLink()) {
      for (const QString& inner : Contents(entry.absoluteFilePath()))
        entries << entry.fileName() + "/" + inner;
    }
  }
  return entries;
}

// The demo installation is made once and shared. Tests that damage an installation do so on a
// copy, and tests that damage the program do so on a copied program tree, so that the next test
// finds the shared one whole.
class FailuresToldAsTheyAre : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    korv::test::MakeDemoInstallation(folder_->filePath("demo"));
    // A first job, so that the system INI file holds what every start writes
    // into it (System/Network) before a test compares it.
    const LauncherRun first = RunLauncher({.arguments = {"cmd=GENINV", "id=DEMO", "pw=demo", "db=DEMO01",
                                                         "home=" + folder_->filePath("demo")}});
    ASSERT_EQ(first.status, 0) << first.Describe();
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  // A copy of the demo installation that the test may break.
  QString CopyOfDemo() {
    // The target has to be new: with an existing folder, cp -R would put the copy at home/demo
    // instead. A test can therefore call this only once.
    const QString copy = scratch_.filePath("home");
    QProcess cp;
    cp.start("cp", {"-R", folder_->filePath("demo"), copy});
    // EXPECT is used because GoogleTest's ASSERT macros cannot stand in a function that returns a
    // value.
    EXPECT_TRUE(cp.waitForFinished(korv::test::kLauncherDeadlineMs) && cp.exitCode() == 0);
    return copy;
  }

  static QTemporaryDir* folder_;
  QTemporaryDir scratch_;
};

QTemporaryDir* FailuresToldAsTheyAre::folder_ = nullptr;

TEST_F(FailuresToldAsTheyAre, AJobWhoseDatabaseCannotBeUsedSaysWhyAndEndsWithItsOwnStatus) {
  const QString job[] = {"cmd=GENINV", "id=DEMO", "pw=demo", "db=DEMO01"};
  // SQLite itself takes a file of no bytes for a new, empty database, so the launcher has to tell
  // that case by a check of its own. The file cut to 4096 bytes keeps the header that marks it as
  // a database but has lost what followed; its message is compared only up to the colon, which
  // leaves the reason open.
  const struct {
    const char* what;
    std::function<void(const QString& home)> breakIt;
    QString says;  // after "the database <file>"
  } cases[] = {
      {"missing", [](const QString& home) { QFile::remove(home + "/korvalin.db"); },
       " cannot be opened: there is no such file"},
      {"empty", [](const QString& home) { QFile::resize(home + "/korvalin.db", 0); },
       " is not a Korvalin database"},
      {"not a database",
       [](const QString& home) {
         QFile file(home + "/korvalin.db");
         ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         file.write(QByteArray("Dear customer,\n").repeated(400));
       },
       " is not a Korvalin database"},
      {"cut short", [](const QString& home) { QFile::resize(home + "/korvalin.db", 4096); },
       " cannot be opened: "},
      {"a folder",
       [](const QString& home) {
         QFile::remove(home + "/korvalin.db");
         QDir(home).mkdir("korvalin.db");
       },
       " cannot be opened: it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // CopyOfDemo can serve only one copy per test, so each case makes a folder of its own here.
    QTemporaryDir scratch;
    const QString home = scratch.filePath("home");
    QProcess cp;
    cp.start("cp", {"-R", folder_->filePath("demo"), home});
    ASSERT_TRUE(cp.waitForFinished(korv::test::kLauncherDeadlineMs) && cp.exitCode() == 0);
    c.breakIt(home);
    // Taken after the damage is done, so that any later difference comes from the run.
    const QStringList before = Contents(home);

    const LauncherRun run = RunLauncher({.arguments = {job[0], job[1], job[2], job[3], "home=" + home}});
    ASSERT_TRUE(run.ended) << run.Describe();
    EXPECT_EQ(run.status, kDatabaseUnusable) << run.Describe();
    EXPECT_TRUE(run.errors.contains("the database " + home + "/korvalin.db" + c.says)) << run.Describe();
    // The message must not read like a rejected log-in, which would point the caller to the wrong
    // cause.
    EXPECT_FALSE(run.errors.contains("refused")) << run.Describe();
    EXPECT_FALSE(run.errors.contains("demo\n")) << "no password: " << run.Describe();
    EXPECT_FALSE(run.Has("\"service\":\"LOGIN\"")) << run.Describe();
    // QDTX5 is the last module to stop, so its KILL entry shows that the shutdown got to its end.
    EXPECT_TRUE(run.Has("\"module\":\"QDTX5\",\"step\":\"KILL\"")) << "the modules were shut down";
    // A side file left by SQLite next to the database would show up as an additional line.
    EXPECT_EQ(Contents(home).join('\n').toStdString(), before.join('\n').toStdString())
        << "nothing was created or changed";
  }
}

TEST_F(FailuresToldAsTheyAre, ABusyDatabaseAndAnUnknownDriverAreSaidAsSuch) {
  const QString home = CopyOfDemo();
  QFile ini(home + "/korvalin.ini");
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  QByteArray settings = ini.readAll();
  ini.close();
  // QByteArray::replace does nothing when the text is absent, so this makes certain that the
  // shorter timeout is really written.
  ASSERT_TRUE(settings.contains("BusyTimeout=5000"));
  settings.replace("BusyTimeout=5000", "BusyTimeout=200");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ini.write(settings);
  ini.close();

  // Another program holds the database past the busy timeout.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open((home + "/korvalin.db").toUtf8().constData(), &holder), SQLITE_OK);
  // EXCLUSIVE takes the lock at once, not at the first write, and holds it until the ROLLBACK
  // below. The launcher is a process of its own, so this lock stands in its way.
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  for (const char* command : {"cmd=GENINV", "cmd=SENDMAIL"}) {
    const LauncherRun busy =
        RunLauncher({.arguments = {command, "id=DEMO", "pw=demo", "db=DEMO01", "home=" + home}});
    ASSERT_TRUE(busy.ended) << busy.Describe();
    EXPECT_EQ(busy.status, kDatabaseUnusable) << command << "\n" << busy.Describe();
    EXPECT_TRUE(
        busy.errors.contains("the database " + home + "/korvalin.db is busy: another program holds it"))
        << busy.Describe();
  }
  // Released before the driver case, so that the lock cannot be what makes that run fail.
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);

  settings.replace("Driver=sqlite", "Driver=oracle");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ini.write(settings);
  ini.close();
  const LauncherRun driver =
      RunLauncher({.arguments = {"cmd=GENINV", "id=DEMO", "pw=demo", "db=DEMO01", "home=" + home}});
  ASSERT_TRUE(driver.ended) << driver.Describe();
  EXPECT_EQ(driver.status, kDatabaseUnusable) << driver.Describe();
  // The message names no database file here; it points to the setting and to the INI file that
  // holds it.
  EXPECT_TRUE(driver.errors.contains("the database cannot be used: unknown database driver \"oracle\" in " +
                                     home + "/korvalin.ini"))
      << driver.Describe();
}

TEST_F(FailuresToldAsTheyAre, ANamedFolderWithoutAnInstallationIsNotFoundAndStaysUntouched) {
  QDir(scratch_.path()).mkdir("empty");
  const QString empty = scratch_.filePath("empty");
  const QString missing = scratch_.filePath("missing");
  // Both ways of naming a folder must get the same answer. The environment cases pass no home=, so
  // KORVALIN_HOME alone names the folder.
  const struct {
    QString folder;
    bool byEnvironment;
    QString says;
  } cases[] = {
      {empty, false, "it holds no korvalin.ini"},
      {empty, true, "it holds no korvalin.ini"},
      {missing, false, "the folder does not exist"},
      {missing, true, "the folder does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.folder + (c.byEnvironment ? " in KORVALIN_HOME" : " as home=")).toStdString());
    LauncherStart start{.arguments = {"cmd=GENINV", "id=DEMO", "pw=demo", "db=DEMO01"}};
    if (c.byEnvironment) {
      start.environment = {{"KORVALIN_HOME", c.folder}};
    } else {
      start.arguments << "home=" + c.folder;
    }
    const LauncherRun run = RunLauncher(start);
    ASSERT_TRUE(run.ended) << run.Describe();
    EXPECT_EQ(run.status, kNoInstallation) << run.Describe();
    EXPECT_TRUE(run.errors.contains("No Korvalin installation was found in " + c.folder + ": " + c.says))
        << run.Describe();
    EXPECT_TRUE(run.journal.isEmpty()) << "no module was started\n" << run.Describe();
    EXPECT_TRUE(Contents(empty).isEmpty()) << Contents(empty).join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(missing));
  }
}

TEST_F(FailuresToldAsTheyAre, AMailJobWithoutItsMailModuleEndsAtOnceWithItsOwnStatus) {
  // The library is removed from a copied tree, since the one in KORV_BIN_DIR serves the other
  // tests.
  const QString program = korv::test::CopyProgramTree(scratch_.filePath("bin"));
  ASSERT_TRUE(QFile::remove(scratch_.filePath("bin/modules/libqdtx.so")));
  const LauncherRun run =
      RunLauncher({.program = program,
                   .arguments = {"cmd=SENDMAIL", "id=DEMO", "pw=demo", "db=DEMO01", "maillist=a@example.com",
                                 "mailmsg=Hi", "home=" + folder_->filePath("demo")}});
  ASSERT_TRUE(run.ended) << "the job waited for a module that is not there\n" << run.Describe();
  EXPECT_EQ(run.status, kModuleMissing) << run.Describe();
  EXPECT_TRUE(run.errors.contains("The module QDTX could not be loaded from " +
                                  scratch_.filePath("bin/modules/libqdtx.so")))
      << run.Describe();
  EXPECT_TRUE(run.errors.contains("the mail job needs the module QDTX, which is not there"))
      << run.Describe();
  // The job still gets as far as the log-in, and the regular shutdown runs through to the last
  // module despite the failure.
  for (const char* step : {"\"service\":\"LOGIN\"", "\"service\":\"SF_SYSTEMSHUTDOWN\"",
                           "\"module\":\"QDTX5\",\"step\":\"KILL\""}) {
    EXPECT_TRUE(run.Has(step)) << step << "\n" << run.Describe();
  }
}

// Opening a pipe for reading blocks until a writer comes, so a launcher that simply opened these
// files would hang. Where the job can do without the file, the launcher names it and goes on; a
// korvalin.ini that is a pipe counts as no installation.
TEST_F(FailuresToldAsTheyAre, ANamedPipeInPlaceOfASettingsFileIsRefusedByNameAndNothingWaits) {
  const QString home = CopyOfDemo();
  const QString config = scratch_.filePath("config");
  // mkfifo makes no parent folders, so they have to be there first.
  QDir(scratch_.path()).mkpath("config/Vrim Software");
  // The second case logs in as HANS because his run is the one expected to look at
  // menu_lang_de.txt.
  const struct {
    const char* what;
    QString pipe;
    QStringList job;
  } cases[] = {
      {"a user's menu settings",
       home + "/data/system/DEMO.ini",
       {"cmd=SENDMAIL", "id=DEMO", "pw=demo", "db=DEMO01", "maillist=a@example.com", "mailmsg=Hi"}},
      {"the menu language file",
       home + "/data/system/menu_lang_de.txt",
       {"cmd=SENDMAIL", "id=HANS", "pw=hans", "db=NORD02", "maillist=a@example.com", "mailmsg=Hi"}},
      {"the user's settings store",
       config + "/Vrim Software/Korvalin.conf",
       {"cmd=SENDMAIL", "id=DEMO", "pw=demo", "db=DEMO01", "maillist=a@example.com", "mailmsg=Hi"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // mkfifo fails on a name already in use. The original file is not put back after its case, so
    // the later cases start without it.
    QFile::remove(c.pipe);
    ASSERT_EQ(::mkfifo(c.pipe.toUtf8().constData(), 0600), 0);
    LauncherStart start{.arguments = c.job, .environment = {{"XDG_CONFIG_HOME", config}}};
    start.arguments << "home=" + home;
    const LauncherRun run = RunLauncher(start);
    ::unlink(c.pipe.toUtf8().constData());
    ASSERT_TRUE(run.ended) << "the launcher waited at the pipe\n" << run.Describe();
    EXPECT_EQ(run.status, 0) << run.Describe();
    EXPECT_TRUE(
        run.errors.contains("Korvalin does not read " + c.pipe + ": it is a named pipe, not a regular file"))
        << run.Describe();
    // One message per file is expected, however often the run looks at it.
    EXPECT_EQ(run.errors.count(c.pipe + ": it is a named pipe"), 1) << "said once\n" << run.Describe();
    EXPECT_TRUE(run.Has("\"procedure\":500,")) << "the job was done\n" << run.Describe();
  }

  ASSERT_TRUE(QFile::remove(home + "/korvalin.ini"));
  ASSERT_EQ(::mkfifo((home + "/korvalin.ini").toUtf8().constData(), 0600), 0);
  const LauncherRun run =
      RunLauncher({.arguments = {"cmd=GENINV", "id=DEMO", "pw=demo", "db=DEMO01", "home=" + home}});
  ASSERT_TRUE(run.ended) << run.Describe();
  EXPECT_EQ(run.status, kNoInstallation) << run.Describe();
  EXPECT_TRUE(run.errors.contains(home + ": its korvalin.ini is not a regular file")) << run.Describe();
}

TEST_F(FailuresToldAsTheyAre, AModuleFileCutShortIsReportedAndTheJobGoesOn) {
  const QString program = korv::test::CopyProgramTree(scratch_.filePath("bin"));
  const QString module = scratch_.filePath("bin/modules/libqdr2.so");
  // QFile::copy refuses to overwrite, so the old file goes first. The fresh copy is a file of its
  // own, and cutting it short leaves the library in KORV_BIN_DIR whole.
  ASSERT_TRUE(QFile::remove(module));
  ASSERT_TRUE(QFile::copy(KORV_BIN_DIR "/modules/libqdr2.so", module));
  ASSERT_TRUE(QFile::resize(module, 4096)) << "a copy that stopped after its first pages";
  const LauncherRun run = RunLauncher(
      {.program = program,
       .arguments = {"cmd=GENINV", "id=DEMO", "pw=demo", "db=DEMO01", "home=" + folder_->filePath("demo")}});
  ASSERT_TRUE(run.ended) << run.Describe();
  // Unlike the mail job without QDTX, this job does not need the module that is damaged.
  EXPECT_EQ(run.status, 0) << "the launcher went on without the module\n" << run.Describe();
  EXPECT_TRUE(run.errors.contains("The module QDR2 could not be loaded from " + module +
                                  ": it is not a library that can be loaded (the file is cut short"))
      << run.Describe();
  // A module that was not loaded gets neither an INIT nor a KILL entry.
  EXPECT_FALSE(run.Has("\"module\":\"QDR2\"")) << run.Describe();
  EXPECT_TRUE(run.Has("\"module\":\"QDTX5\",\"step\":\"KILL\"")) << run.Describe();
}

}  // namespace
