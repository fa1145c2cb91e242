// A user's own change of password: the installation's rule and the change
// itself on a real database.
#include "modules/qddf/password_change.h"
#include "modules/qddf/gv.h"
#include "modules/qddf/installation.h"
#include "qddf_test_support.h"

#include <QFile>
#include <QTemporaryDir>

namespace qddf::test {
namespace {

// Every case runs against the same user id ANNA.BERG and old password Alt-Pass-1, so the last two
// rows are refused for what they share with those: anna.berg matches the id despite its lower
// case. Refusals are matched by a fragment of the reason, which leaves the rest of the wording
// free to change.
TEST(PasswordRuleTest, NewPasswordsAreCheckedAgainstTheRule) {
  const PasswordRule rule{8, 2};
  const struct {
    const char* password;
    const char* problem;  // a part of the reason; empty when the password is accepted
  } cases[] = {
      {"Sommer2026", ""},
      {"sommer-regen", ""},    // lower case and other characters
      {"Grüße-aus-Köln", ""},  // letters beyond ASCII count as other characters
      {"Kurz1", "too short"},
      {"Süß-1", "too short"},  // five characters, more bytes
      {"abcdefghij", "at least 2 of"},
      {"", "too long"},  // kMaxPasswordBytes + 1 bytes, made below
      {"Tab\tin-it9", "control characters"},
      {"Anna-Anna ", ""},  // trailing blanks are padding
      {"anna.berg", "user id"},
      {"Alt-Pass-1", "differ from the old"},
  };
  // The length is 3 + (kMaxPasswordBytes - 2) = kMaxPasswordBytes + 1. The prefix supplies upper
  // case, lower case and a digit, so the class rule cannot be what refuses it.
  const std::string tooLong = "Aa1" + std::string(kMaxPasswordBytes - 2, 'a');  // one byte over
  for (const auto& c : cases) {
    const std::string password = *c.password == '\0' ? tooLong : c.password;
    const std::string problem = PasswordProblem(rule, "ANNA.BERG", "Alt-Pass-1", password);
    // Accepted cases need their own exact comparison, because find("") succeeds at position 0 in
    // any text and would let a refusal pass.
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "") << password;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << password << ": " << problem;
    }
  }
}

// Numbers out of range are moved to the nearest bound (length 0 becomes 1, classes 9 become 4),
// while a missing or non-numeric entry gives the default, 8 or 2.
TEST(PasswordRuleTest, TheInstallationSetsTheRuleWithinBounds) {
  QTemporaryDir folder;
  const std::string ini = folder.filePath("korvalin.ini").toStdString();
  // This must come before the loop, which creates the ini file in the still empty folder.
  EXPECT_EQ(ReadPasswordRule(ini).minLength, 8u) << "no file: the defaults";
  EXPECT_EQ(ReadPasswordRule(ini).minClasses, 2);
  const struct {
    const char* text;
    std::size_t length;
    int classes;
  } cases[] = {
      {"[Security]\nPasswordMinLength=12\nPasswordMinClasses=3\n", 12, 3},
      {"[Security]\nPasswordMinLength=0\nPasswordMinClasses=9\n", 1, 4},
      {"[Security]\nPasswordMinLength=many\n", 8, 2},
      {"[Security]\nPasswordMinLength=99\n", static_cast<std::size_t>(kPasswordMinLengthLimit), 2},
  };
  for (const auto& c : cases) {
    QFile file(QString::fromStdString(ini));
    // Truncate drops the previous case's text, so no setting carries over into the next one.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.text);
    // Closing flushes the buffered text to disk before ReadPasswordRule opens the file by its
    // path.
    file.close();
    const PasswordRule rule = ReadPasswordRule(ini);
    EXPECT_EQ(rule.minLength, c.length) << c.text;
    EXPECT_EQ(rule.minClasses, c.classes) << c.text;
  }
}

class PasswordChangeTest : public DatabaseTest {};
KORV_ON_BOTH_ENGINES(PasswordChangeTest);

TEST_P(PasswordChangeTest, TheNewPasswordReplacesTheOldOnlyWhenTheOldIsRight) {
  ASSERT_EQ(StoreUser("ANNA", "Alt-Pass-1", true), kOk);
  std::string why;
  // The old password differs from the stored one only in case, which is enough to refuse it.
  EXPECT_EQ(ChangePassword("ANNA", "alt-pass-1", "Neu-Pass-2", why), PasswordChange::WrongOldPassword);
  EXPECT_EQ(GV::CSYSTEM.CHECKPASSWORDA("ANNA", "Alt-Pass-1"), kOk) << "a refused change changes nothing";

  // The trailing blanks in the user id are ignored, so this changes the record stored as ANNA.
  EXPECT_EQ(ChangePassword("ANNA  ", "Alt-Pass-1", "Neu-Pass-2", why), PasswordChange::Changed) << why;
  EXPECT_EQ(GV::CSYSTEM.CHECKPASSWORDA("ANNA", "Neu-Pass-2"), kOk);
  EXPECT_EQ(GV::CSYSTEM.CHECKPASSWORDA("ANNA", "Alt-Pass-1"), kWrongPassword);
  // An unknown user gets the same result as a wrong old password.
  EXPECT_EQ(ChangePassword("NOBODY", "x", "Neu-Pass-2", why), PasswordChange::WrongOldPassword);
}

// The old password given here is right, so the refusal comes from the false passed to StoreUser;
// the caller sees WrongOldPassword, not a separate result.
TEST_P(PasswordChangeTest, ASwitchedOffUserCannotChangeThePassword) {
  ASSERT_EQ(StoreUser("BEN", "Alt-Pass-1", false), kOk);
  std::string why;
  EXPECT_EQ(ChangePassword("BEN", "Alt-Pass-1", "Neu-Pass-2", why), PasswordChange::WrongOldPassword);
}

}  // namespace
}  // namespace qddf::test
