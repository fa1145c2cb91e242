// A module author's road, end to end: the launcher and its SDK installed into
// a prefix of their own (cmake --install), the example module
// (examples/qdtx_account) configured, built and installed as a project of its
// own against that prefix only, and then the installed, unchanged korvapp run
// with it as QDTX by a person at the screen (the person plugin, offscreen):
// log in, a stand-in function, Change Password, About, Log Off, log in again
// with the new password.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

constexpr int kBuildDeadlineMs = 240000;
constexpr int kRunDeadlineMs = 120000;

struct ProgramRun {
  int status = -1;
  QString output;
  std::string Describe() const { return QString("status %1\n%2").arg(status).arg(output).toStdString(); }
};

ProgramRun RunProgram(const QString& program, const QStringList& arguments, int deadline,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  ProgramRun run;
  if (!process.waitForFinished(deadline)) {
    process.kill();
    process.waitForFinished();
    run.output = program + " did not end in time:\n" + QString::fromUtf8(process.readAll());
    return run;
  }
  run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.output = QString::fromUtf8(process.readAll());
  return run;
}

QStringList Lines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

class ModuleSdk : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    prefix_ = folder_->filePath("prefix");
    const QString build = folder_->filePath("qdtx-build");
    const QString cmake = KORV_CMAKE_COMMAND;
    const ProgramRun install =
        RunProgram(cmake, {"--install", KORV_BUILD_DIR, "--prefix", prefix_}, kBuildDeadlineMs);
    log_ += install.output;
    if (install.status != 0) return;
    // The QDTX the launcher ships is the same example; taken away, so that
    // the one the launcher loads below can only be the one built here.
    if (!QFile::remove(prefix_ + "/lib/korvalin/modules/libqdtx.so")) {
      log_ += "the installed tree has no QDTX\n";
      return;
    }
    const ProgramRun steps[] = {
        RunProgram(cmake,
                   {"-S", KORV_SOURCE_DIR "/examples/qdtx_account", "-B", build,
                    "-DCMAKE_PREFIX_PATH=" + prefix_, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"},
                   kBuildDeadlineMs),
        RunProgram(cmake, {"--build", build, "-j2"}, kBuildDeadlineMs),
        RunProgram(cmake, {"--install", build}, kBuildDeadlineMs),
    };
    for (const ProgramRun& step : steps) {
      log_ += step.output;
      if (step.status != 0) return;
    }
    built_ = true;
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(built_) << log_.toStdString(); }

  static QString Program(const QString& name) { return prefix_ + "/bin/" + name; }

  static inline QTemporaryDir* folder_ = nullptr;
  static inline QString prefix_;
  static inline bool built_ = false;
  static inline QString log_;
};

