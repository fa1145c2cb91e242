// The launcher program as another program starts it: its trace banners and
// the order in which it starts and stops its modules.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

struct LauncherRun {
  int status = -1;
  QStringList errorLines;
  QStringList journal;
};

LauncherRun RunLauncher(const QStringList& arguments) {
  QTemporaryDir folder;
  const QString journal = folder.filePath("journal.jsonl");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("DISPLAY");
  environment.remove("WAYLAND_DISPLAY");
  environment.remove("QT_QPA_PLATFORM");
  environment.insert("KORVALIN_JOURNAL", journal);
  environment.insert("XDG_CONFIG_HOME", folder.filePath("config"));

  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(KORV_BIN_DIR "/korvapp", arguments);
  LauncherRun run;
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  for (const QString& line : QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts)) {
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
  EXPECT_EQ(none.status, 0);
  EXPECT_TRUE(none.errorLines.isEmpty()) << none.errorLines.join('\n').toStdString();

  const LauncherRun silenced = RunLauncher({"/netnolog", "/netall"});
  EXPECT_EQ(silenced.status, 0);
  EXPECT_TRUE(silenced.errorLines.isEmpty()) << "/netnolog wins over every other switch";

  const LauncherRun traced = RunLauncher({"/neterrors"});
  EXPECT_EQ(traced.status, 0);
  ASSERT_EQ(traced.errorLines.size(), 7) << traced.errorLines.join('\n').toStdString();
  EXPECT_EQ(traced.errorLines[0], "[Nettalk Template] NetTalk Template version 9.08");
  EXPECT_TRUE(traced.errorLines[1].startsWith("[Nettalk Template] NetTalk Template using "));
  EXPECT_TRUE(traced.errorLines[1].endsWith(" 10000"));
  EXPECT_EQ(traced.errorLines[2], "[Nettalk Template] NetTalk Object version 9.08");
  EXPECT_EQ(traced.errorLines[3], "[Nettalk Template] ABC Template Chain");
  EXPECT_EQ(traced.errorLines[4], traced.errorLines[0]);
  EXPECT_EQ(traced.errorLines[5], traced.errorLines[1]);
  EXPECT_EQ(traced.errorLines[6], "[Nettalk Template] Closing Down NetTalk (Object) version 9.08");
}

TEST(ProgramEntry, ModulesStopInTheOrderTheyStarted) {
  const LauncherRun run = RunLauncher({});
  ASSERT_EQ(run.status, 0);
  QStringList inits, kills;
  for (const QString& line : run.journal) {
    const int at = line.indexOf("\"module\":\"") + 10;
    const QString module = line.mid(at, line.indexOf('"', at) - at);
    if (line.contains("\"step\":\"INIT\"")) inits << module;
    if (line.contains("\"step\":\"KILL\"")) kills << module;
  }
  const QStringList order = {"QDDF", "QDTX", "QDR1", "QDTX2", "QDR2", "QDMAIL", "QDTX3", "QDR3", "QDTX4", "QDRSALES", "QDTX5"};
  EXPECT_EQ(inits, order) << run.journal.join('\n').toStdString();
  EXPECT_EQ(kills, order);
  // Every INIT comes before the first KILL.
  const int firstKill = static_cast<int>(run.journal.indexOf(run.journal.filter("\"KILL\"").value(0)));
  EXPECT_EQ(run.journal.filter("\"INIT\"").size(), firstKill);
}

}  // namespace
