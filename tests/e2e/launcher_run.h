// Starting build/bin/korvapp as a calling program does, for the tests that
// meet the launcher from outside: its exit status, what it wrote and the
// module journal, and copies of the program tree and of installations that
// a test may break.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>
#include <string>

namespace korv::test {

// The machine the suite runs on may be small and busy: a job that is not over
// by then is waiting for somebody.
inline constexpr int kLauncherDeadlineMs = 30000;

struct LauncherRun {
  bool ended = false;  // started, and ended by itself within the deadline
  int status = -1;     // -1 when it did not end normally (killed by a signal)
  QString out;
  QString errors;
  QStringList journal;

  // Index of the first journal line holding `text`, -1 if none does.
  qsizetype Line(const QString& text) const {
    for (qsizetype i = 0; i < journal.size(); ++i) {
      if (journal[i].contains(text)) return i;
    }
    return -1;
  }
  bool Has(const QString& text) const { return Line(text) >= 0; }
  std::string Describe() const {
    return QString("status %1\n--- standard error\n%2--- journal\n%3")
        .arg(status)
        .arg(errors, journal.join('\n'))
        .toStdString();
  }
};

struct LauncherStart {
  QString program = KORV_BIN_DIR "/korvapp";
  QStringList arguments;
  // Environment variables to set besides the usual ones (a display, the
  // journal, the user's own folders in a scratch folder).
  QList<QPair<QString, QString>> environment = {};
  // Runs once the process has started, before the wait for its end.
  std::function<void(QProcess&, const QString& journal)> whileRunning = {};
};

inline QStringList ReadJournal(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                        : QStringList{};
}

inline LauncherRun RunLauncher(const LauncherStart& start) {
  QTemporaryDir scratch;
  const QString journal = scratch.filePath("journal.jsonl");
  QDir(scratch.path()).mkpath("runtime");
  QFile::setPermissions(scratch.filePath("runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "KORVALIN_HOME"}) environment.remove(name);
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("KORVALIN_JOURNAL", journal);
  environment.insert("XDG_CONFIG_HOME", scratch.filePath("config"));
  environment.insert("XDG_RUNTIME_DIR", scratch.filePath("runtime"));
  for (const auto& [name, value] : start.environment) environment.insert(name, value);

  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(start.program, start.arguments);
  LauncherRun run;
  if (!process.waitForStarted(kLauncherDeadlineMs)) {
    run.errors = "korvapp did not start: " + process.errorString() + "\n";
    return run;
  }
  if (start.whileRunning) start.whileRunning(process, journal);
  run.ended = process.waitForFinished(kLauncherDeadlineMs);
  if (!run.ended) {
    process.kill();
    process.waitForFinished();
  }
  run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.errors = QString::fromUtf8(process.readAllStandardError());
  run.journal = ReadJournal(journal);
  return run;
}

// A demo installation made by korvadmin in `folder`; empty when that failed.
inline QString MakeDemoInstallation(const QString& folder) {
  QProcess admin;
  admin.start(KORV_BIN_DIR "/korvadmin", {"init", folder, "--demo"});
  if (!admin.waitForFinished(kLauncherDeadlineMs) || admin.exitCode() != 0) {
    ADD_FAILURE() << "korvadmin init failed: " << admin.readAllStandardError().toStdString();
    return {};
  }
  return folder;
}

// A copy of the launcher's program folder in `folder`: the program itself
// (it finds its modules and resources beside its own file), its resources,
// and its modules folder, where a test may leave out or replace a module.
inline QString CopyProgramTree(const QString& folder) {
  const QDir bin(KORV_BIN_DIR);
  QDir(folder).mkpath("modules");
  if (!QFile::copy(bin.filePath("korvapp"), folder + "/korvapp")) {
    ADD_FAILURE() << "could not copy korvapp";
    return {};
  }
  QFile::link(bin.filePath("resources"), folder + "/resources");
  for (const QFileInfo& module : QDir(bin.filePath("modules")).entryInfoList(QDir::Files)) {
    QFile::link(module.absoluteFilePath(), folder + "/modules/" + module.fileName());
  }
  return folder + "/korvapp";
}

}  // namespace korv::test
