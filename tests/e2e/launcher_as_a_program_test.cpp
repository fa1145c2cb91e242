// The launcher as a calling program meets it: build/bin/korvapp started as a
// process with its real modules, a demo installation made by korvadmin and the
// Qt view on the offscreen platform, so that a display is there. What the
// caller gets back is the exit status, standard error and the module journal.
// Each case runs on both engines: the demo's database an SQLite file, or on
// the PostgreSQL test server (support/postgres_server.h).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "modules/qddf/installation.h"
#include "platform/runtime/ini_file.h"

#include "launcher_run.h"
#include "support/postgres_server.h"
#include "support/wait.h"

namespace {

using korv::test::LauncherRun;
constexpr int kDeadlineMs = korv::test::kLauncherDeadlineMs;

// Makes a demo installation in `folder` with korvadmin, its tables on the
// server when `server` is given; empty when it worked, else why not.
std::string MakeDemo(const QString& folder, const std::string& server = {}) {
  QProcess admin;
  QStringList arguments = {"init", folder, "--demo"};
  if (!server.empty()) arguments << "--postgres" << QString::fromStdString(server);
  admin.start(KORV_BIN_DIR "/korvadmin", arguments);
  if (!admin.waitForFinished(kDeadlineMs)) return "korvadmin did not finish";
  if (admin.exitCode() != 0) return admin.readAllStandardError().toStdString();
  return {};
}

class LauncherAsAProgram : public ::testing::TestWithParam<qddf::Driver> {
 protected:
  // One demo installation per engine for the whole program: no test changes
  // its data.
  struct Demo {
    QTemporaryDir folder;
    std::optional<korv::test::ScratchDatabase> server;
    std::string error;
  };
  void SetUp() override {
    if (GetParam() == qddf::Driver::kPostgresql && korv::test::PostgresConnection() == nullptr) {
      GTEST_SKIP() << korv::test::SkipWithoutPostgres();
    }
    static std::map<qddf::Driver, std::unique_ptr<Demo>> demos;
    auto& demo = demos[GetParam()];
    if (!demo) {
      demo = std::make_unique<Demo>();
      std::string server;
      if (GetParam() == qddf::Driver::kPostgresql) {
        demo->server.emplace();
        if (!demo->server->ok()) demo->error = demo->server->error();
        server = demo->server->ConnectionString();
      }
      if (demo->error.empty()) demo->error = MakeDemo(demo->folder.filePath("demo"), server);
    }
    ASSERT_EQ(demo->error, "");
    home_ = demo->folder.filePath("demo");
  }
  static QString Home() { return home_; }

  enum class Installation { Given, NotGiven };

  // Starts korvapp with `arguments` (and home= of the demo installation, when
  // given) as a calling program would, and waits for it to end by itself.
  static LauncherRun Start(QStringList arguments, Installation installation = Installation::Given) {
    if (installation == Installation::Given) arguments << "home=" + Home();
    return korv::test::RunLauncher({.arguments = arguments});
  }

