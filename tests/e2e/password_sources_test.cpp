// How a calling program hands korvapp the password: pw=PASSWORD (overwritten
// in the process's argument memory once read), pw=- (a line on standard
// input) and KORVALIN_PASSWORD (read once, then removed). Passwords are
// checked whole up to 128 bytes; a longer one is refused, never cut.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "support/wait.h"

namespace {

// Bounds each wait for a child process in milliseconds, so a job stuck on a prompt fails its test
// instead of hanging the run.
constexpr int kDeadlineMs = 30000;

// 64 times "ü": 128 bytes of UTF-8, the longest password a log-in takes.
QString LongestPassword() { return QString(64, QChar(0xfc)); }

// The tests share one demo installation, made once by korvadmin, while every korvapp run gets its
// own journal, configuration and runtime folder. A test that changes the installation has to put
// it back, since the order of tests is not part of their contract.
class PasswordSources : public ::testing::Test {
 protected:
  // Sets up two accounts to log in with: DEMO comes with the demo data, and LONG is added here
  // with the 128-byte password, which korvadmin reads as a line from its standard input.
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    QProcess admin;
    admin.start(KORV_BIN_DIR "/korvadmin", {"init", Home(), "--demo"});
    ASSERT_TRUE(admin.waitForFinished(kDeadlineMs));
    ASSERT_EQ(admin.exitCode(), 0) << admin.readAllStandardError().toStdString();
    QProcess add;
    add.start(KORV_BIN_DIR "/korvadmin", {"home=" + Home(), "user", "add", "LONG"});
    add.write((LongestPassword() + "\n").toUtf8());
    // Ends the input once the buffered line has been sent, so korvadmin cannot wait for more.
    add.closeWriteChannel();
    ASSERT_TRUE(add.waitForFinished(kDeadlineMs));
    ASSERT_EQ(add.exitCode(), 0) << add.readAllStandardError().toStdString();
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  // Usable only between SetUpTestSuite and TearDownTestSuite, because it dereferences folder_.
  static QString Home() { return folder_->filePath("demo"); }

  // Declare it before the QProcess that uses it: locals are destroyed in reverse order, so the
  // process is gone before its folder is deleted.
  struct Scratch {
    QTemporaryDir dir;
    QString Journal() const { return dir.filePath("journal.jsonl"); }
  };

  // A null `variable` leaves KORVALIN_PASSWORD unset; an empty string that is not null would set
  // it to nothing, which is a different case.
  static QProcessEnvironment Environment(const Scratch& scratch, const QString& variable) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Values inherited from the developer's shell would change the outcome: a KORVALIN_PASSWORD
    // set there, for instance, could supply a password to a case that is meant to have none.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "KORVALIN_HOME", "KORVALIN_PASSWORD"}) {
      environment.remove(name);
    }
    QDir(scratch.dir.path()).mkpath("runtime");
    // Qt complains on standard error about a runtime folder that is open to others, and the tests
    // read that stream.
    QFile::setPermissions(scratch.dir.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("KORVALIN_JOURNAL", scratch.Journal());
    environment.insert("XDG_CONFIG_HOME", scratch.dir.filePath("config"));
    environment.insert("XDG_RUNTIME_DIR", scratch.dir.filePath("runtime"));
    if (!variable.isNull()) environment.insert("KORVALIN_PASSWORD", variable);
    return environment;
  }

  static QTemporaryDir* folder_;
};

QTemporaryDir* PasswordSources::folder_ = nullptr;

