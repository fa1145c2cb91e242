// The log-in driver as a calling program sees it: korvapp started with a
// command-line job against a real installation, without a display.
#include "app_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// The installation is built once and shared by the suite, while each run gets a scratch folder of
// its own for its journal and configuration. A journal therefore holds the entries of one run, but
// a test must not change the shared installation.
class LoginAndRunJob : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new QTemporaryDir;
    // The second code is exactly eight characters long and starts with the first, so a longer code
    // cut to eight still finds a record.
    app::test::MakeInstallation(home_->path(), {{"K1", "Korvalin Demo GmbH"}, {"K1ABCDEF", "Long Code KG"}});
  }
  static void TearDownTestSuite() { delete home_; }

  struct Result {
    // Stays -1 when the launcher crashes or does not finish, which no normal exit on Unix can
    // report, as statuses there run from 0 to 255.
    int status = -1;
    QString errors;
    QStringList journal;
  };

  Result Run(QStringList arguments) { return RunIn(home_->path(), std::move(arguments)); }

  static Result RunIn(const QString& home, QStringList arguments) {
    // Deleted with all it holds when this function returns, so the journal has to be read into the
    // result before that.
    QTemporaryDir scratch;
    const QString journal = scratch.filePath("journal.jsonl");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these the launcher finds no display even when the tests run on a desktop, and the
    // home= argument alone names the installation.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KORVALIN_HOME"})
      environment.remove(name);
    environment.insert("KORVALIN_JOURNAL", journal);
    environment.insert("XDG_CONFIG_HOME", scratch.filePath("config"));
    QProcess process;
    process.setProcessEnvironment(environment);
    arguments << "home=" + home;
    process.start(KORV_BIN_DIR "/korvapp", arguments);
    Result result;
    // False after thirty seconds, and also when the program could not be started. The wait after
    // the kill makes sure the process is gone before the QProcess is destroyed.
    if (!process.waitForFinished(30000)) {
      process.kill();
      process.waitForFinished();
      return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.errors = QString::fromUtf8(process.readAllStandardError());
    QFile file(journal);
    if (file.open(QIODevice::ReadOnly))
      result.journal = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    return result;
  }

  // Looks for the text inside single journal lines, with regard to case. Several fields in one
  // text match only when they stand side by side, in that order, in the same line.
  static bool Has(const Result& result, const QString& text) {
    return !result.journal.filter(text).isEmpty();
  }

  static QTemporaryDir* home_;
};

QTemporaryDir* LoginAndRunJob::home_ = nullptr;

TEST_F(LoginAndRunJob, AGenerateInvoicesJobLogsInAndClosesDown) {
  const Result result = Run({"cmd=GENINV", "id=ANNA", "pw=s3cret", "db=K1"});
  EXPECT_EQ(result.status, 0) << result.errors.toStdString();
  EXPECT_TRUE(Has(result, "\"service\":\"LOGIN\",\"program\":\"korvalin.exe\""));
  // Only the presence of each closing call is checked, not their order.
  for (const char* closing : {"CLOSEALLFILES", "SF_CLEARTEMPFILE", "SF_SYSTEMSHUTDOWN", "INITGLOBALVARS"}) {
    EXPECT_TRUE(Has(result, QString("\"service\":\"%1\"").arg(closing))) << closing;
  }
  EXPECT_TRUE(Has(result, "\"module\":\"QDMAIL\",\"procedure\":7"));
  EXPECT_FALSE(Has(result, "\"module\":\"QDMAIL\",\"procedure\":9")) << "a job never runs the mail end";
  for (const QString& line : result.journal)
    EXPECT_FALSE(line.contains("s3cret")) << "no password in the journal";
}

TEST_F(LoginAndRunJob, RefusalsEndWithTheirOwnStatusAndNoClosingCalls) {
  // A wrong password and an unknown user share status 4, so the status does not tell a caller
  // which it was. An unaccepted command gives 3 and a company without a record gives 5.
  const struct {
    QStringList arguments;
    int status;
    bool loggedIn;
  } cases[] = {
      {{"cmd=GENINV", "id=ANNA", "pw=wrong", "db=K1"}, 4, false},
      {{"cmd=GENINV", "id=NOBODY", "pw=s3cret", "db=K1"}, 4, false},
      {{"cmd=PRINT", "id=ANNA", "pw=s3cret", "db=K1"}, 3, false},
      {{"cmd= sendmail", "id=ANNA", "pw=s3cret", "db=K1"}, 3, false},  // a leading blank is no command
      {{"cmd=GENINV", "id=ANNA", "pw=s3cret", "db=K9"}, 5, false},
  };
  for (const auto& c : cases) {
    const Result result = Run(c.arguments);
    const std::string what = c.arguments.join(' ').toStdString();
    EXPECT_EQ(result.status, c.status) << what << "\n" << result.errors.toStdString();
    EXPECT_FALSE(Has(result, "\"service\":\"LOGIN\"")) << what;
    EXPECT_FALSE(Has(result, "\"service\":\"SF_SYSTEMSHUTDOWN\"")) << what;
    EXPECT_FALSE(Has(result, "\"service\":\"CLOSEALLFILES\"")) << what;
  }
}

