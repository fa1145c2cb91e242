// The interactive log-in loop, run in-process with a person at the screen
// who answers the log-in windows from a script.
#include "app/program.h"
#include "app/services.h"
#include "app_test_support.h"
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

// Runs the real program body against a scripted person, then checks what the windows offered and
// which steps the journal recorded. The installation is shared by the tests, while each run gets a
// journal of its own.
class InteractiveLoop : public ::testing::Test {
 protected:
  static constexpr const char* kPassword = "s3cret, and a good deal longer than thirty bytes";

  static void SetUpTestSuite() {
    home_ = new QTemporaryDir;
    // Two companies, so a log-in can choose another one than the K1 named on the command line.
    app::test::MakeInstallation(home_->path(), {{"K1", "Korvalin Demo GmbH"}, {"K2", "Nord Handel AG"}});
    // Longer than any field of the command-line group: offered whole all the same.
    ASSERT_EQ(qddf::StoreUser(app::test::kUser, kPassword, true), 0);
    korv::CommandLine::SetProcess(
        korv::CommandLine("korvapp", {"id=ANNA", std::string("pw=") + kPassword, "db=K1"}));
    korv::SetResourceFolder(KORV_SOURCE_DIR "/resources");
  }
  static void TearDownTestSuite() { delete home_; }

  // Runs the program body on runtime thread 1's stand-in and returns its status.
  int RunProgram(std::shared_ptr<PersonView> person) {
    // Kept as a member because the journal is read after the run has ended; a further run replaces
    // the folder.
    journal_ = std::make_unique<QTemporaryDir>();
    setenv("KORVALIN_JOURNAL", journal_->filePath("journal.jsonl").toUtf8().constData(), 1);
    korv::InstallView(person);
    app::StartupSteps();
    // Stays -1 until the body returns, so a run that never ends cannot pass for status 0.
    std::atomic<int> status{-1};
    const korv::ThreadNumber body = korv::StartThread([&] { status = app::ProgramBody(); }, 8 * 1024 * 1024);
    const bool ended = korv::WaitForThreadEnd(body, std::chrono::seconds(20));
    app::ExitSteps();
    korv::InstallView(nullptr);
    unsetenv("KORVALIN_JOURNAL");
    // Checked only after the view and the environment variable are taken back, so a failed run
    // leaves neither set for the next test.
    EXPECT_TRUE(ended) << "the program body did not end";
    return status;
  }

  QStringList Journal() const {
    QFile file(journal_->filePath("journal.jsonl"));
    // A journal that cannot be opened reads as no steps, which fails the comparison in the test.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  // The services and mail procedures in the order they ran.
  QStringList Steps() const {
    QStringList steps;
    for (const QString& line : Journal()) {
      const int at = line.indexOf("\"service\":\"");
      if (at >= 0) {
        // 11 is the length of "service":" with its quotes. Found at 20, the name starts at 31 and
        // runs up to the next quote, which gives LOGIN.
        const int from = at + 11;
        steps << line.mid(from, line.indexOf('"', from) - from);
      } else if (line.contains("\"module\":\"QDMAIL\",\"procedure\":")) {
        // Takes what follows "procedure": up to the next comma, so procedure 9 becomes "QDMAIL 9".
        steps << "QDMAIL " + line.section("\"procedure\":", 1).section(',', 0, 0);
      }
    }
    return steps;
  }

  // A pointer, so the folder is made in SetUpTestSuite and removed in TearDownTestSuite, not at
  // program start and end.
  static QTemporaryDir* home_;
  std::unique_ptr<QTemporaryDir> journal_;
};

QTemporaryDir* InteractiveLoop::home_ = nullptr;

TEST_F(InteractiveLoop, TheFirstLogInIsOfferedTheCompanyAndTheNextOnesOnlyTheUser) {
  // One answer for each log-in window: two log-ins to different companies, then a cancel that ends
  // the loop.
  auto person = std::make_shared<PersonView>(std::vector<Answer>{
      {"ANNA", kPassword, "K1", Press::Ok},
      {"ANNA", kPassword, "K2", Press::Ok},
      {"", "", "", Press::Cancel},
  });
  EXPECT_EQ(RunProgram(person), 0);

  std::vector<PersonView::Seen> dialogs = person->Dialogs();
  std::vector<std::vector<std::string>> primed;
  for (const auto& dialog : dialogs) {
    // Picked by caption, so another dialog the person saw would not shift the positions checked
    // below.
    if (dialog.state.caption == "Korvalin Professional - Login") primed.push_back(dialog.primed);
  }
  // Must stop the test on failure, since the next lines index three entries.
  ASSERT_EQ(primed.size(), 3u);
  EXPECT_EQ(primed[0], (std::vector<std::string>{"ANNA", kPassword, "K1"}));
  // The company from the command line is offered once; user and password are offered again.
  EXPECT_EQ(primed[1], (std::vector<std::string>{"ANNA", kPassword, ""}));
  EXPECT_EQ(primed[2], (std::vector<std::string>{"ANNA", kPassword, ""}));

  EXPECT_EQ(Steps().join(' ').toStdString(),
            // Each frame loads the two toolbars' dock states as it opens; the
            // person closes it at once, before its first tick.
            "QDMAIL 7 SF_GETCOMMANDLINE LOGIN INITGLOBALVARS SF_GETTOOLBARREG SF_GETTOOLBARREG CLOSEALLFILES "
            "LOGIN INITGLOBALVARS SF_GETTOOLBARREG SF_GETTOOLBARREG CLOSEALLFILES "
            "LOGIN QDMAIL 9 SF_CLEARTEMPFILE SF_SYSTEMSHUTDOWN");
}

TEST_F(InteractiveLoop, CancellingTheFirstLogInStillClosesDownButOpensNoFiles) {
  // Escape at the first window: INITGLOBALVARS and CLOSEALLFILES are missing from the expected
  // steps, but the closing ones from QDMAIL 9 on still run.
  auto person = std::make_shared<PersonView>(std::vector<Answer>{{"", "", "", Press::Escape}});
  EXPECT_EQ(RunProgram(person), 0);
  EXPECT_EQ(Steps().join(' ').toStdString(),
            "QDMAIL 7 SF_GETCOMMANDLINE LOGIN QDMAIL 9 SF_CLEARTEMPFILE SF_SYSTEMSHUTDOWN");
}

}  // namespace