TEST_F(ModuleSdk, TheExampleIsTheInstalledLaunchersQdtxAndItsAccountFunctionsWork) {
  const QString qdtx = prefix_ + "/lib/korvalin/modules/libqdtx.so";
  ASSERT_TRUE(QFile::exists(qdtx))
      << "the example's install did not put QDTX into the launcher's modules folder";

  // A module the launcher cannot load is told at start-up and named in About with the reason.
  ASSERT_TRUE(QFile::remove(prefix_ + "/lib/korvalin/modules/libqdr3.so"));

  QTemporaryDir user;
  const QString home = user.filePath("demo");
  ASSERT_EQ(RunProgram(Program("korvadmin"), {"init", home, "--demo"}, kRunDeadlineMs).status, 0);

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"KORVALIN_HOME", "DISPLAY", "WAYLAND_DISPLAY", "LD_LIBRARY_PATH", "LANGUAGE",
                           "LC_ALL", "LC_MESSAGES"}) {
    environment.remove(name);
  }
  // The texts below are the launcher's English ones.
  environment.insert("LANG", "C.UTF-8");
  QDir(user.path()).mkpath("runtime");
  QFile::setPermissions(user.filePath("runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  environment.insert("HOME", user.path());
  environment.insert("XDG_CONFIG_HOME", user.filePath("config"));
  environment.insert("XDG_RUNTIME_DIR", user.filePath("runtime"));
  environment.insert("KORVALIN_JOURNAL", user.filePath("journal.jsonl"));
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("QT_PLUGIN_PATH", KORV_PERSON_PLUGINS);
  environment.insert("QT_QPA_GENERIC_PLUGINS", "korvalinperson");
  environment.insert("KORVALIN_PERSON_USER", "DEMO");
  environment.insert("KORVALIN_PERSON_OLD", "demo");
  environment.insert("KORVALIN_PERSON_NEW", "Neu-2026-pw");
  environment.insert("KORVALIN_PERSON_REPORT", user.filePath("person.txt"));

  const ProgramRun run = RunProgram(Program("korvapp"), {"home=" + home}, kRunDeadlineMs, environment);
  const QStringList seen = Lines(user.filePath("person.txt"));
  const QStringList journal = Lines(user.filePath("journal.jsonl"));
  const std::string story = run.Describe() + "--- the person saw\n" + seen.join('\n').toStdString() +
                            "\n--- journal\n" + journal.join('\n').toStdString();
  ASSERT_EQ(run.status, 0) << story;
  ASSERT_TRUE(seen.contains("cancelled")) << "the person did not get to the end\n" << story;

  // The stand-in procedures still answer what QDTX leaves to them.
  EXPECT_TRUE(seen.contains("stand-in window: QDTX procedure 201")) << story;
  EXPECT_EQ(journal.filter("\"module\":\"QDTX\",\"procedure\":43,").size(), 2)
      << "the frame's call at each open";

  // Change Password: hidden entries; a wrong old password, two different new
  // ones, then the change.
  EXPECT_TRUE(seen.contains("password entries hidden: yes")) << story;
  EXPECT_FALSE(seen.contains("password entries hidden: no")) << story;
  const QStringList messages = seen.filter(QRegularExpression("^message: "));
  ASSERT_EQ(messages.size(), 3) << story;
  EXPECT_TRUE(messages[0].contains("The old password is not correct")) << story;
  EXPECT_TRUE(messages[1].contains("The two new passwords are not the same")) << story;
  EXPECT_TRUE(messages[2].contains("Your password has been changed")) << story;

  // About: version, installation, database file, the modules with their interface versions.
  const QString about = seen.filter("about: ").join('\n');
  EXPECT_TRUE(about.contains("Korvalin " KORV_VERSION " (module interface version 1)")) << story;
  EXPECT_TRUE(about.contains("Installation folder: " + home)) << story;
  EXPECT_TRUE(about.contains("Database: SQLite, file " + QDir(home).filePath("korvalin.db"))) << story;
  EXPECT_TRUE(about.contains("QDTX: interface version 1, " + qdtx)) << story;
  EXPECT_TRUE(about.contains("QDSUB1: interface version 1, part of the launcher")) << story;
  EXPECT_TRUE(about.contains("QDR3: not loaded, the file is not there")) << story;
  EXPECT_EQ(seen.filter("start-up message: The module QDR3 could not be loaded").size(), 1) << story;
  EXPECT_FALSE(about.contains("Neu-2026-pw")) << "a password on the screen\n" << story;

  // Log Off brought the log-in back; the new password let the user in again.
  const qsizetype back = seen.indexOf("log-in window back");
  ASSERT_GE(back, 0) << story;
  EXPECT_EQ(seen.indexOf(QRegularExpression("frame: KORVALIN PRO - .*")), back + 2) << story;
  for (int procedure : {111, 450, 112}) {
    EXPECT_EQ(journal.filter(QString("\"module\":\"QDTX\",\"procedure\":%1,").arg(procedure)).size(), 1)
        << story;
  }
  EXPECT_TRUE(journal.filter("Neu-2026-pw").isEmpty()) << "a password in the journal";

  // The database took the change: a job with the old password is refused, the new one works.
  environment.remove("QT_QPA_GENERIC_PLUGINS");
  const QStringList job{"home=" + home, "cmd=GENINV", "id=DEMO", "db=DEMO01"};
  EXPECT_EQ(RunProgram(Program("korvapp"), job + QStringList{"pw=demo"}, kRunDeadlineMs, environment).status,
            4);
  EXPECT_EQ(
      RunProgram(Program("korvapp"), job + QStringList{"pw=Neu-2026-pw"}, kRunDeadlineMs, environment).status,
      0);
}

}  // namespace
