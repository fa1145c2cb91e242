// The runtime example as a user meets it: the frame's menu, the tool window's
// buttons answering from their own thread, and the end when the frame closes.
#include "example/example_windows.h"
#include "view_test_support.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <algorithm>

namespace korv::test {
namespace {

using RuntimeExampleTest = QtViewTest;

// Returns null while no visible main window bears the example's caption, so it serves both to wait
// for the frame and to see that it has gone.
QMainWindow* FindFrame() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* frame = qobject_cast<QMainWindow*>(widget);
    if (frame && frame->isVisible() && frame->windowTitle() == QString::fromUtf8(example::kFrameCaption))
      return frame;
  }
  return nullptr;
}

// Answers the message box on screen with OK and returns its text.
QString AnswerMessageBox() {
  // Without a box the result is an empty text, which makes the caller's comparison fail.
  QMessageBox* box = WaitForMessageBox();
  if (!box) return {};
  const QString text = box->text();
  if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
  // Waits until the box has gone, or the next call could pick up the same one again.
  PumpUntil([] { return VisibleMessageBox() == nullptr; });
  return text;
}

TEST_F(RuntimeExampleTest, ToolButtonsAnswerFromTheirOwnThreadAndClosingTheFrameEndsTheProgram) {
  // Starts at -1 so that a 0 proves RunExample returned. It is shared because the thread may still
  // run when a failed assertion leaves the test early.
  auto result = std::make_shared<std::atomic<int>>(-1);
  const ThreadNumber body = StartThread([result] { result->store(example::RunExample()); }, 1024 * 1024);
  QMainWindow* frame = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (frame = FindFrame()) != nullptr; }));
  EXPECT_TRUE(AnswerMessageBox().contains(QStringLiteral("runtime thread %1").arg(body)));

  const QList<QAction*> menus = frame->menuBar()->actions();
  ASSERT_EQ(menus.size(), 2);
  ASSERT_TRUE(menus[0]->menu() && menus[1]->menu());
  EXPECT_EQ(MenuEntries(*menus[0]->menu()), QStringList({"Say &hello\u2026", "---", "E&xit"}));
  EXPECT_EQ(MenuEntries(*menus[1]->menu()), QStringList({"&Tile", "&Cascade", "&Arrange icons"}));
  ASSERT_FALSE(menus[0]->menu()->actions().isEmpty());
  menus[0]->menu()->actions()[0]->trigger();
  EXPECT_EQ(AnswerMessageBox(), QStringLiteral("Hello from the runtime example."));

  QDockWidget* tools = frame->findChild<QDockWidget*>();
  ASSERT_NE(tools, nullptr);
  EXPECT_EQ(frame->dockWidgetArea(tools), Qt::TopDockWidgetArea);
  const std::vector<ThreadNumber> running = RunningThreads();
  // Takes the first running thread numbered above the body's as the tool window's, which relies on
  // threads started later having higher numbers.
  const auto toolThread =
      std::find_if(running.begin(), running.end(), [&](ThreadNumber n) { return n > body; });
  ASSERT_NE(toolThread, running.end());
  auto* calendar =
      tools->findChild<QToolButton*>(QStringLiteral("control%1").arg(example::kFirstToolButton + 1));
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->toolTip(), QStringLiteral("Calendar"));
  calendar->click();
  // The expected text is built with the tool window's thread number, so an answer from the body's
  // thread would not match.
  EXPECT_EQ(AnswerMessageBox().toStdString(),
            example::ToolButtonMessage(example::kFirstToolButton + 1, *toolThread));

  frame->close();
  // Closing merely starts the end. The result is read after both threads have stopped, since
  // storing it is the last thing the body's thread does.
  EXPECT_TRUE(PumpUntil([&] { return !IsThreadRunning(body) && !IsThreadRunning(*toolThread); }))
      << "the frame's close ends the tool window's thread and the program";
  EXPECT_EQ(result->load(), 0);
  EXPECT_TRUE(PumpUntil([] { return FindFrame() == nullptr; }));
}

}  // namespace
}  // namespace korv::test