TEST_F(PasswordSources, AGenerateInvoicesJobTakesThePasswordFromEachSourceWholeAndNeverCut) {
  const QString longest = LongestPassword();
  struct Case {
    const char* name;
    QString user;
    QString argument;  // null: no pw= at all
    QString variable;  // null: KORVALIN_PASSWORD not set
    QByteArray input;
    int status;
    const char* said;  // on standard error, when refused
  };
  // Each row would end differently if its rule were broken. The variable "wrong" would give status
  // 4 if it beat pw=demo. The second input line would spoil "demo" if more than one line were
  // read. 15 characters of "ü" are 30 bytes, accepted only if the comparison stopped there, and
  // the added "x" makes 129 bytes, accepted only if the password were cut to 128.
  const Case cases[] = {
      {"pw= of 128 bytes", "LONG", "pw=" + longest, {}, {}, 0, ""},
      {"pw=- reads one line", "LONG", "pw=-", {}, (longest + "\n").toUtf8(), 0, ""},
      {"pw=- with a carriage return", "DEMO", "pw=-", {}, "demo\r\nnot read\n", 0, ""},
      {"KORVALIN_PASSWORD", "LONG", {}, longest, {}, 0, ""},
      {"pw= wins over KORVALIN_PASSWORD", "DEMO", "pw=demo", "wrong", {}, 0, ""},
      {"its first 30 bytes are not the password",
       "LONG",
       "pw=" + longest.left(15),
       {},
       {},
       4,
       "the password was refused"},
      {"one byte more is refused, not cut",
       "LONG",
       "pw=" + longest + "x",
       {},
       {},
       4,
       "longer than 128 bytes"},
      {"pw=- with no line", "DEMO", "pw=-", {}, {}, 4, "standard input"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    QProcess process;
    process.setProcessEnvironment(Environment(scratch, c.variable));
    QStringList arguments{"cmd=GENINV", "id=" + c.user, "db=DEMO01", "home=" + Home()};
    if (!c.argument.isNull()) arguments << c.argument;
    process.start(KORV_BIN_DIR "/korvapp", arguments);
    ASSERT_TRUE(process.waitForStarted(kDeadlineMs)) << c.name;
    process.write(c.input);
    // Closing the channel gives the job an end of input. With nothing written, as in the last row,
    // pw=- meets that end at once and must be refused rather than wait.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(kDeadlineMs)) << c.name;
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), c.status) << c.name << "\n" << errors.toStdString();
    EXPECT_TRUE(errors.contains(c.said)) << c.name << "\n" << errors.toStdString();
    // Eight characters are enough to catch a password echoed only in part. The check has force for
    // the LONG rows; the short password "demo" is not looked for.
    EXPECT_FALSE(errors.contains(longest.left(8))) << c.name << ": the password is never shown";
  }
}

// Whether the process is blocked reading its standard input (a pipe).
bool ReadingStandardInput(const QString& proc) {
  // Linux tells this in two places: wchan names the kernel function the process sleeps in, and
  // syscall gives the number and arguments of the call it is blocked in. Either may be unreadable,
  // which counts as no evidence, so one of them is enough.
  QFile wchan(proc + "/wchan");
  QFile syscall(proc + "/syscall");
  const QByteArray waitsIn = wchan.open(QIODevice::ReadOnly) ? wchan.readAll() : QByteArray();
  const QByteArray call = syscall.open(QIODevice::ReadOnly) ? syscall.readAll() : QByteArray();
#if defined(__x86_64__)
  // On x86-64 read is call number 0, and the first argument 0x0 is the file descriptor of standard
  // input. Other processors number their calls differently, hence the condition.
  if (call.startsWith("0 0x0 ")) return true;  // read(0, ...)
#endif
  // Matches by substring, since kernels may put a prefix before the function's name. It does not
  // tell which pipe is being read.
  return waitsIn.contains("pipe_read");
}

// What other users of the computer see of a running job: the process list
// shows pw= overwritten, and the environment no longer holds the variable.
TEST_F(PasswordSources, ARunningJobShowsNoPasswordInItsArgumentsOrEnvironment) {
  Scratch scratch;
  QProcess process;
  // The variable is set although pw=- supplies the password, so it has to disappear even when it
  // is not the source used.
  process.setProcessEnvironment(Environment(scratch, "env-Secret-0815"));
  // The job waits for its password on standard input (the first pw= wins),
  // and can be looked at meanwhile; the second pw= is overwritten all the same.
  process.start(KORV_BIN_DIR "/korvapp",
                {"cmd=GENINV", "id=DEMO", "pw=-", "db=DEMO01", "/PW=arg-Secret-4711", "home=" + Home()});
  ASSERT_TRUE(process.waitForStarted(kDeadlineMs));
  const QString proc = "/proc/" + QString::number(process.processId());
  // Once the job is blocked on its input it has dealt with its arguments and stays put. Reading
  // /proc sooner could catch the text before it is overwritten, and after the end there would be
  // nothing left to read.
  const bool waiting = korv::test::WaitUntil([&] { return ReadingStandardInput(proc); });
  QFile cmdline(proc + "/cmdline");
  QFile environ(proc + "/environ");
  const bool read = cmdline.open(QIODevice::ReadOnly) && environ.open(QIODevice::ReadOnly);
  const QByteArray arguments = cmdline.readAll();
  const QByteArray environment = environ.readAll();

  // The findings are only stored so far. The job gets its password and ends first, and the
  // assertions follow, so an early return cannot skip this orderly end.
  process.write("demo\n");
  process.closeWriteChannel();
  const bool ended = process.waitForFinished(kDeadlineMs);
  if (!ended) process.kill();
  process.waitForFinished();

  ASSERT_TRUE(waiting) << "the job did not wait for its password";
  ASSERT_TRUE(read);
  EXPECT_TRUE(ended);
  EXPECT_EQ(process.exitCode(), 0) << "the job goes on with the password it read";
  EXPECT_FALSE(arguments.contains("arg-Secret-4711")) << arguments.toStdString();
  // "arg-Secret-4711" has 15 characters, so 15 times x shows that it was overwritten in place at
  // its full length. Arguments in cmdline end with a zero byte, which rules out a longer or
  // shorter run. The name in front keeps its spelling.
  EXPECT_TRUE(arguments.contains(QByteArray("/PW=") + QByteArray(15, 'x') + '\0')) << arguments.toStdString();
  EXPECT_TRUE(arguments.contains("id=DEMO")) << "the other arguments stay as they were";
  // The kernel shows the memory the process was started with, so unsetenv alone would leave the
  // text visible here: the bytes themselves must be gone.
  EXPECT_FALSE(environment.contains("env-Secret-0815"));
  EXPECT_FALSE(environment.contains("KORVALIN_PASSWORD=")) << "nor would a program it starts inherit it";
}

