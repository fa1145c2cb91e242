// LOGIN: the command-line job's check without a window, and the log-in
// window as a person uses it.
#include "qdsub1_test_support.h"

#include "modules/qddf/engine.h"
#include "modules/qdsub1/login.h"

namespace qdsub1::test {
namespace {

// Calls LOGIN in its two forms. With the command-line job's program name it runs on the test's own
// thread and answers by its result alone; with the interactive program name it runs on a second
// thread, where a PersonView types scripted answers into the window. After each call the tests
// look at the result and, where it matters, at the current user in GV, the messages shown and the
// text on standard error. Refusals are expected to leave nobody logged in.
class LoginTest : public InstallationTest {};

struct CommandCase {
  const char* name;
  std::string userId;
  std::string password;
  std::string company;
  LoginResult expected;
};

// An unknown id, a switched-off user, an id in the wrong letter case and an id that is unsafe or
// too long all share kLoginUnknownUser, so the caller learns no more than that the user cannot log
// in. Wrong passwords and unknown companies have results of their own.
TEST_F(LoginTest, CommandJobRefusalsEachHaveTheirOwnResult) {
  // Stored so that only the width rule refuses it: a cut id would be "fifteen-letters".
  ASSERT_EQ(qddf::StoreUser("fifteen-letters-x", "Long-Secret-1", true), qddf::kOk);
  const CommandCase cases[] = {
      {"unknown user", "zoe", "anything", "ACME", kLoginUnknownUser},
      {"switched-off user", kCarl, kCarlPassword, "ACME", kLoginUnknownUser},
      {"letter case of the id matters", "Ann", kAnnPassword, "ACME", kLoginUnknownUser},
      {"id leading out of the users folder", "../ann", kAnnPassword, "ACME", kLoginUnknownUser},
      {"id longer than GV::CSYSTEM holds", "fifteen-letters-x", "Long-Secret-1", "ACME", kLoginUnknownUser},
      {"wrong password", kAnn, "Ann-Secret-4712", "ACME", kLoginWrongPassword},
      {"another user's password", kAnn, kBobPassword, "ACME", kLoginWrongPassword},
      {"unknown company", kAnn, kAnnPassword, "NOPE", kLoginUnknownCompany},
      {"blank company", kAnn, kAnnPassword, "", kLoginUnknownCompany},
  };
  for (const CommandCase& c : cases) {
    EXPECT_EQ(LOGIN(kTitle, kCommandJobProgram, c.userId, c.password, c.company), c.expected) << c.name;
    // Checked after each case, so a refusal that sets the user before it fails is caught in the
    // row that causes it.
    EXPECT_TRUE(GV::CSYSTEM.SysUserId.blank()) << c.name << ": nobody is made current";
    EXPECT_TRUE(GV::USERINI.blank()) << c.name;
  }
}

TEST_F(LoginTest, APasswordIsCheckedWholeUpToTheLimitAndALongerOneIsRefusedNotCut) {
  std::string longest;
  // The limit counts bytes and not characters: 64 letters of two bytes each reach 128 exactly.
  for (int i = 0; i < 64; ++i) longest += "\xc3\xbc";  // 64 times u-umlaut: 128 bytes of UTF-8
  ASSERT_EQ(longest.size(), qddf::kMaxPasswordBytes);
  ASSERT_EQ(qddf::StoreUser("LONGPW", longest, true), qddf::kOk);
  // 30 bytes are the first 15 letters, so the cut does not split a letter and the text stays valid
  // UTF-8.
  EXPECT_EQ(LOGIN(kTitle, kCommandJobProgram, "LONGPW", longest.substr(0, 30), "ACME"), kLoginWrongPassword)
      << "the first 30 bytes are not the password";
  EXPECT_EQ(LOGIN(kTitle, kCommandJobProgram, "LONGPW", longest + "x", "ACME"), kLoginPasswordTooLong)
      << "a longer password that starts with the right one is not cut to it";
  EXPECT_TRUE(GV::CSYSTEM.SysUserId.blank());
  EXPECT_FALSE(qddf::HashPassword(longest + "x").has_value()) << "nor is one stored";
  // Comes last because it makes LONGPW current, and the check above needs the user still blank. It
  // also shows that exactly 128 bytes are accepted.
  EXPECT_EQ(LOGIN(kTitle, kCommandJobProgram, "LONGPW", longest, "ACME"), kLoggedIn);
}

TEST_F(LoginTest, AJobsPasswordCheckedByTheDriverIsNotHashedAgainByLogin) {
  // The driver of a command-line job checks the password, then LOGIN checks it again.
  const std::uint64_t before = qddf::PasswordHashRuns();
  ASSERT_EQ(GV::CSYSTEM.CHECKPASSWORDA(kAnn, kAnnPassword), qddf::kOk);
  EXPECT_EQ(LOGIN(kTitle, kCommandJobProgram, kAnn, kAnnPassword, "ACME"), kLoggedIn);
  EXPECT_EQ(qddf::PasswordHashRuns() - before, 1u) << "one Argon2id hash for the two checks";
}

TEST_F(LoginTest, ADatabaseServerThatCannotBeReachedIsNamedNotTakenForAWrongPassword) {
  qddf::CloseThreadFiles();
  qddf::DatabaseSettings server;
  server.driver = qddf::Driver::kPostgresql;
  server.host = "127.0.0.1";
  server.port = "1";  // nothing listens there
  server.name = "korvalin";
  qddf::SetDatabaseSettings(server);
  ::testing::internal::CaptureStderr();
  // Ann's password is right, but nothing could check it. The result therefore has to be
  // kLoginFailed and not kLoginWrongPassword, which would send the user looking for a typing
  // mistake.
  EXPECT_EQ(LOGIN(kTitle, kCommandJobProgram, kAnn, kAnnPassword, "ACME"), kLoginFailed);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("cannot be reached (PostgreSQL database korvalin on 127.0.0.1:1)"), std::string::npos)
      << said;
  EXPECT_EQ(said.find(kAnnPassword), std::string::npos);
  EXPECT_EQ(said.find("password is not correct"), std::string::npos) << said;
}

TEST_F(LoginTest, CommandJobWithValidValuesMakesTheUserCurrentWithoutAWindow) {
  // A person without any answers: a window opened by mistake would show up in Dialogs().
  auto person = std::make_shared<PersonView>(std::vector<Answer>{});
  korv::InstallView(person);
  // Blank-padded as the log-in driver passes ID (30), PW (30) and CMD_COM (10);
  // only the first 8 characters of the company code choose the company.
  const std::string id = std::string(kAnn) + std::string(27, ' ');
  // The password has 15 characters, so 15 blanks fill it to 30, and the padding must not count as
  // part of it.
  const std::string password = std::string(kAnnPassword) + std::string(15, ' ');
  // The program name is in capitals here, and it must still be taken for the command-line job. The
  // company code NORDWINDXY is cut to NORDWIND.
  EXPECT_EQ(LOGIN(kTitle, "KORVALIN.EXE", id, password, "NORDWINDXY"), kLoggedIn);
  EXPECT_EQ(GV::CSYSTEM.SysUserId, kAnn);
  EXPECT_EQ(GV::CSYSTEM.SysCompanyCode, "NORDWIND");
  EXPECT_EQ(GV::CSYSTEM.SysCompanyName, "Nordwind Handels GmbH");
  EXPECT_EQ(GV::USERINI.str(), UserIni(kAnn).string());
  EXPECT_TRUE(GV::CSYSTEM.SysPassword.blank()) << "the password is never kept";
  EXPECT_TRUE(person->Dialogs().empty()) << "a command-line job opens no window, even with a person there";
  EXPECT_TRUE(person->Messages().empty());
}

TEST_F(LoginTest, TheWindowIsPrimedWithTheValuesGivenAndOkLogsIn) {
  auto person = std::make_shared<PersonView>(std::vector<Answer>{{kBob, kBobPassword, "ACME", Press::Ok}});
  korv::InstallView(person);
  // The primed values differ from the answer in user, password and company, so the checks below
  // can tell which of the two was used. The blanks after "ann" must be gone when the window shows
  // it.
  const ThreadedLogin run =
      RunLoginOnThread(kInteractiveProgram, "ann   ", "primed-pw", "NORDWIND", "Log in, please");
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.result, kLoggedIn);

