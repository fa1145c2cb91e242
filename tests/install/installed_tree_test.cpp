// The launcher as `cmake --install` lays it out: installed into a folder of
// its own, away from the build tree, the programs find their libraries, their
// modules, their resources and the demo seed, and a new user's own
// installation made by korvadmin is the one korvapp takes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// A status of -1 stands for a program that timed out, did not start or crashed, so it matches none
// of the exit codes the tests expect.
struct ProgramRun {
  int status = -1;
  QString output;
};

// Runs a program to its end and returns its exit code with standard output and error merged, so
// that a failed check can print everything the program said.
ProgramRun Start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                 const QString& input = {}) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!input.isEmpty()) process.write(input.toUtf8());
  // Ends the program's standard input; one that reads until end of file would otherwise wait until
  // the timeout.
  process.closeWriteChannel();
  ProgramRun run;
  // After two minutes the program is killed. The second wait lets it really end before its output
  // is read and the QProcess is destroyed.
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished();
    run.output = "did not end: " + QString::fromUtf8(process.readAll());
    return run;
  }
  // The exit code means something only after a normal exit, so a crash is reported as -1.
  run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.output = QString::fromUtf8(process.readAll());
  return run;
}

// The tree is installed once for the whole suite and shared through the static members, while each
// test gets a fresh user folder and environment. Tests should therefore leave the shared prefix
// unchanged.
class InstalledTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    prefix_ = folder_->filePath("prefix");
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(KORV_CMAKE_COMMAND, {"--install", KORV_BUILD_DIR, "--prefix", prefix_});
    // Only remembered here, together with the log; SetUp asserts it, so a failed installation
    // fails each test with the installer's own output.
    installed_ = install.waitForFinished(120000) && install.exitCode() == 0;
    installLog_ = QString::fromUtf8(install.readAll());
  }
  static void TearDownTestSuite() {
    // Deleting the QTemporaryDir also removes the installed tree from the disk.
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(installed_) << installLog_.toStdString();
    user_ = std::make_unique<QTemporaryDir>();
    // A user with nothing of the launcher's yet, working somewhere else.
    environment_ = QProcessEnvironment::systemEnvironment();
    // Without these the programs run with no display and cannot pick up another installation or
    // the build tree's libraries from the tester's own environment.
    for (const char* name :
         {"KORVALIN_HOME", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LD_LIBRARY_PATH"}) {
      environment_.remove(name);
    }
    // Home, data, configuration and journal all lie in the temporary folder, which keeps the
    // tester's own files out of the run.
    environment_.insert("HOME", user_->path());
    environment_.insert("XDG_DATA_HOME", user_->filePath("data"));
    environment_.insert("XDG_CONFIG_HOME", user_->filePath("config"));
    environment_.insert("KORVALIN_JOURNAL", user_->filePath("journal.jsonl"));
  }

  static QString Program(const QString& name) { return prefix_ + "/bin/" + name; }
  // Gives one entry for each journal line, or an empty list when the file cannot be opened.
  QStringList Journal() const {
    QFile file(user_->filePath("journal.jsonl"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  static inline QTemporaryDir* folder_ = nullptr;
  static inline QString prefix_;
  static inline bool installed_ = false;
  static inline QString installLog_;
  std::unique_ptr<QTemporaryDir> user_;
  QProcessEnvironment environment_;
};

TEST_F(InstalledTree, HoldsTheProgramsModulesResourcesAndDesktopEntry) {
  for (const char* path :
       {"bin/korvapp", "bin/korvadmin", "share/korvalin/resources/windows/login.json",
        "share/korvalin/resources/icons/Korvalin.svg", "share/korvalin/demo/menu.csv",
        "share/applications/korvalin.desktop", "share/icons/hicolor/scalable/apps/korvalin.svg"}) {
    EXPECT_TRUE(QFileInfo(prefix_ + "/" + path).isFile()) << path;
  }
  // The library folder's name depends on the system, for example lib or lib64, so it is looked up
  // by pattern.
  const QStringList modules = QDir(prefix_).entryList({"lib*"}, QDir::Dirs);
  ASSERT_EQ(modules.size(), 1) << "one library folder";
  // An exact count: adding or removing an installed module means changing this number.
  EXPECT_EQ(QDir(prefix_ + "/" + modules[0] + "/korvalin/modules").entryList({"*.so"}, QDir::Files).size(),
            10);

  // A desktop entry has the groups and key=value lines of an INI file, so QSettings can read it.
  QSettings entry(prefix_ + "/share/applications/korvalin.desktop", QSettings::IniFormat);
  entry.beginGroup("Desktop Entry");
  EXPECT_EQ(entry.value("Type").toString(), "Application");
  EXPECT_EQ(entry.value("Exec").toString(), "korvapp");
  EXPECT_EQ(entry.value("Icon").toString(), "korvalin");
}

TEST_F(InstalledTree, ANewUsersOwnDemoInstallationRunsAJobWithTheInstalledModules) {
  // Before any installation exists the job must end with status 2 and name the command that makes
  // one.
  const ProgramRun none =
      Start(Program("korvapp"), {"cmd=GENINV", "id=DEMO", "pw=demo", "db=DEMO01"}, environment_);
  EXPECT_EQ(none.status, 2) << none.output.toStdString();
  EXPECT_TRUE(none.output.contains("korvadmin init --demo")) << none.output.toStdString();

  const ProgramRun init = Start(Program("korvadmin"), {"init", "--demo"}, environment_);
  // Stops the test here on failure, since the job and the user list below both need this
  // installation.
  ASSERT_EQ(init.status, 0) << init.output.toStdString();
  EXPECT_TRUE(QFileInfo(user_->filePath("data/korvalin/korvalin.ini")).isFile()) << init.output.toStdString();

  const ProgramRun job =
      Start(Program("korvapp"), {"cmd=GENINV", "id=DEMO", "pw=demo", "db=DEMO01"}, environment_);
  EXPECT_EQ(job.status, 0) << job.output.toStdString();
  // Every feature module came from the installed tree and was started and stopped.
  const QStringList journal = Journal();
  for (const QString module : {"QDTX", "QDR1", "QDMAIL", "QDRSALES", "QDTX5"}) {
    // Matches the journal's text, so the order of the keys counts. The closing quote after the
    // module keeps a QDTX5 line from passing for QDTX.
    EXPECT_FALSE(journal.filter(QString("{\"module\":\"%1\",\"step\":\"KILL\"").arg(module)).isEmpty())
        << module.toStdString() << "\n"
        << journal.join('\n').toStdString();
  }

  const ProgramRun users = Start(Program("korvadmin"), {"user", "list"}, environment_);
  EXPECT_EQ(users.status, 0) << users.output.toStdString();
  EXPECT_TRUE(users.output.contains("HANS")) << users.output.toStdString();
}

}  // namespace

namespace {

// The manual page's text lines as they read, roff's escapes undone.
QStringList ManualLines(const QString& page) {
  QProcess gunzip;
  gunzip.start("gzip", {"-dc", page});
  // An unreadable page gives an empty list, which makes the comparisons with the help text fail.
  if (!gunzip.waitForFinished(60000) || gunzip.exitCode() != 0) return {};
  QStringList lines;
  for (QString line : QString::fromUtf8(gunzip.readAllStandardOutput()).split('\n')) {
    // Lines that begin with a dot are roff requests, not text. A text line that begins with a dot
    // is written with \& in front, so it passes here and loses the \& below.
    if (line.startsWith('.')) continue;
    line.replace("\\-", "-").replace("\\e", "\\").replace("\\&", "");
    lines << line;
  }
  return lines;
}

}  // namespace

TEST_F(InstalledTree, ManualPagesSayWhatHelpSays) {
  for (const QString name : {"korvadmin", "korvapp"}) {
    const QString page = prefix_ + "/share/man/man1/" + name + ".1.gz";
    ASSERT_TRUE(QFileInfo(page).isFile()) << page.toStdString();
    const QStringList manual = ManualLines(page);
    const ProgramRun help = Start(Program(name), {"--help"}, environment_);
    ASSERT_EQ(help.status, 0) << help.output.toStdString();
    for (const QString& line : help.output.split('\n', Qt::SkipEmptyParts)) {
      // The first line of each becomes the page's name and synopsis.
      if (line.startsWith(name + " - ")) continue;
      // Drops the seven characters of "Usage: ", so "Usage: korvapp x" is looked for as "korvapp
      // x".
      const QString expected = line.startsWith("Usage: ") ? line.mid(7) : line;
      if (expected.endsWith(':') && !expected.startsWith(' '))
        continue;  // a section title, in capitals there
      // Compares whole lines, so indentation and spacing must agree as well as the words.
      EXPECT_TRUE(manual.contains(expected)) << name.toStdString() << ": " << expected.toStdString();
    }
  }
}