  static inline QString home_;
};

TEST_P(LauncherAsAProgram, ASendMailJobOpensTheFrameSendsTheMailAndEnds) {
  // A list with a comma and a message with blanks, an '=' and letters beyond ASCII
  // reach the mail call as they were given.
  const LauncherRun run =
      Start({"cmd=SENDMAIL", "id=DEMO", "pw=demo", "db=DEMO01", "maillist=anna@example.com,bert@example.com",
             "mailmsg=Grüße aus Köln: 2+2=4"});
  ASSERT_TRUE(run.ended) << "the job did not end by itself\n" << run.Describe();
  EXPECT_EQ(run.status, 0) << run.Describe();

  const qsizetype login = run.Line("\"service\":\"LOGIN\",\"program\":\"korvalin.exe\",\"user\":\"DEMO\"");
  const qsizetype frame =
      run.Line("\"service\":\"SF_GETTOOLBARREG\"");  // the frame opens with the toolbars' places
  const qsizetype mail = run.Line(
      "\"module\":\"QDTX\",\"procedure\":500,\"first\":\"anna@example.com,bert@example.com\","
      "\"second\":\"Grüße aus Köln: 2+2=4\",\"thread\":1}");
  const qsizetype closed = run.Line("\"service\":\"CLOSEALLFILES\"");
  const qsizetype shutdown = run.Line("\"service\":\"SF_SYSTEMSHUTDOWN\"");
  ASSERT_GE(login, 0) << run.Describe();
  EXPECT_LT(login, frame) << run.Describe();
  EXPECT_LT(frame, mail) << run.Describe();
  EXPECT_LT(mail, closed) << run.Describe();
  EXPECT_LT(closed, shutdown) << run.Describe();
  EXPECT_EQ(run.journal.filter("\"procedure\":500,").size(), 1) << "one mail job, once";
  EXPECT_FALSE(run.Has("\"module\":\"QDMAIL\",\"procedure\":9,")) << "a job never runs the mail end";
  EXPECT_FALSE(run.Has("\"service\":\"SF_GETACTIVITYALARMSETTING\"")) << "a mail job loads no alarm settings";
  EXPECT_TRUE(
      run.journal.filter("SF_GETTOOLBARREG").filter(QRegularExpression("\"thread\":(?!1})")).isEmpty())
      << "a mail job starts no toolbar thread\n"
      << run.Describe();
  EXPECT_TRUE(run.Has("\"module\":\"QDTX5\",\"step\":\"KILL\"")) << "the modules were shut down";
  for (const QString& line : run.journal) {
    EXPECT_FALSE(line.contains("\"demo\"")) << "no password in the journal: " << line.toStdString();
  }
}

TEST_P(LauncherAsAProgram, AGenerateInvoicesJobLogsInAndClosesDownWithoutAFrame) {
  const LauncherRun run = Start({"cmd=geninv", "id=HANS", "pw=hans", "db=NORD02"});
  ASSERT_TRUE(run.ended) << "the job did not end by itself\n" << run.Describe();
  EXPECT_EQ(run.status, 0) << run.Describe();

  // The job's own lines, in the order the log-in driver makes them.
  QStringList steps;
  for (const QString& line : run.journal) {
    if (line.contains("\"step\":")) continue;
    const QRegularExpressionMatch call =
        QRegularExpression("\"(service|procedure)\":\"?([A-Z_0-9]+)").match(line);
    if (call.hasMatch()) steps << call.captured(2);
  }
  EXPECT_EQ(steps.join(' ').toStdString(),
            "7 SF_GETCOMMANDLINE LOGIN INITGLOBALVARS CLOSEALLFILES SF_CLEARTEMPFILE SF_SYSTEMSHUTDOWN")
      << run.Describe();
  EXPECT_TRUE(run.Has("\"service\":\"LOGIN\",\"program\":\"korvalin.exe\",\"user\":\"HANS\""))
      << run.Describe();
}

TEST_P(LauncherAsAProgram, RefusedJobsEndAtOnceWithTheirStatusAndSayWhy) {
  const struct {
    QStringList arguments;
    int status;
    QString says;  // on standard error
  } cases[] = {
      {{"cmd=PRINTALL", "id=DEMO", "pw=demo", "db=DEMO01"}, 3, "unknown command \"PRINTALL\""},
      {{"cmd=GENINV", "id=DEMO", "pw=wrong", "db=DEMO01"}, 4, "the user id or the password was refused"},
      {{"cmd=SENDMAIL", "id=NOBODY", "pw=demo", "db=DEMO01", "maillist=a@example.com", "mailmsg=Hi"},
       4,
       "the user id or the password was refused"},
      {{"cmd=GENINV", "id=DEMO", "pw=demo", "db=SOUTH09"},
       5,
       "Unable to select user database record for code SOUTH09 "},
      {{"cmd=SENDMAIL", "id=DEMO", "pw=demo", "maillist=a@example.com", "mailmsg=Hi"},
       5,
       "Unable to select user database record for code         "},
  };
  for (const auto& c : cases) {
    const std::string what = c.arguments.join(' ').toStdString();
    const LauncherRun run = Start(c.arguments);
    if (!run.ended) {
      ADD_FAILURE() << what << ": the launcher waited for somebody\n" << run.Describe();
      continue;
    }
    EXPECT_EQ(run.status, c.status) << what << "\n" << run.Describe();
    EXPECT_TRUE(run.errors.contains(c.says)) << what << "\n" << run.Describe();
    EXPECT_FALSE(run.errors.contains("wrong")) << what << ": the password is not repeated";
    EXPECT_FALSE(run.Has("\"service\":\"LOGIN\"")) << what << "\n" << run.Describe();
    EXPECT_FALSE(run.Has("\"service\":\"SF_SYSTEMSHUTDOWN\"")) << what;
    EXPECT_TRUE(run.Has("\"module\":\"QDTX5\",\"step\":\"KILL\""))
        << what << ": the modules were not shut down";
  }
}

TEST_P(LauncherAsAProgram, HelpNamesEveryKeyAndSwitchAndVersionAnswers) {
  const LauncherRun help = Start({"--help"}, Installation::NotGiven);
  ASSERT_TRUE(help.ended);
  EXPECT_EQ(help.status, 0) << help.Describe();
  for (const char* key : {"home=",
                          "id=",
                          "pw=",
                          "pw=-",
                          "KORVALIN_PASSWORD",
                          "db=",
                          "startup=",
                          "cmd=",
                          "GENINV",
                          "SENDMAIL",
                          "maillist=",
                          "mailmsg=",
                          "tp=",
                          "param1=",
                          "param2=",
                          "param3=",
                          "webparam=",
                          "email=",
                          "webaddr=",
                          "/nettalklog",
                          "/nettalklogerrors",
                          "/neterrors",
                          "/netall",
                          "/netnolog",
                          "--help",
                          "--version"}) {
    const QRegularExpression named("(^|[^A-Za-z0-9])" + QRegularExpression::escape(key),
                                   QRegularExpression::MultilineOption);
    EXPECT_TRUE(named.match(help.out).hasMatch()) << key << " is not in\n" << help.out.toStdString();
  }
  EXPECT_TRUE(help.journal.isEmpty()) << "--help starts no module";

  const LauncherRun version = Start({"--version"}, Installation::NotGiven);
  ASSERT_TRUE(version.ended);
  EXPECT_EQ(version.status, 0) << version.Describe();
  EXPECT_TRUE(QRegularExpression("^korvapp \\d+\\.\\d+\\.\\d+\\n$").match(version.out).hasMatch())
      << version.out.toStdString();
  EXPECT_TRUE(version.journal.isEmpty()) << "--version starts no module";
}

// A job started while the database server is down ends at once with its own
// status, saying which server, not that the password was wrong; once the
// server is back the same job runs. The server is one of the test's own, so
// the cases beside it keep theirs.
TEST_P(LauncherAsAProgram, AJobWhileTheServerIsDownEndsWithItsOwnStatusAndRunsOnceItIsBack) {
  if (GetParam() != qddf::Driver::kPostgresql) {
    GTEST_SKIP() << "an SQLite file has no server to be down";
  }
  korv::test::PrivateServer server;
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(server.Administer("CREATE DATABASE korvalin"));
  QTemporaryDir folder;
  ASSERT_EQ(MakeDemo(folder.filePath("demo"), server.Connection("korvalin")), "");
  home_ = folder.filePath("demo");

  ASSERT_TRUE(server.Halt());
  LauncherRun run = Start({"cmd=GENINV", "id=HANS", "pw=hans", "db=NORD02"});
  ASSERT_TRUE(run.ended) << "the job waited for the server\n" << run.Describe();
  EXPECT_EQ(run.status, 9) << run.Describe();
  EXPECT_TRUE(run.errors.contains("the database cannot be reached: PostgreSQL database korvalin on "))
      << run.Describe();
  EXPECT_FALSE(run.errors.contains("refused")) << run.Describe();
  EXPECT_FALSE(run.errors.contains("hans")) << "no password in a message\n" << run.Describe();

  ASSERT_TRUE(server.Resume());
  run = Start({"cmd=GENINV", "id=HANS", "pw=hans", "db=NORD02"});
  ASSERT_TRUE(run.ended) << run.Describe();
  EXPECT_EQ(run.status, 0) << run.Describe();
}

// Two desktops, each with an installation folder of its own, on one database
// server: three waves of fifty jobs at once, as three users spread over both
// desktops, all log in as their own user and end well, and no job changes a
// user's stored settings. A job peaks at about 96 MB (most of it the one
// Argon2id hash of its log-in), so a wave of fifty holds about 5 GB at its
// height: a small part of a build machine's memory, with room for the test
// running beside it.
TEST_P(LauncherAsAProgram, TwoDesktopsRunFiftyJobsAtOnceThreeTimesOnOneServer) {
  if (GetParam() != qddf::Driver::kPostgresql) {
    GTEST_SKIP() << "desktops share a database on a server";
  }
  korv::test::ScratchDatabase database;
  ASSERT_TRUE(database.ok()) << database.error();
  QTemporaryDir folder;
  const QString first = folder.filePath("desk1");
  ASSERT_EQ(MakeDemo(first, database.ConnectionString()), "");
  const struct {
    const char* id;
    const char* password;
    const char* company;
  } users[] = {{"DEMO", "demo", "DEMO01"}, {"HANS", "hans", "NORD02"}, {"ADMIN", "admin", "DEMO01"}};
  // The second desktop: the same settings, a data folder of its own.
  const QString second = folder.filePath("desk2");
  std::filesystem::copy(first.toStdString(), second.toStdString(), std::filesystem::copy_options::recursive);
  const auto settingsOf = [](const QString& desk) {
    QStringList all;
    for (const QString& name : QDir(desk + "/data/users").entryList(QDir::Files, QDir::Name)) {
      QFile file(desk + "/data/users/" + name);
      if (file.open(QIODevice::ReadOnly)) all << name + "\n" + QString::fromUtf8(file.readAll());
    }
    return all;
  };
  const QStringList before[] = {settingsOf(first), settingsOf(second)};

  constexpr int kWaves = 3;
  constexpr int kJobs = 50;
  for (int wave = 0; wave < kWaves; ++wave) {
    struct Job {
      std::unique_ptr<QTemporaryDir> scratch;
      std::unique_ptr<QProcess> process;
      int user;
    };
    std::vector<Job> jobs;
    for (int i = 0; i < kJobs; ++i) {
      Job job{std::make_unique<QTemporaryDir>(), std::make_unique<QProcess>(), i % 3};
      QDir(job.scratch->path()).mkpath("runtime");
      QFile::setPermissions(job.scratch->filePath("runtime"),
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "KORVALIN_HOME"}) environment.remove(name);
      environment.insert("QT_QPA_PLATFORM", "offscreen");
      environment.insert("KORVALIN_JOURNAL", job.scratch->filePath("journal.jsonl"));
      environment.insert("XDG_CONFIG_HOME", job.scratch->filePath("config"));
      environment.insert("XDG_RUNTIME_DIR", job.scratch->filePath("runtime"));
      job.process->setProcessEnvironment(environment);
      const auto& user = users[job.user];
      job.process->start(KORV_BIN_DIR "/korvapp",
                         {"cmd=GENINV", QString("id=") + user.id, QString("pw=") + user.password,
                          QString("db=") + user.company, "home=" + (i % 2 == 0 ? first : second)});
      jobs.push_back(std::move(job));
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      QProcess& process = *jobs[i].process;
      const bool ended = process.waitForFinished(4 * kDeadlineMs);
      if (!ended) process.kill();
      process.waitForFinished();
      const auto& user = users[jobs[i].user];
      EXPECT_TRUE(ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
          << "wave " << wave << " job " << i << " as " << user.id << ": status " << process.exitCode() << "\n"
          << process.readAllStandardError().toStdString();
      QFile journal(jobs[i].scratch->filePath("journal.jsonl"));
      ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
      EXPECT_TRUE(
          QString::fromUtf8(journal.readAll())
              .contains(
                  QString("\"service\":\"LOGIN\",\"program\":\"korvalin.exe\",\"user\":\"%1\"").arg(user.id)))
          << "wave " << wave << " job " << i;
    }
  }
  EXPECT_EQ(settingsOf(first), before[0]);
  EXPECT_EQ(settingsOf(second), before[1]);
}

// korvadmin on an installation; its status and standard output (standard
// error after it when it failed).
std::pair<int, QString> Admin(const QString& home, const QStringList& arguments) {
  QProcess admin;
  admin.start(KORV_BIN_DIR "/korvadmin", QStringList{"home=" + home} + arguments);
  if (!admin.waitForFinished(kDeadlineMs)) {
    admin.kill();
    admin.waitForFinished();
    return {-1, "korvadmin did not finish"};
  }
  QString out = QString::fromUtf8(admin.readAllStandardOutput());
  if (admin.exitCode() != 0) out += QString::fromUtf8(admin.readAllStandardError());
  return {admin.exitCode(), out};
}

// Two desktops of an office, each with an installation folder of its own on
// one database server, with two people logged in at the same time as
// different users, each in a korvapp of their own (a person plugin at each,
// tests/e2e/desk). Each sees their own toolbar and external programs; one
// of them resets their toolbar to the default while the other works, and
// the administrator renames one menu and hides another with korvadmin; at
// the next log-in each sees the changes that are theirs to see, and nothing
// else of anybody's stored settings has changed, on the desktops or in the
// database.
TEST_P(LauncherAsAProgram, TwoPeopleLoggedInAtOnceAsDifferentUsersEachSeeTheirOwnToolbars) {
  if (GetParam() != qddf::Driver::kPostgresql) {
    GTEST_SKIP() << "desktops share a database on a server";
  }
  korv::test::ScratchDatabase database;
  ASSERT_TRUE(database.ok()) << database.error();
  QTemporaryDir folder;
  const QString first = folder.filePath("desk1");
  ASSERT_EQ(MakeDemo(first, database.ConnectionString()), "");
  const QString second = folder.filePath("desk2");
  std::filesystem::copy(first.toStdString(), second.toStdString(), std::filesystem::copy_options::recursive);
  const auto settingsOf = [](const QString& desk) {
    QStringList all;
    for (const QString& name : QDir(desk + "/data/users").entryList(QDir::Files, QDir::Name)) {
      QFile file(desk + "/data/users/" + name);
      if (file.open(QIODevice::ReadOnly)) all << name + "\n" + QString::fromUtf8(file.readAll());
    }
    return all;
  };
  const QStringList settingsBefore[] = {settingsOf(first), settingsOf(second)};
  const auto [exported, definitionsBefore] = Admin(first, {"export", "--json", "-"});
  ASSERT_EQ(exported, 0) << definitionsBefore.toStdString();

  struct Person {
    const char* id = nullptr;
    const char* password = nullptr;
    const char* company = nullptr;
    QString desk;
    QTemporaryDir scratch;
    QProcess process;
    QString Report() const {
      QFile file(scratch.filePath("person.txt"));
      return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
  };
  Person people[2];
  people[0].id = "DEMO", people[0].password = "demo", people[0].company = "DEMO01", people[0].desk = first;
  people[1].id = "HANS", people[1].password = "hans", people[1].company = "NORD02", people[1].desk = second;
  for (Person& person : people) {
    const QDir scratch(person.scratch.path());
    scratch.mkpath("runtime");
    QFile::setPermissions(scratch.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "KORVALIN_HOME"}) environment.remove(name);
    environment.insert("LANG", "C.UTF-8");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QT_PLUGIN_PATH", KORV_DESK_PLUGINS);
    environment.insert("QT_QPA_GENERIC_PLUGINS", "korvalindesk");
    environment.insert("KORVALIN_JOURNAL", scratch.filePath("journal.jsonl"));
    environment.insert("XDG_CONFIG_HOME", scratch.filePath("config"));
    environment.insert("XDG_RUNTIME_DIR", scratch.filePath("runtime"));
    environment.insert("KORVALIN_PERSON_USER", person.id);
    environment.insert("KORVALIN_PERSON_PASSWORD", person.password);
    environment.insert("KORVALIN_PERSON_COMPANY", person.company);
    environment.insert("KORVALIN_PERSON_REPORT", scratch.filePath("person.txt"));
    environment.insert("KORVALIN_PERSON_SIGNALS", scratch.path());
    // DEMO changes a stored setting of their own while HANS works: their toolbar.
    if (&person == &people[0]) environment.insert("KORVALIN_PERSON_RESET_TOOLBAR", "1");
    person.process.setProcessEnvironment(environment);
    person.process.setProcessChannelMode(QProcess::MergedChannels);
    person.process.start(KORV_BIN_DIR "/korvapp", {"home=" + person.desk});
  }
  const auto describe = [&people] {
    std::string text;
    for (Person& person : people) {
      text += std::string("--- ") + person.id + "\n" + person.Report().toStdString() + "--- output\n" +
              QString::fromUtf8(person.process.readAll()).toStdString();
    }
    return text;
  };
  const auto bothSay = [&people](const QString& line) {
    return korv::test::WaitUntil(
        [&] { return people[0].Report().contains(line) && people[1].Report().contains(line); },
        std::chrono::milliseconds(4 * kDeadlineMs));
  };
  const auto signal = [&people](const char* name) {
    for (Person& person : people) QFile(person.scratch.filePath(name)).open(QIODevice::WriteOnly);
  };
  // Both are logged in at the same time before either frame closes.
  ASSERT_TRUE(bothSay("1 menus: ")) << "the two first sessions did not open\n" << describe();
  signal("close-1");
  ASSERT_TRUE(bothSay("1 over\n")) << "the first sessions did not end\n" << describe();

  // Both are at their log-in windows again; meanwhile the administrator
  // renames one menu and hides another, as an administrator does: export,
  // edit, import, at one desktop (import fills an external program's
  // {installation} in with the folder of the desktop it runs at).
  const QString edit = folder.filePath("edit");
  ASSERT_EQ(Admin(first, {"export", edit}).first, 0);
  QFile menu(edit + "/menu.csv");
  ASSERT_TRUE(menu.open(QIODevice::ReadOnly));
  QStringList lines = QString::fromUtf8(menu.readAll()).split('\n');
  menu.close();
  qsizetype hidden = -1;
  for (QString& line : lines) {
    QStringList fields = line.split(',');
    if (fields.first() == "progid") hidden = fields.indexOf("hidden");
    if (fields.first() == "002500" && fields.size() > 4) fields[4] = "&Enquiries";
    if (fields.first() == "102000" && hidden > 0 && fields.size() > hidden) fields[hidden] = "1";
    line = fields.join(',');
  }
  ASSERT_GT(hidden, 0) << "no hidden column in the exported menus";
  ASSERT_TRUE(menu.open(QIODevice::WriteOnly | QIODevice::Truncate));
  menu.write(lines.join('\n').toUtf8());
  menu.close();
  const auto [imported, importSaid] = Admin(first, {"import", edit});
  ASSERT_EQ(imported, 0) << importSaid.toStdString();

  signal("login-2");
  ASSERT_TRUE(bothSay("2 menus: ")) << "the two second sessions did not open\n" << describe();
  signal("close-2");
  ASSERT_TRUE(bothSay("2 over\n")) << "the second sessions did not end\n" << describe();
  for (Person& person : people) {
    const bool ended = person.process.waitForFinished(kDeadlineMs);
    if (!ended) person.process.kill();
    EXPECT_TRUE(ended && person.process.exitStatus() == QProcess::NormalExit &&
                person.process.exitCode() == 0)
        << person.id << " did not end well\n"
        << describe();
  }

  const QString demoToolbar =
      "toolbar: New Customer...|Contacts...|Quotations...|Sales Orders...|Sales by Customer|Calculator";
  const QString demoPrograms = "toolbar: Company web site|Welcome letter|Write to sales|Terminal";
  const QString hansToolbar = "toolbar: Customers...|Purchase Orders...|Goods Receipt...|Sales by Customer";
  const QString hansPrograms = "toolbar: Lieferantenportal|Preisliste";
  const QString demo = people[0].Report();
  const QString hans = people[1].Report();
  // DEMO's own toolbar until DEMO reset it; the default one from then on.
  const QString defaultToolbar =
      "toolbar: Customers...|Invoices...|New Customer...|Purchase Orders...|Quotations...|Sales Orders...";
  EXPECT_TRUE(demo.contains("1 " + demoToolbar + "\n")) << describe();
  EXPECT_TRUE(demo.contains("1 reset\n")) << describe();
  EXPECT_TRUE(demo.contains("2 " + defaultToolbar + "\n")) << describe();
  for (const char* session : {"1 ", "2 "}) {
    EXPECT_TRUE(demo.contains(session + demoPrograms + "\n")) << describe();
    EXPECT_TRUE(hans.contains(session + hansToolbar + "\n")) << describe();
    EXPECT_TRUE(hans.contains(session + hansPrograms + "\n")) << describe();
    EXPECT_FALSE(demo.contains(session + hansToolbar)) << describe();
    EXPECT_FALSE(hans.contains(session + demoToolbar)) << describe();
  }
  // The renamed menu in DEMO's menu bar; HANS's language file names it
  // in German, as before. The hidden one is gone from both at the next log-in.
  const auto shows = [](const QString& report, const QString& session, const QString& title) {
    return QRegularExpression(
               "^" + session + " menus: (.*\\|)?" + QRegularExpression::escape(title) + "(\\||$)",
               QRegularExpression::MultilineOption)
        .match(report)
        .hasMatch();
  };
  EXPECT_TRUE(shows(demo, "1", "&Inquiry")) << describe();
  EXPECT_TRUE(shows(demo, "2", "&Enquiries")) << describe();
  EXPECT_FALSE(shows(demo, "2", "&Inquiry")) << describe();
  EXPECT_TRUE(shows(hans, "2", "&Auskunft")) << describe();
  for (const QString& report : {demo, hans}) {
    EXPECT_TRUE(shows(report, "1", "&Journal")) << describe();
    EXPECT_FALSE(shows(report, "2", "&Journal")) << describe();
    EXPECT_TRUE(shows(report, "2", "&CRM")) << describe();
  }

  EXPECT_EQ(settingsOf(first), settingsBefore[0]);
  EXPECT_EQ(settingsOf(second), settingsBefore[1]);
  // In the database only the two menus the administrator changed and DEMO's
  // toolbar list have changed: every other user's toolbar, and every user's
  // shortcut and external-program definitions, are as they were.
  const auto [exportedAfter, definitionsAfter] = Admin(first, {"export", "--json", "-"});
  ASSERT_EQ(exportedAfter, 0) << definitionsAfter.toStdString();
  QStringList expected = definitionsBefore.split('\n');
  for (QString& line : expected) {
    if (line.contains("\"progid\": \"002500\","))
      line.replace("\"name\": \"&Inquiry\"", "\"name\": \"&Enquiries\"");
    if (line.contains("\"progid\": \"102000\",")) line.replace("\"hidden\": 0,", "\"hidden\": 1,");
  }
  expected.removeIf(
      [](const QString& line) { return line.contains("{\"user_id\": \"DEMO\", \"type\": \"KV2\","); });
  EXPECT_NE(expected.join('\n'), definitionsBefore) << "the export has the two changed rows";
  EXPECT_EQ(definitionsAfter.toStdString(), expected.join('\n').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Engines, LauncherAsAProgram,
                         ::testing::Values(qddf::Driver::kSqlite, qddf::Driver::kPostgresql),
                         korv::test::EngineName);

}  // namespace