  const auto dialogs = person->Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  const PersonView::Seen& window = dialogs.front();
  EXPECT_EQ(window.state.caption, "Log in, please") << "the title replaces the caption";
  // The window has to belong to the calling thread, whose number RunLoginOnThread returned.
  EXPECT_EQ(window.state.thread, run.thread) << "the window runs on the thread that called LOGIN";
  EXPECT_EQ(window.primed, (std::vector<std::string>{"ann", "primed-pw", "NORDWIND"}));
  int hidden = 0;
  for (const auto& [number, control] : window.controls) {
    // The type is tested first, so the details are read for entry controls only.
    if (control.type == korv::ControlType::Entry && control.Details().password) ++hidden;
  }
  EXPECT_EQ(hidden, 1) << "the password entry, and only it, hides what is typed";
  EXPECT_TRUE(window.closed);

  // What the person typed counts, not what was primed.
  EXPECT_EQ(GV::CSYSTEM.SysUserId, kBob);
  EXPECT_EQ(GV::CSYSTEM.SysCompanyCode, "ACME");
  EXPECT_EQ(GV::CSYSTEM.SysCompanyName, "Acme Trading AG");
  EXPECT_EQ(GV::USERINI.str(), UserIni(kBob).string());
  EXPECT_TRUE(person->Messages().empty());
  EXPECT_FALSE(person->RanOutOfAnswers());
}

