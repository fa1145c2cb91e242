// The interactive log-in loop, run in-process with a person at the screen
// who answers the log-in windows from a script.
#include "app/program.h"
#include "app/services.h"
#include "modules/qddf/file.h"
#include "modules/qddf/gv.h"
#include "modules/qddf/installation.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/thread.h"
#include "support/person_view.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

using korv::test::Answer;
using korv::test::PersonView;
using korv::test::Press;

class InteractiveLoop : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    home_ = new QTemporaryDir;
    const QString path = home_->path();
    QFile ini(path + "/korvalin.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[System]\nDataPath=data\n[Database]\nDriver=sqlite\nFile=korvalin.db\n"
              "[Security]\nPasswordOpsLimit=1\nPasswordMemLimit=8192\n");
    ini.close();
    qddf::SetInstallationFolder(path.toStdString());
    const std::string database = (path + "/korvalin.db").toStdString();
    ASSERT_EQ(qddf::CreateSchema(database), 0);
    qddf::SetDatabaseFile(database);
    qddf::SetPasswordCost(qddf::MinimumPasswordCost());
    ASSERT_EQ(qddf::StoreUser("ANNA", "s3cret", true), 0);
    qddf::UserComFile& companies = qddf::USER_COM();
    ASSERT_EQ(companies.Open(), 0);
    for (const auto& [code, name] : {std::pair{"K1", "Korvalin Demo GmbH"}, std::pair{"K2", "Nord Handel AG"}}) {
      companies.Clear();
      companies.REC.COM_CODE = code;
      companies.REC.COM_NAME = name;
      ASSERT_EQ(companies.Add(), 0);
    }
    companies.Close();
    korv::CommandLine::SetProcess(korv::CommandLine("korvapp", {"id=ANNA", "pw=s3cret", "db=K1"}));
    korv::SetResourceFolder(KORV_SOURCE_DIR "/resources");
  }
  static void TearDownTestSuite() { delete home_; }

  // Runs the program body on runtime thread 1's stand-in and returns its status.
  int RunProgram(std::shared_ptr<PersonView> person) {
    journal_ = std::make_unique<QTemporaryDir>();
    setenv("KORVALIN_JOURNAL", journal_->filePath("journal.jsonl").toUtf8().constData(), 1);
    korv::InstallView(person);
    app::StartupSteps();
    std::atomic<int> status{-1};
    const korv::ThreadNumber body = korv::StartThread([&] { status = app::ProgramBody(); }, 8 * 1024 * 1024);
    const bool ended = korv::WaitForThreadEnd(body, std::chrono::seconds(20));
    app::ExitSteps();
    korv::InstallView(nullptr);
    unsetenv("KORVALIN_JOURNAL");
    EXPECT_TRUE(ended) << "the program body did not end";
    return status;
  }

  QStringList Journal() const {
    QFile file(journal_->filePath("journal.jsonl"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  // The services and mail procedures in the order they ran.
  QStringList Steps() const {
    QStringList steps;
    for (const QString& line : Journal()) {
      const int at = line.indexOf("\"service\":\"");
      if (at >= 0) {
        const int from = at + 11;
        steps << line.mid(from, line.indexOf('"', from) - from);
      } else if (line.contains("\"module\":\"QDMAIL\",\"procedure\":")) {
        steps << "QDMAIL " + line.section("\"procedure\":", 1).section(',', 0, 0);
      }
    }
    return steps;
  }

  static QTemporaryDir* home_;
  std::unique_ptr<QTemporaryDir> journal_;
};

QTemporaryDir* InteractiveLoop::home_ = nullptr;

TEST_F(InteractiveLoop, TheFirstLogInIsOfferedTheCompanyAndTheNextOnesOnlyTheUser) {
  auto person = std::make_shared<PersonView>(std::vector<Answer>{
      {"ANNA", "s3cret", "K1", Press::Ok},
      {"ANNA", "s3cret", "K2", Press::Ok},
      {"", "", "", Press::Cancel},
  });
  EXPECT_EQ(RunProgram(person), 0);

  std::vector<PersonView::Seen> dialogs = person->Dialogs();
  std::vector<std::vector<std::string>> primed;
  for (const auto& dialog : dialogs) {
    if (dialog.state.caption == "Korvalin Professional - Login") primed.push_back(dialog.primed);
  }
  ASSERT_EQ(primed.size(), 3u);
  EXPECT_EQ(primed[0], (std::vector<std::string>{"ANNA", "s3cret", "K1"}));
  EXPECT_EQ(primed[1], (std::vector<std::string>{"ANNA", "s3cret", ""}));
  EXPECT_EQ(primed[2], (std::vector<std::string>{"ANNA", "s3cret", ""}));

  EXPECT_EQ(Steps().join(' ').toStdString(),
            "QDMAIL 7 SF_GETCOMMANDLINE LOGIN INITGLOBALVARS CLOSEALLFILES LOGIN INITGLOBALVARS CLOSEALLFILES "
            "LOGIN QDMAIL 9 SF_CLEARTEMPFILE SF_SYSTEMSHUTDOWN");
}

TEST_F(InteractiveLoop, CancellingTheFirstLogInStillClosesDownButOpensNoFiles) {
  auto person = std::make_shared<PersonView>(std::vector<Answer>{{"", "", "", Press::Escape}});
  EXPECT_EQ(RunProgram(person), 0);
  EXPECT_EQ(Steps().join(' ').toStdString(),
            "QDMAIL 7 SF_GETCOMMANDLINE LOGIN QDMAIL 9 SF_CLEARTEMPFILE SF_SYSTEMSHUTDOWN");
}

}  // namespace
