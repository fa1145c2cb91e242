// The module's journal: its steps, entry calls and services are there, and
// no password ever is.
#include "qdsub1_test_support.h"

#include <cstdlib>

#include "modules/qdsub1/get_command_line.h"
#include "modules/qdsub1/qdsub1.h"
#include "modules/qdsub1/toolbar_registry.h"
#include "platform/runtime/command_line.h"

namespace qdsub1::test {
namespace {

// Takes the module through one whole session, from QDSUB1_INIT to QDSUB1_KILL, while
// KORVALIN_JOURNAL names a file in the test's own folder. The session includes a refused job, a
// job that logs in and a window log-in on a second thread. Only then is the journal read and
// searched for complete records and for the passwords used on the way.
class JournalTest : public InstallationTest {
 protected:
  // The installation is set up first because home_, which the journal's path is built from, gets
  // its value there.
  void SetUp() override {
    InstallationTest::SetUp();
    journal_ = home_ / "journal.jsonl";
    ::setenv("KORVALIN_JOURNAL", journal_.c_str(), 1);
  }
  // The variable goes before the installation does, so nothing in the base class's clean-up is
  // written to this journal.
  void TearDown() override {
    ::unsetenv("KORVALIN_JOURNAL");
    InstallationTest::TearDown();
  }
  fs::path journal_;
};

TEST_F(JournalTest, HoldsTheModulesCallsAndNeverAPassword) {
  constexpr const char* kGuess = "Wrong-Guess-99";
  constexpr const char* kJobPassword = "Job-Secret-77";
  QDSUB1_INIT(nullptr, nullptr);
  QDSUB1("first", "second", 12);

  COMMANDLINEGROUP group{};
  SF_GETCOMMANDLINE(
      group, korv::CommandLine("korvapp", {"cmd=GENINV", std::string("pw=") + kJobPassword, "id=ann"}));
  // The command line's password is not ann's, so this call takes a refused password through LOGIN;
  // the next one takes the right one.
  EXPECT_EQ(LOGIN(kTitle, kCommandJobProgram, kAnn, kJobPassword, "ACME"), kLoginWrongPassword);
  EXPECT_EQ(LOGIN(kTitle, kCommandJobProgram, kAnn, kAnnPassword, "ACME"), kLoggedIn);

  auto person = std::make_shared<PersonView>(
      std::vector<Answer>{{kBob, kGuess, "ACME", Press::Ok}, {kBob, kBobPassword, "ACME", Press::Ok}});
  korv::InstallView(person);
  // Both answers, the wrong guess and the right password, belong to this single LOGIN call, which
  // runs on a thread with its own number.
  const ThreadedLogin run = RunLoginOnThread(kInteractiveProgram, kBob, kBobPassword, "ACME");
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.result, kLoggedIn);
  TOOLBARGROUP toolbar{};
  SF_GETTOOLBARREG(kToolbarRegLoad, 1, toolbar);
  QDSUB1_KILL();

  const std::string journal = ReadFile(journal_);
  const std::string thread = std::to_string(mainThread_);
  for (const std::string& line : {
           R"({"module":"QDSUB1","step":"INIT","thread":)" + thread + "}",
           R"({"module":"QDSUB1","procedure":12,"first":"first","second":"second","thread":)" + thread + "}",
           R"({"module":"QDSUB1","service":"SF_GETCOMMANDLINE","thread":)" + thread + "}",
           R"({"module":"QDSUB1","service":"LOGIN","program":"korvalin.exe","user":"ann","thread":)" +
               thread + "}",
           R"({"module":"QDSUB1","service":"LOGIN","program":"korvapp.exe","user":"bob","thread":)" +
               std::to_string(run.thread) + "}",
           R"({"module":"QDSUB1","service":"SF_GETTOOLBARREG","mode":"1","toolbar":"1","thread":)" + thread +
               "}",
           R"({"module":"QDSUB1","step":"KILL","thread":)" + thread + "}",
       }) {
    // The line break in the search makes sure the record ends where expected and has no further
    // field. The order of the records is not checked.
    EXPECT_NE(journal.find(line + "\n"), std::string::npos) << line << "\nin\n" << journal;
  }
  // Two right passwords and two wrong ones: a mistyped password must stay out of the journal as
  // well.
  for (const char* secret : {kAnnPassword, kBobPassword, kGuess, kJobPassword}) {
    EXPECT_EQ(journal.find(secret), std::string::npos) << secret << " in\n" << journal;
  }
}

}  // namespace
}  // namespace qdsub1::test