TEST_F(LoginTest, EachRefusalSaysWhyAndTheWindowStaysForAnotherTry) {
  // Four answers that each fail for a different reason, then one that is right. The messages are
  // checked by position below, so their order must follow this list.
  auto person = std::make_shared<PersonView>(std::vector<Answer>{
      {"zoe", "whatever", "ACME", Press::Ok},
      {kAnn, "Wrong-Guess-99", "ACME", Press::Ok},
      {kAnn, std::string(129, 'w'), "ACME", Press::Ok},
      {kAnn, kAnnPassword, "NOPE", Press::Ok},
      {kAnn, kAnnPassword, "ACME", Press::Ok},
  });
  korv::InstallView(person);
  // Password and company are primed empty, so each try depends on what the person types.
  const ThreadedLogin run = RunLoginOnThread(kInteractiveProgram, kAnn, "", "");
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.result, kLoggedIn);
  EXPECT_EQ(GV::CSYSTEM.SysUserId, kAnn);
  EXPECT_EQ(person->Dialogs().size(), 1u) << "one window throughout";
  // With no answers left, all five tries were made in the one window; a window that closed after a
  // refusal would leave some over.
  EXPECT_EQ(person->AnswersLeft(), 0u);

  const auto messages = person->Messages();
  // Stops the test here if the count is wrong, because the lines below read the messages by index.
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_NE(messages[0].text.find("\"zoe\" is not known"), std::string::npos) << messages[0].text;
  EXPECT_NE(messages[1].text.find("password is not correct"), std::string::npos) << messages[1].text;
  EXPECT_NE(messages[2].text.find("longer than 128 bytes"), std::string::npos) << messages[2].text;
  EXPECT_NE(messages[3].text.find("no company with the code \"NOPE\""), std::string::npos)
      << messages[3].text;
  for (const auto& message : messages) {
    EXPECT_EQ(message.icon, korv::MessageIcon::Error);
    EXPECT_EQ(message.text.find("Wrong-Guess-99"), std::string::npos) << "a message never shows a password";
    EXPECT_EQ(message.text.find("wwwwwwww"), std::string::npos) << "a message never shows a password";
  }
}

