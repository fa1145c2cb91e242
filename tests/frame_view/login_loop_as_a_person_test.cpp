// The log-in loop as a person goes round it with the real Qt view (offscreen),
// started as the tests' desktop shortcut does (db=DEMO01 startup=21): two
// users one after the other, each with the toolbar that is theirs, and the
// start-up function opening as soon as each frame is up.
#include "frame_view_support.h"

#include <gmock/gmock.h>

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

using namespace korv::test;

using LoginLoopAsAPerson = DemoInstallationTest;

QStringList Tooltips(std::initializer_list<const char*> texts) {
  QStringList list;
  for (const char* text : texts) list << QString::fromUtf8(text);
  return list;
}

// Each toolbar's tooltips on a line of their own.
std::string Describe(const QList<QStringList>& toolbars) {
  QStringList lines;
  for (const QStringList& toolbar : toolbars) lines << toolbar.join(" | ");
  return lines.join('\n').toStdString();
}

// Waits until the frame shows a toolbar with these buttons; each toolbar
// comes up on a thread of its own after the frame's first tick.
::testing::AssertionResult ShowsToolbar(const QMainWindow& frame, const QStringList& tooltips) {
  if (PumpUntil([&] { return ToolbarTooltips(frame).contains(tooltips); }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no toolbar " << tooltips.join(" | ").toStdString() << " among\n"
                                       << Describe(ToolbarTooltips(frame));
}

TEST_F(LoginLoopAsAPerson, TwoUsersOneAfterTheOtherThenCancelEnds) {
  StartProgram();

  // First round: the company of the command line is already in the log-in window.
  ASSERT_TRUE(PumpUntil([] { return LoginWindow() != nullptr; })) << "the log-in window never came";
  ASSERT_EQ(Entries(*LoginWindow()).size(), 3);
  EXPECT_EQ(Entries(*LoginWindow())[2]->text().toStdString(), "DEMO01");
  LogIn(LoginWindow(), {"DEMO", "demo"});
  QMainWindow* frame = FrameStarted();
  ASSERT_NE(frame, nullptr) << "DEMO's frame never came";
  EXPECT_EQ(frame->windowTitle().toStdString(), "KORVALIN PRO - Demo Trading Company Ltd");
  // DEMO's own toolbar: slot 4 is empty and slot 7 names a function that is not on the toolbar list.
  const QStringList demoToolbar = Tooltips({"New Customer...", "Contacts...", "Quotations...",
                                            "Sales Orders...", "Sales by Customer", "Calculator"});
  EXPECT_TRUE(ShowsToolbar(*frame, demoToolbar));
  EXPECT_TRUE(
      ShowsToolbar(*frame, Tooltips({"Company web site", "Welcome letter", "Write to sales", "Terminal"})));
  frame->close();

  // Second round: the log-in window is back, no longer offered the company.
  ASSERT_TRUE(PumpUntil([] { return Frame() == nullptr && LoginWindow() != nullptr; }))
      << "the log-in window did not come back";
  EXPECT_EQ(Entries(*LoginWindow())[2]->text().toStdString(), "");
  LogIn(LoginWindow(), {"ADMIN", "admin", "NORD02"});
  frame = FrameStarted();
  ASSERT_NE(frame, nullptr) << "ADMIN's frame never came";
  EXPECT_EQ(frame->windowTitle().toStdString(), "KORVALIN PRO - Nordhafen Vertrieb GmbH");
  // ADMIN has no toolbar of its own: the default toolbar, its functions in the
  // order of the toolbar list (by menu text).
  const QStringList defaultToolbar = Tooltips({"Customers...", "Invoices...", "New Customer...",
                                               "Purchase Orders...", "Quotations...", "Sales Orders..."});
  ASSERT_TRUE(ShowsToolbar(*frame, defaultToolbar));
  EXPECT_TRUE(ShowsToolbar(*frame, Tooltips({"Installation folder", "Settings file"})));
  EXPECT_FALSE(ToolbarTooltips(*frame).contains(demoToolbar)) << "DEMO's toolbar went with DEMO's frame";
  // A default button works like any other: Customers... is qdtx 201, run on the toolbar's own thread.
  QToolButton* customers = ToolbarButton(*frame, "Customers...");
  ASSERT_NE(customers, nullptr);
  QTest::mouseClick(customers, Qt::LeftButton);
  ASSERT_TRUE(PumpUntil([&] { return Called("QDTX", 201); })) << Journal().join('\n').toStdString();
  EXPECT_FALSE(Calls("QDTX", 201).constFirst().contains(OnTheFramesThread())) << "not on the frame's thread";
  frame->close();

  EXPECT_EQ(CancelAndEnd(), 0);
  const QStringList journal = Journal();
  EXPECT_EQ(journal.filter("\"service\":\"LOGIN\"").size(), 3) << "two log-ins and the cancelled one";
  EXPECT_EQ(journal.filter("\"service\":\"CLOSEALLFILES\"").size(), 2) << "files closed after each frame";
  EXPECT_EQ(journal.filter("\"service\":\"SF_SYSTEMSHUTDOWN\"").size(), 1);
  EXPECT_EQ(journal.filter("\"module\":\"QDMAIL\",\"procedure\":9,").size(), 1)
      << "the mail end once, at the end";
}

// The same demo with its tables on a PostgreSQL server, as an office's
// desktops share it: each user gets their own toolbars, and a menu
// definition an administrator changes meanwhile shows at the next log-in.
class LoginLoopOnPostgreSQL : public DemoInstallationTest {
 protected:
  void SetUp() override {
    if (PostgresConnection() == nullptr) GTEST_SKIP() << SkipWithoutPostgres();
    server_.emplace();
    ASSERT_TRUE(server_->ok()) << server_->error();
    DemoInstallationTest::SetUp();
  }
};

TEST_F(LoginLoopOnPostgreSQL, EachUserHasTheirOwnToolbarsAndAChangedMenuShowsAtTheNextLogIn) {
  StartProgram();
  ASSERT_TRUE(PumpUntil([] { return LoginWindow() != nullptr; })) << "the log-in window never came";
  LogIn(LoginWindow(), {"DEMO", "demo"});
  QMainWindow* frame = FrameStarted();
  ASSERT_NE(frame, nullptr) << "DEMO's frame never came";
  const QStringList demoToolbar = Tooltips({"New Customer...", "Contacts...", "Quotations...",
                                            "Sales Orders...", "Sales by Customer", "Calculator"});
  EXPECT_TRUE(ShowsToolbar(*frame, demoToolbar));
  EXPECT_TRUE(
      ShowsToolbar(*frame, Tooltips({"Company web site", "Welcome letter", "Write to sales", "Terminal"})));
  EXPECT_TRUE(PumpUntil([&] { return MenuAction(frame->menuBar(), "&Inquiry") != nullptr; }))
      << MenuTree(*frame->menuBar()).toStdString();

  // The administrator renames a menu while DEMO works.
  ASSERT_TRUE(
      server_->Administer("UPDATE sysconf SET name = '&Enquiries' WHERE type = 'SM1' AND progid = '002500'",
                          /*inDatabase=*/true))
      << server_->error();
  frame->close();

  ASSERT_TRUE(PumpUntil([] { return Frame() == nullptr && LoginWindow() != nullptr; }))
      << "the log-in window did not come back";
  LogIn(LoginWindow(), {"ADMIN", "admin", "NORD02"});
  frame = FrameStarted();
  ASSERT_NE(frame, nullptr) << "ADMIN's frame never came";
  EXPECT_TRUE(PumpUntil([&] { return MenuAction(frame->menuBar(), "&Enquiries") != nullptr; }))
      << MenuTree(*frame->menuBar()).toStdString();
  EXPECT_EQ(MenuAction(frame->menuBar(), "&Inquiry"), nullptr);
  const QStringList defaultToolbar = Tooltips({"Customers...", "Invoices...", "New Customer...",
                                               "Purchase Orders...", "Quotations...", "Sales Orders..."});
  EXPECT_TRUE(ShowsToolbar(*frame, defaultToolbar));
  EXPECT_TRUE(ShowsToolbar(*frame, Tooltips({"Installation folder", "Settings file"})));
  EXPECT_FALSE(ToolbarTooltips(*frame).contains(demoToolbar)) << "DEMO's toolbar went with DEMO's frame";
  frame->close();
  EXPECT_EQ(CancelAndEnd(), 0);
}

TEST_F(LoginLoopAsAPerson, StartupOpensItsFunctionAsSoonAsTheFrameIsUp) {
  StartProgram();
  ASSERT_TRUE(PumpUntil([] { return LoginWindow() != nullptr; })) << "the log-in window never came";
  EXPECT_FALSE(Called("QDTX3", 30)) << "nothing opens before the log-in";
  LogIn(LoginWindow(), {"DEMO", "demo"});  // the company is offered
  QMainWindow* frame = FrameStarted();
  ASSERT_NE(frame, nullptr);

  // startup=21 is qdtx3 procedure 30, run by the frame on its own thread; its window opens in the frame.
  ASSERT_TRUE(PumpUntil([&] { return Called("QDTX3", 30); })) << Journal().join('\n').toStdString();
  EXPECT_THAT(Calls("QDTX3", 30).constFirst().toStdString(),
              ::testing::HasSubstr(OnTheFramesThread().toStdString()));
  auto* area = frame->findChild<QMdiArea*>("clientArea");
  ASSERT_NE(area, nullptr);
  auto shown = [&] {
    for (const QMdiSubWindow* window : area->subWindowList()) {
      if (window->isVisible() && window->windowTitle() == "QDTX3 procedure 30") return true;
    }
    return false;
  };
  EXPECT_TRUE(PumpUntil(shown)) << "the function's window did not open in the frame";

  // Once for each frame: not again while it runs, and again for the next log-in's frame.
  frame->close();
  ASSERT_TRUE(PumpUntil([] { return Frame() == nullptr && LoginWindow() != nullptr; }));
  LogIn(LoginWindow(), {"ADMIN", "admin", "NORD02"});
  ASSERT_NE(FrameStarted(), nullptr);
  PumpUntil([&] { return Calls("QDTX3", 30).size() > 1; }, std::chrono::seconds(3));
  EXPECT_EQ(Calls("QDTX3", 30).size(), 2) << "each frame opens the start-up function once";
  Frame()->close();
  EXPECT_EQ(CancelAndEnd(), 0);
}

}  // namespace
