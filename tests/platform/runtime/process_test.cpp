/*
 * Covers, on systems other than Windows, how programs are found and started and how text is handed
 * to the desktop. Each test works in a temporary folder whose bin directory stands first on PATH
 * and holds a fake xdg-open, a script that records its arguments. A test starts something, waits
 * for the record and compares it with the text Recorded builds for the expected arguments. PATH
 * and the failure reporter are shared by the whole process, so the fixture restores the first and
 * DesktopFailures clears the second.
 */
#include "platform/runtime/process.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korv {
namespace {

#ifndef Q_OS_WIN

// A fake program that writes its argument count and then each argument on a
// line of `output`. It quotes every expansion, so whatever arrives is
// recorded as it came and never run.
void WriteRecorder(const QString& path, const QString& output) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The record is written under a ".new" name and then renamed, so a reader that finds the final
  // name finds the whole text. arg() fills in %1 only; the %s marks reach the shell's printf
  // unchanged.
  const QString script = QStringLiteral(
                             "#!/bin/sh\n"
                             "out='%1'\n"
                             "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; "
                             "done; } > \"$out.new\"\n"
                             "mv \"$out.new\" \"$out\"\n")
                             .arg(output);
  file.write(script.toUtf8());
  // Closing writes out the buffered text before anything can start the script.
  file.close();
  ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// The programs run detached, so their output is awaited, not assumed.
std::optional<std::string> WaitForFile(const QString& path) {
  // Stays nullopt if the file never opens, which differs from the empty text of an empty file.
  std::optional<std::string> text;
  test::WaitUntil([&] {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) text = file.readAll().toStdString();
    return text.has_value();
  });
  return text;
}

// Builds what the recorder writes for these arguments: {"a", ""} gives "2\na\n\n", so an empty
// argument still shows as a line, and no arguments give "0\n".
std::string Recorded(const std::vector<std::string>& arguments) {
  std::string text = std::to_string(arguments.size()) + "\n";
  for (const std::string& argument : arguments) {
    text += argument + "\n";
  }
  return text;
}

// A folder at the front of PATH with a fake xdg-open that records what the
// launcher handed it.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir(dir_.path()).mkpath("bin"));
    WriteRecorder(dir_.filePath("bin/xdg-open"), Output());
    savedPath_ = qgetenv("PATH");
    // The old PATH stays behind the fake folder because the scripts need mv and touch from it.
    qputenv("PATH", dir_.filePath("bin").toLocal8Bit() + ':' + savedPath_);
  }
  void TearDown() override { qputenv("PATH", savedPath_); }

  QString Output() const { return dir_.filePath("arguments.txt"); }
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
  bool Exists(const char* name) const { return QFile::exists(dir_.filePath(name)); }

  QTemporaryDir dir_;
  QByteArray savedPath_;
};

TEST_F(ProcessTest, RunProgramPassesEachArgumentAsGiven) {
  // A shell in between would split "two words", drop the empty argument, expand "*" and create the
  // file "dollar"; passed as given, they are recorded as six arguments.
  const std::vector<std::string> arguments = {"one", "two words", "", "$(touch " + Path("dollar") + ")",
                                              "a;b", "*"};
  ASSERT_TRUE(RunProgram(dir_.filePath("bin/xdg-open").toStdString(), arguments));
  EXPECT_EQ(WaitForFile(Output()), Recorded(arguments));
  EXPECT_FALSE(Exists("dollar"));
}

TEST_F(ProcessTest, RunProgramOfMissingProgramFails) {
  EXPECT_FALSE(RunProgram(Path("bin/no-such-program"), {}));
  EXPECT_FALSE(RunProgram("", {}));
}

TEST_F(ProcessTest, ShellOpenHandsTextToXdgOpenAsOneArgument) {
  QFile document(dir_.filePath("notes.txt"));
  ASSERT_TRUE(document.open(QIODevice::WriteOnly));
  document.close();
  // Each text with a touch in it would leave a marker file if a shell ran it. The first text shows
  // that blanks at both ends and inside survive.
  const std::string texts[] = {
      "  leading and inner  blanks ",
      "https://crm.example.invalid/contact?id=7&view=full",
      "notes; touch " + Path("semicolon"),
      "$(touch " + Path("dollar") + ")",
      "`touch " + Path("backquote") + "`",
      "a | touch " + Path("pipe"),
      "> " + Path("redirect"),
      Path("notes.txt"),          // a document, not a program
      dir_.path().toStdString(),  // a folder, not a program
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // The record of the text before must go first, or WaitForFile would return it at once.
    QFile::remove(Output());
    ASSERT_TRUE(ShellOpen(text));
    EXPECT_EQ(WaitForFile(Output()), Recorded({text}));
  }
  for (const char* marker : {"semicolon", "dollar", "backquote", "pipe", "redirect"}) {
    EXPECT_FALSE(Exists(marker)) << marker;
  }
}