TEST_F(LoginTest, ADatabaseThatCannotBeUsedIsNamedWithItsCauseAndTheWindowStays) {
  // The path lies in the test's folder, but no file was ever made there.
  const std::string missing = (home_ / "elsewhere.db").string();
  qddf::SetDatabaseFile(missing);
  auto person = std::make_shared<PersonView>(std::vector<Answer>{
      {kAnn, kAnnPassword, "ACME", Press::Ok},
      {kAnn, kAnnPassword, "ACME", Press::Cancel},
  });
  korv::InstallView(person);
  // The first answer presses OK and brings the one message; the second presses Cancel and ends the
  // window without another.
  const ThreadedLogin run = RunLoginOnThread(kInteractiveProgram, kAnn, "", "");
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.result, kLoginCancelled) << "the window stayed for the person to give up";
  EXPECT_EQ(person->Dialogs().size(), 1u);
  const auto messages = person->Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text,
            "The database " + missing +
                " cannot be opened: there is no such file. Please try again, or ask your administrator.");
  // SQLite creates a missing file when it is opened in the usual way, and an empty database would
  // then hide the real cause from the next try.
  EXPECT_FALSE(std::filesystem::exists(missing)) << "nothing is created";

  // The database setting still names the missing file, so the job meets the same failure without a
  // window.
  EXPECT_EQ(LOGIN(kTitle, kCommandJobProgram, kAnn, kAnnPassword, "ACME"), kLoginFailed)
      << "a job is told it could not be checked, not that its password is wrong";
}

TEST_F(LoginTest, CancelEscapeAndTheCloseBoxGiveUp) {
  const struct {
    const char* name;
    Press press;
  } cases[] = {{"Cancel", Press::Cancel}, {"Escape", Press::Escape}, {"close box", Press::CloseBox}};
  for (const auto& c : cases) {
    // Valid values typed in, so only the button decides.
    auto person = std::make_shared<PersonView>(std::vector<Answer>{{kAnn, kAnnPassword, "ACME", c.press}});
    // A new person for each way of closing, since each one has a single answer to give.
    korv::InstallView(person);
    const ThreadedLogin run = RunLoginOnThread(kInteractiveProgram, kAnn, kAnnPassword, "ACME");
    ASSERT_TRUE(run.ended) << c.name;
    EXPECT_EQ(run.result, kLoginCancelled) << c.name;
    EXPECT_TRUE(GV::CSYSTEM.SysUserId.blank()) << c.name;
    // One press must be enough: a window that stayed open would ask for a second answer.
    EXPECT_FALSE(person->RanOutOfAnswers()) << c.name;
  }
}

TEST_F(LoginTest, WithoutAPersonTheWindowIsRefusedAtOnceWithTheReason) {
  korv::InstallView(nullptr);  // the headless view: nobody answers
  ::testing::internal::CaptureStderr();
  // Ann's values are valid, so the missing display is the only reason left for a refusal.
  const ThreadedLogin run = RunLoginOnThread(kInteractiveProgram, kAnn, kAnnPassword, "ACME");
  const std::string errors = ::testing::internal::GetCapturedStderr();
  // Here ended means that LOGIN came back by itself within the ten seconds of kDeadline. Otherwise
  // the helper asks the window to close and leaves the flag false.
  ASSERT_TRUE(run.ended) << "never waits for a person who is not there";
  EXPECT_EQ(run.result, kLoginNoDisplay);
  EXPECT_NE(
      errors.find("no display: the log-in window needs a person at the screen; start with a display, or "
                  "run a command-line job"),
      std::string::npos)
      << errors;
  EXPECT_TRUE(GV::CSYSTEM.SysUserId.blank());
}

}  // namespace
}  // namespace qdsub1::test
