// The launcher program as another program starts it: its trace banners and
// the order in which it starts and stops its modules.
#include "app_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

// errorLines holds just the lines of standardError that carry the trace prefix, in their order. A
// run that times out leaves every field at its default, with status -1.
struct LauncherRun {
  int status = -1;
  QStringList errorLines;
  QStringList journal;
  QString standardError;
};

// `program` is the launcher to start; a copy elsewhere finds no demo installation beside it.
LauncherRun RunLauncher(QStringList arguments, bool withInstallation = true,
                        const QString& program = KORV_BIN_DIR "/korvapp") {
  QTemporaryDir folder;
  if (withInstallation) {
    // An installation without companies is enough, since no test here logs in.
    app::test::MakeInstallation(folder.path(), {});
    arguments << "home=" + folder.path();
  }
  const QString journal = folder.filePath("journal.jsonl");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("DISPLAY");
  environment.remove("WAYLAND_DISPLAY");
  environment.remove("QT_QPA_PLATFORM");
  environment.insert("KORVALIN_JOURNAL", journal);
  environment.remove("KORVALIN_HOME");
  environment.insert("XDG_CONFIG_HOME", folder.filePath("config"));
  // With the configuration folder moved as well, files of the account that runs the tests stay out
  // of the run.
  environment.insert("XDG_DATA_HOME", folder.filePath("data-home"));

  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  LauncherRun run;
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.standardError = QString::fromUtf8(process.readAllStandardError());
  for (const QString& line : run.standardError.split('\n', Qt::SkipEmptyParts)) {
    // Other messages on standard error would otherwise upset the line counts and indexes the tests
    // rely on.
    if (line.startsWith("[Nettalk Template]")) run.errorLines << line;
  }
  QFile file(journal);
  if (file.open(QIODevice::ReadOnly)) {
    run.journal = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  return run;
}

TEST(ProgramEntry, TraceBannersFollowTheSwitches) {
  const LauncherRun none = RunLauncher({});
  EXPECT_EQ(none.status, 7) << "nobody can log in without a display";
  EXPECT_TRUE(none.errorLines.isEmpty()) << none.errorLines.join('\n').toStdString();

  const LauncherRun silenced = RunLauncher({"/netnolog", "/netall"});
  EXPECT_EQ(silenced.status, 7);
  EXPECT_TRUE(silenced.errorLines.isEmpty()) << "/netnolog wins over every other switch";

  const LauncherRun traced = RunLauncher({"/neterrors"});
  EXPECT_EQ(traced.status, 7);
  // Fatal, because the seven lines are read by index below.
  ASSERT_EQ(traced.errorLines.size(), 7) << traced.errorLines.join('\n').toStdString();
  EXPECT_EQ(traced.errorLines[0], "[Nettalk Template] NetTalk Template version 9.08");
  EXPECT_TRUE(traced.errorLines[1].startsWith("[Nettalk Template] NetTalk Template using "));
  EXPECT_TRUE(traced.errorLines[1].endsWith(" 10000"));
  EXPECT_EQ(traced.errorLines[2], "[Nettalk Template] NetTalk Object version 9.08");
  EXPECT_EQ(traced.errorLines[3], "[Nettalk Template] ABC Template Chain");
  // The first two banners come a second time, just before the closing line.
  EXPECT_EQ(traced.errorLines[4], traced.errorLines[0]);
  EXPECT_EQ(traced.errorLines[5], traced.errorLines[1]);
  EXPECT_EQ(traced.errorLines[6], "[Nettalk Template] Closing Down NetTalk (Object) version 9.08");
}

TEST(ProgramEntry, ModulesStopInTheOrderTheyStarted) {
  const LauncherRun run = RunLauncher({});
  ASSERT_EQ(run.status, 7);
  QStringList inits, kills;
  for (const QString& line : run.journal) {
    // The text searched for is ten characters long, so `at` points to the first letter of the
    // name, which runs to the next quote: "module":"QDDF" gives QDDF. A line without the field
    // gives a useless name, which is dropped unless the line also carries a step.
    const int at = line.indexOf("\"module\":\"") + 10;
    const QString module = line.mid(at, line.indexOf('"', at) - at);
    if (line.contains("\"step\":\"INIT\"")) inits << module;
    if (line.contains("\"step\":\"KILL\"")) kills << module;
  }
  const QStringList order = {"QDDF",   "QDSUB1", "QDTX", "QDR1",  "QDTX2",    "QDR2",
                             "QDMAIL", "QDTX3",  "QDR3", "QDTX4", "QDRSALES", "QDTX5"};
  // Compared as one text, so a missing, doubled or swapped module fails and the message shows the
  // whole sequence.
  EXPECT_EQ(inits.join(' ').toStdString(), order.join(' ').toStdString());
  EXPECT_EQ(kills.join(' ').toStdString(), order.join(' ').toStdString());
  // All twelve have started before the first one stops.
  const auto lastInit = run.journal.lastIndexOf(run.journal.filter("\"step\":\"INIT\"").constLast());
  // Both positions are taken in the whole journal, where other entries may stand in between.
  const auto firstKill = run.journal.indexOf(run.journal.filter("\"step\":\"KILL\"").constFirst());
  EXPECT_LT(lastInit, firstKill);
}

TEST(ProgramEntry, WithoutAnInstallationItSaysHowToGiveOne) {
  // A copy of the program away from the build tree, where `make run` may have made its demo installation.
  QTemporaryDir elsewhere;
  QDir().mkpath(elsewhere.filePath("bin"));
  const QString copy = elsewhere.filePath("bin/korvapp");
  ASSERT_TRUE(QFile::copy(KORV_BIN_DIR "/korvapp", copy));
  // No home= is added, KORVALIN_HOME is removed and the data folder is an empty one, so none of
  // these can lead the copy to an installation.
  const LauncherRun run = RunLauncher({}, false, copy);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.standardError.contains("home=DIR")) << run.standardError.toStdString();
  EXPECT_TRUE(run.standardError.contains("korvadmin init --demo")) << run.standardError.toStdString();
  // A journal that was never written also reads as an empty list.
  EXPECT_TRUE(run.journal.isEmpty()) << "no module was started";
}

}  // namespace