// K9 has two characters, so six blanks follow it in the message.
TEST_F(LoginAndRunJob, AnUnknownCompanyIsNamedPaddedToEightCharacters) {
  const Result result = Run({"cmd=GENINV", "id=ANNA", "pw=s3cret", "db=K9"});
  EXPECT_EQ(result.status, 5);
  EXPECT_TRUE(result.errors.contains("Unable to select user database record for code K9      "))
      << result.errors.toStdString();
}

TEST_F(LoginAndRunJob, LongCompanyCodesAndUserIdsAreCutOnlyWhereTheyAreStored) {
  // Ten characters of company code: the first eight pick the company record.
  const Result company = Run({"cmd=GENINV", "id=ANNA", "pw=s3cret", "db=K1ABCDEFGH"});
  // K1ABCDEFGH cut to eight is K1ABCDEF, which the suite's installation has. Looked up uncut it
  // would match no record and end with 5.
  EXPECT_EQ(company.status, 0) << company.errors.toStdString();
  // Sixteen characters of user id whose first fifteen are ANNA and blanks: the
  // check gets the whole id, so it is not ANNA.
  const Result user = Run({"cmd=GENINV", "id=ANNA           X", "pw=s3cret", "db=K1"});
  // ANNA and eleven blanks make fifteen characters, and X is the sixteenth. An id cut before the
  // check would lose the X and could pass as ANNA.
  EXPECT_EQ(user.status, 4) << user.errors.toStdString();
}

TEST_F(LoginAndRunJob, AJobRunsAgainstTheDemoInstallation) {
  QTemporaryDir folder;
  const QString demo = folder.filePath("demo");
  QProcess admin;
  admin.start(KORV_BIN_DIR "/korvadmin", {"init", demo, "--demo"});
  ASSERT_TRUE(admin.waitForFinished(60000));
  ASSERT_EQ(admin.exitCode(), 0) << admin.readAllStandardError().toStdString();

  const Result done = RunIn(demo, {"cmd=GENINV", "id=DEMO", "pw=demo", "db=DEMO01"});
  EXPECT_EQ(done.status, 0) << done.errors.toStdString();
  EXPECT_TRUE(Has(done, "\"service\":\"LOGIN\",\"program\":\"korvalin.exe\",\"user\":\"DEMO\""));
  EXPECT_TRUE(Has(done, "\"service\":\"SF_SYSTEMSHUTDOWN\""));

  const Result refused = RunIn(demo, {"cmd=GENINV", "id=DEMO", "pw=wrong", "db=DEMO01"});
  EXPECT_EQ(refused.status, 4);
  EXPECT_FALSE(Has(refused, "\"service\":\"LOGIN\""));
  EXPECT_FALSE(Has(refused, "\"service\":\"SF_SYSTEMSHUTDOWN\""));
}

// The command is matched without regard to case, whereas the refusal cases show that a leading
// blank is not forgiven.
TEST_F(LoginAndRunJob, SendMailInLowerCaseIsTheSendMailJob) {
  const Result result =
      Run({"cmd=sendmail", "id=ANNA", "pw=s3cret", "db=K1", "maillist=ann@example.com", "mailmsg=Hello"});
  EXPECT_EQ(result.status, 0) << result.errors.toStdString();
  // The frame's first tick runs the mail job, whose module closes the frame again.
  EXPECT_TRUE(
      Has(result, "\"module\":\"QDTX\",\"procedure\":500,\"first\":\"ann@example.com\",\"second\":\"Hello\""))
      << result.journal.join('\n').toStdString();
  EXPECT_FALSE(Has(result, "\"service\":\"SF_GETACTIVITYALARMSETTING\""))
      << "a mail job loads no alarm settings";
  EXPECT_TRUE(Has(result, "\"service\":\"LOGIN\""));
  EXPECT_TRUE(Has(result, "\"service\":\"SF_SYSTEMSHUTDOWN\""));
}

TEST_F(LoginAndRunJob, AnInteractiveStartWithoutADisplaySaysSoAndEnds) {
  // Only home= is passed, so there is no job to run and the launcher tries to start interactively.
  const Result result = Run({});
  EXPECT_EQ(result.status, 7);
  EXPECT_TRUE(result.errors.contains("no display")) << result.errors.toStdString();
  EXPECT_TRUE(Has(result, "\"module\":\"QDMAIL\",\"procedure\":9"));
  EXPECT_TRUE(Has(result, "\"service\":\"SF_CLEARTEMPFILE\""));
  EXPECT_TRUE(Has(result, "\"service\":\"SF_SYSTEMSHUTDOWN\""));
  EXPECT_FALSE(Has(result, "\"service\":\"CLOSEALLFILES\"")) << "no frame ran, so no files to close";
}

}  // namespace
