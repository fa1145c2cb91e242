// The launcher as a person meets it, with the real Qt view (offscreen): log in
// to the demo installation, choose one menu item with the mouse and another
// through its accelerator keys, close the frame and meet the log-in window again.
#include "frame_view_support.h"

namespace {

using namespace korv::test;

using FrameAsAPerson = DemoInstallationTest;

TEST_F(FrameAsAPerson, MenusByMouseAndKeyboardThenBackToTheLogIn) {
  StartProgram();
  ASSERT_TRUE(PumpUntil([] { return LoginWindow() != nullptr; })) << "the log-in window never came";
  LogIn(LoginWindow(), {"DEMO", "demo", "DEMO01"});

  QMainWindow* frame = FrameStarted();
  ASSERT_NE(frame, nullptr) << "the frame with its menus never came";
  EXPECT_EQ(frame->windowTitle().toStdString().rfind("KORVALIN PRO - ", 0), 0u);

  // With the mouse: File, then "Open Customer..." (qdtx 102).
  QMenuBar* bar = frame->menuBar();
  QAction* file = MenuAction(bar, "&File");
  ASSERT_NE(file, nullptr);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
  QMenu* fileMenu = file->menu();
  ASSERT_TRUE(PumpUntil([&] { return fileMenu->isVisible(); }));
  QAction* open = MenuAction(fileMenu, "&Open Customer...");
  ASSERT_NE(open, nullptr);
  QTest::mouseClick(fileMenu, Qt::LeftButton, {}, fileMenu->actionGeometry(open).center());
  EXPECT_TRUE(PumpUntil([&] { return Called("QDTX", 102); })) << Journal().join('\n').toStdString();

  // With the keyboard: Alt+F opens File, N chooses "&New Customer..." (qdtx 101).
  frame->activateWindow();
  QApplication::setActiveWindow(frame);
  ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == frame && !fileMenu->isVisible(); }));
  QTest::keyClick(frame, Qt::Key_F, Qt::AltModifier);
  ASSERT_TRUE(PumpUntil([&] { return fileMenu->isVisible(); })) << "Alt+F opened no menu";
  QTest::keyClick(fileMenu, Qt::Key_N);
  EXPECT_TRUE(PumpUntil([&] { return Called("QDTX", 101); })) << Journal().join('\n').toStdString();

  // Closing the frame brings the log-in window back; Cancel there ends the program.
  frame->close();
  ASSERT_TRUE(PumpUntil([] { return Frame() == nullptr && LoginWindow() != nullptr; }))
      << "the log-in window did not come back";
  EXPECT_EQ(CancelAndEnd(), 0);
}

}  // namespace
