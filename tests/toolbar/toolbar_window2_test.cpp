// The external-program toolbar: the user's switch that opens it, the close
// request the modules post to it, and the shell request of its buttons.
#include "toolbar_window_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include "support/packed_field.h"

using korv::testing::Field;

namespace toolbar::test {
namespace {

class ExtProgToolbar : public ToolbarWindowTest {};

// A plain TEST, since the rule is a function of the value alone and needs neither toolbar nor INI
// file.
TEST(ExtProgToolbarSwitch, OnlyAFirstCharacterOtherThanBlankOrZeroOpensIt) {
  // Only the first character decides: "10" opens although a zero follows, while "01" and " 1" stay
  // closed although a 1 follows.
  const struct {
    const char* value;
    bool opens;
  } cases[] = {
      {"", false}, {"0", false}, {"01", false}, {" 1", false},
      {"1", true}, {"Y", true},  {"10", true},  {"\xc3\x9c", true},  // a first character outside ASCII
  };
  for (const auto& c : cases) EXPECT_EQ(ShowsExtProgToolbar(c.value), c.opens) << "'" << c.value << "'";
}

TEST_F(ExtProgToolbar, TheUsersIniFileSwitchesTheToolbarOnOrOff) {
  const struct {
    const char* ini;
    bool opens;
  } cases[] = {
      {nullptr, false},  // no INI file at all
      {"[UserPreference]\nOther=1\n", false},
      {"[UserPreference]\nShowExtProgToolbar=\n", false},
      {"[UserPreference]\nShowExtProgToolbar=0\n", false},
      {"[UserPreference]\nShowExtProgToolbar=01\n", false},
      {"[UserPreference]\nShowExtProgToolbar=1\n", true},
      {"[userpreference]\nshowextprogtoolbar=Y\n", true},
      {"[UserPreference]\nShowExtProgToolbar=10\n", true},
  };
  // The same queue serves every case, so the INI file is all that differs between them.
  SetQueue(kExtToolbarUnderTest, {Entry("Web", "", "https://example.org")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini ? c.ini : "no file");
    // Takes away the file of the case before, which the case without a file would otherwise still
    // read.
    QFile::remove(QString::fromStdString(userIni_));
    if (c.ini) WriteUserIni(c.ini);
    const korv::ThreadNumber thread = Start(kExtToolbarUnderTest);
    // An opened toolbar runs until it is told to close, so the event is posted once its window is
    // up. One that is switched off ends its thread by itself, and the wait below serves both.
    if (c.opens) {
      ASSERT_TRUE(WaitUntil([&] { return ShownWindowOf(thread) != 0; }));
      korv::Post(EVT_CLOSE_EXT_TOOLBAR, thread);
    }
    ASSERT_TRUE(korv::WaitForThreadEnd(thread, korv::test::kDeadline));
    // The cases that stay closed come first in the table. After one that opened and closed,
    // Saved(2) could find the place which that toolbar had saved.
    if (!c.opens) {
      EXPECT_FALSE(EverShown(thread));
      EXPECT_FALSE(Saved(2)) << "a toolbar never opened saves nothing";
      EXPECT_EQ(errors_.ProcedureName(), "") << "a toolbar that stays closed does not stay named";
    }
  }
}

TEST_F(ExtProgToolbar, TheCloseEventSavesThePlaceAndTakesBackTheThreadNumber) {
  ShowExtToolbar();
  SetQueue(kExtToolbarUnderTest, {Entry("A"), Entry("B")});
  korv::ThreadNumber thread = 0;
  const korv::WindowId id = StartShown(kExtToolbarUnderTest, &thread);
  ASSERT_EQ(GV::THREAD_TOOLBAR2.load(), thread);
  // The dock state and the first two numbers come back below: Bottom as 8, then 40 and 300.
  Move(thread, id, korv::DockState::Bottom, korv::Rect{40, 300, 48, 23});

  korv::Post(EVT_CLOSE_EXT_TOOLBAR, thread);
  ASSERT_TRUE(korv::WaitForThreadEnd(thread, korv::test::kDeadline));
  EXPECT_EQ(GV::THREAD_TOOLBAR2.load(), 0);
  const std::optional<qdsub1::TOOLBARGROUP> saved = Saved(2);
  ASSERT_TRUE(saved);
  EXPECT_EQ(Field(saved->DOCKED), 8);
  EXPECT_EQ(Field(saved->XPOS), 40);
  EXPECT_EQ(Field(saved->YPOS), 300);
  EXPECT_FALSE(Saved(1)) << "the user toolbar's place is its own";
}

// Two toolbars run at once and share one global for their number. A closing toolbar may clear it
// only while it still holds its own number, or the newer one could no longer be reached through
// it.
TEST_F(ExtProgToolbar, AnOlderToolbarClosingLeavesTheNumberOfTheOneStartedAgain) {
  ShowExtToolbar();
  korv::ThreadNumber older = 0, newer = 0;
  StartShown(kExtToolbarUnderTest, &older);
  StartShown(kExtToolbarUnderTest, &newer);  // as the frame does on EVT_RESTART_EXT_TOOLBAR
  ASSERT_EQ(GV::THREAD_TOOLBAR2.load(), newer);

  korv::Post(EVT_CLOSE_EXT_TOOLBAR, older);
  ASSERT_TRUE(korv::WaitForThreadEnd(older, korv::test::kDeadline));
  EXPECT_EQ(GV::THREAD_TOOLBAR2.load(), newer);
  // Now the number belongs to the toolbar that closes, so it goes back to 0.
  korv::Post(EVT_CLOSE_EXT_TOOLBAR, newer);
  ASSERT_TRUE(korv::WaitForThreadEnd(newer, korv::test::kDeadline));
  EXPECT_EQ(GV::THREAD_TOOLBAR2.load(), 0);
}

// A fake xdg-open first on PATH that writes each argument it got on a line.
class ShellRequest : public ExtProgToolbar {
 protected:
  // The script has to be in place and first on PATH before a test presses a button.
  void SetUp() override {
    ExtProgToolbar::SetUp();
    ASSERT_TRUE(bin_.isValid());
    output_ = bin_.filePath("arguments.txt");
    QFile script(bin_.filePath("xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Writes the argument count, then each argument in brackets so that blanks at its ends show.
    // The output goes to a second file that is renamed when complete, so a test that polls for it
    // never reads half of it.
    script.write(
        QStringLiteral("#!/bin/sh\nout='%1'\n"
                       "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } "
                       "> \"$out.new\"\nmv \"$out.new\" \"$out\"\n")
            .arg(output_)
            .toUtf8());
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    savedPath_ = qgetenv("PATH");
    // The old PATH stays behind the new directory, because the script itself needs mv from there.
    qputenv("PATH", bin_.path().toLocal8Bit() + ':' + savedPath_);
  }
  void TearDown() override {
    ExtProgToolbar::TearDown();
    qputenv("PATH", savedPath_);
  }
  // Empty as long as the script has not finished, which the test uses as its sign to go on
  // waiting.
  std::string Recorded() const {
    QFile file(output_);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  }

  // Removes the directory, with the script and its output, when the fixture is destroyed.
  QTemporaryDir bin_;
  QString output_;
  QByteArray savedPath_;
};

TEST_F(ShellRequest, AButtonHandsItsProgramToTheShellWithoutTrailingBlanks) {
  ShowExtToolbar();
  SetQueue(kExtToolbarUnderTest,
           {Entry("Empty", "", ""), Entry("Site", "", "  https://example.org/my page?q=a;b&c   "),
            Entry("Other", "", "https://example.org/other")});
  korv::ThreadNumber thread = 0;
  const korv::WindowId id = StartShown(kExtToolbarUnderTest, &thread);

  // Item 1 is the panel, so the buttons count from 2: Empty is 2 and Site is 3. Other is never
  // pressed.
  Press(thread, id, 2);  // no program: nothing for the shell
  Press(thread, id, 3);
  ASSERT_TRUE(WaitUntil([&] { return !Recorded().empty(); }, std::chrono::milliseconds(10000)));
  // The leading 1 is the argument count: the blank inside "my page" has not split the text in two.
  EXPECT_EQ(Recorded(), "1\n[  https://example.org/my page?q=a;b&c]\n")
      << "one argument: leading and inner blanks kept, nothing read as shell syntax";
}

}  // namespace
}  // namespace toolbar::test