TEST_F(ProcessTest, ShellOpenRunsAProgramNamedExactly) {
  // Blanks in the folder name and at the start of the file name show that a path is taken whole,
  // neither split nor trimmed. Each program records to its own file, so the file that appears
  // tells which one ran.
  ASSERT_TRUE(QDir(dir_.path()).mkpath("tools dir"));
  WriteRecorder(dir_.filePath("tools dir/ report tool"), dir_.filePath("by-path.txt"));
  WriteRecorder(dir_.filePath("bin/my tool"), dir_.filePath("by-name.txt"));

  ASSERT_TRUE(ShellOpen(Path("tools dir/ report tool")));
  EXPECT_EQ(WaitForFile(dir_.filePath("by-path.txt")), Recorded({}));

  ASSERT_TRUE(ShellOpen("my tool"));
  EXPECT_EQ(WaitForFile(dir_.filePath("by-name.txt")), Recorded({}));

  // With a leading blank it no longer names the program on PATH, so the
  // desktop is asked to open the text instead.
  ASSERT_TRUE(ShellOpen(" my tool"));
  EXPECT_EQ(WaitForFile(Output()), Recorded({" my tool"}));
}

TEST_F(ProcessTest, WithoutXdgOpenNothingStarts) {
  ASSERT_TRUE(QDir(dir_.path()).mkpath("empty"));
  // Replaces PATH instead of adding to it, so that an xdg-open installed on the machine cannot be
  // found either. TearDown brings the old value back.
  qputenv("PATH", dir_.filePath("empty").toLocal8Bit());
  EXPECT_FALSE(ShellOpen("https://crm.example.invalid/"));
  EXPECT_EQ(FindProgram("xdg-open"), std::nullopt);
}

// Reports of what the desktop could not do, as the program's reporter sees them.
class DesktopFailures {
 public:
  DesktopFailures() {
    // The reporter holds a pointer to this object, so the destructor has to clear it. The lock
    // lets a report arrive on another thread while the test reads.
    SetDesktopFailureReporter([this](const std::string& what, const std::string& why) {
      std::lock_guard lock(mutex_);
      reports_.push_back(what + ": " + why);
    });
  }
  ~DesktopFailures() { SetDesktopFailureReporter(nullptr); }
  std::vector<std::string> Reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> reports_;
};

TEST_F(ProcessTest, WhatXdgOpenCouldNotOpenIsReportedWithItsReason) {
  // Pairs an exit status of xdg-open with the expected report, joined as "what: why". For status 2
  // the reason after the last ": " is "it does not exist".
  struct Case {
    int status;
    const char* report;  // nullptr: none
  };
  const Case cases[] = {
      {0, nullptr},
      {2, "open \"mailto:sales@example.invalid\": it does not exist"},
      {3, "open \"mailto:sales@example.invalid\": no program on this computer is set up to open it"},
      {4, "open \"mailto:sales@example.invalid\": the program that opens it reported a failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    DesktopFailures failures;
    QFile fake(dir_.filePath("bin/xdg-open"));
    // Rewrites the script in place, so it keeps the execute permission SetUp gave it.
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly | QIODevice::Truncate));
    fake.write(QStringLiteral("#!/bin/sh\ntouch '%1'\nexit %2\n").arg(Output()).arg(c.status).toUtf8());
    fake.close();
    QFile::remove(Output());
    // The result tells only that xdg-open started, so it is true for the failing statuses too;
    // those come through the reporter.
    ASSERT_TRUE(ShellOpen("mailto:sales@example.invalid")) << "xdg-open started";
    ASSERT_TRUE(WaitForFile(Output()));
    // The script touches its file before it exits, so the file alone does not prove that the
    // status has been judged. Reading the reports earlier could miss one.
    ASSERT_TRUE(test::WaitUntil([] { return DesktopOpensUnderWay() == 0; }))
        << "xdg-open ended and was judged";
    if (c.report) {
      EXPECT_EQ(failures.Reports(), std::vector<std::string>{c.report});
    } else {
      EXPECT_TRUE(failures.Reports().empty());
    }
  }
}

TEST_F(ProcessTest, WithoutXdgOpenTheFailureIsReportedAtOnce) {
  DesktopFailures failures;
  ASSERT_TRUE(QDir(dir_.path()).mkpath("empty"));
  qputenv("PATH", dir_.filePath("empty").toLocal8Bit());
  EXPECT_FALSE(ShellOpen("https://crm.example.invalid/"));
  // Nothing is awaited here: the report has to be there when ShellOpen returns. The size is
  // asserted first because the next line reads element 0.
  ASSERT_EQ(failures.Reports().size(), 1u);
  EXPECT_NE(failures.Reports()[0].find("xdg-open"), std::string::npos) << failures.Reports()[0];
}

TEST_F(ProcessTest, FindProgramSearchesPathInOrder) {
  // The fake must win over an installed xdg-open, as its folder comes first on PATH.
  EXPECT_EQ(FindProgram("xdg-open"), dir_.filePath("bin/xdg-open").toStdString());
  EXPECT_EQ(FindProgram("no-such-program-here"), std::nullopt);
}

#endif  // !Q_OS_WIN

}  // namespace
}  // namespace korv