// The same for an interactive start that waits at the log-in window.
TEST_F(PasswordSources, ARunningLauncherShowsNoPasswordInItsArguments) {
  Scratch scratch;
  QProcess process;
  process.setProcessEnvironment(Environment(scratch, {}));
  process.start(KORV_BIN_DIR "/korvapp", {"id=DEMO", "pw=arg-Secret-4711", "home=" + Home()});
  ASSERT_TRUE(process.waitForStarted(kDeadlineMs));
  // The journal may not exist yet, in which case opening fails and the wait tries again. The LOGIN
  // entry marks the point at which the arguments have been handled.
  const bool waiting = korv::test::WaitUntil([&] {
    QFile file(scratch.Journal());
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("\"service\":\"LOGIN\"");
  });
  QFile cmdline("/proc/" + QString::number(process.processId()) + "/cmdline");
  const bool read = cmdline.open(QIODevice::ReadOnly);
  const QByteArray arguments = cmdline.readAll();
  // Nobody will answer the window, so the launcher is ended by a signal, and by force if it does
  // not react. Its exit status therefore says nothing and is not checked.
  process.terminate();
  if (!process.waitForFinished(kDeadlineMs)) {
    process.kill();
    process.waitForFinished();
  }
  ASSERT_TRUE(waiting) << "the log-in window did not open";
  ASSERT_TRUE(read);
  EXPECT_FALSE(arguments.contains("arg-Secret-4711")) << arguments.toStdString();
  EXPECT_TRUE(arguments.contains(QByteArray("pw=") + QByteArray(15, 'x') + '\0')) << arguments.toStdString();
}

// korvadmin init keeps what holds the hashes to its owner, a job leaves it so,
// and the log-in warns about a database that every user can read.
TEST_F(PasswordSources, TheInstallationIsPrivateAndTheLogInWarnsWhenItsDatabaseIsNot) {
  // Masks out the owner's bits, so 0 means that neither the group nor others have any right.
  const auto mode = [](const QString& path) {
    return static_cast<int>(QFileInfo(path).permissions() &
                            (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther |
                             QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup));
  };
  const QString database = Home() + "/korvalin.db";
  // Uses EXPECT because ASSERT returns without a value and cannot stand in a lambda that returns a
  // string.
  const auto job = [&] {
    Scratch scratch;
    QProcess process;
    process.setProcessEnvironment(Environment(scratch, {}));
    process.start(KORV_BIN_DIR "/korvapp",
                  {"cmd=GENINV", "id=DEMO", "pw=demo", "db=DEMO01", "home=" + Home()});
    EXPECT_TRUE(process.waitForFinished(kDeadlineMs));
    EXPECT_EQ(process.exitCode(), 0);
    return QString::fromUtf8(process.readAllStandardError());
  };
  const QString warning = "every user of this computer can read the database " + database;

  // This job runs before the modes are looked at, so the loop judges the installation as a job
  // leaves it.
  EXPECT_FALSE(job().contains(warning));
  for (const QString& path : {Home(), Home() + "/data", database, Home() + "/korvalin.ini"}) {
    EXPECT_EQ(mode(path), 0) << path.toStdString() << ": group and others may neither read nor enter it";
  }
  QFile::setPermissions(database, QFile::permissions(database) | QFileDevice::ReadOther);
  const QString said = job();
  // Put back before the expectation and whatever its result, since the other tests use the same
  // database.
  QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_TRUE(said.contains(warning)) << said.toStdString();
}

}  // namespace
