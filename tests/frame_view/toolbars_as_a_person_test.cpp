// The two toolbars as a person arranges them with the real Qt view
// (offscreen): a left/right arrangement on the top edge comes back at the
// next log-in, and View > Refresh Toolbars rebuilds both and brings back the
// external-program toolbar a module had closed, where it stood.
#include "frame_view_support.h"

#include "modules/qddf/gv.h"
#include "platform/runtime/window.h"
#include "support/installation.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

using namespace korv::test;

using ToolbarsAsAPerson = DemoInstallationTest;

const QString kUserToolbarButton = "New Customer...";  // DEMO's user toolbar
const QString kProgramButton = "Company web site";     // DEMO's external-program toolbar

// Finds the dock by climbing from the button with this tooltip through its parents. The result is
// null when no such button exists or when it sits in no dock, so callers can poll with it while
// toolbars are still being made.
QDockWidget* ToolbarWith(const QMainWindow& frame, const QString& tooltip) {
  QToolButton* button = ToolbarButton(frame, tooltip);
  if (!button) return nullptr;
  for (QWidget* up = button->parentWidget(); up; up = up->parentWidget()) {
    if (auto* dock = qobject_cast<QDockWidget*>(up)) return dock;
  }
  return nullptr;
}

// The x its toolbar's own model holds, which is what is saved when it closes.
std::int32_t ModelX(const QDockWidget& dock) {
  // The dock's object name is "tool" followed by the window number, so "tool12" gives window 12.
  const korv::WindowId id = dock.objectName().mid(QStringLiteral("tool").size()).toUInt();
  // Stays -1 unless the callback runs, and so cannot equal the zero or positive places the tests
  // wait for.
  std::int32_t x = -1;
  korv::Window::WithWindow(id, [&](korv::Window& window) { x = window.X(); });
  return x;
}

// Both pointers are looked up again on every poll, so they are only to be used when the result is
// not null; after a timeout either may be null.
QMainWindow* BothToolbarsUp(QDockWidget*& user, QDockWidget*& programs) {
  QMainWindow* frame = FrameStarted();
  if (!frame) return nullptr;
  const bool up = PumpUntil([&] {
    user = ToolbarWith(*frame, kUserToolbarButton);
    programs = ToolbarWith(*frame, kProgramButton);
    // Visible docks are not enough: the differing x also rules out two docks that share one left
    // edge, where no left-to-right order could be read.
    return user && programs && user->isVisible() && programs->isVisible() &&
           frame->dockWidgetArea(user) == Qt::TopDockWidgetArea &&
           frame->dockWidgetArea(programs) == Qt::TopDockWidgetArea && user->x() != programs->x();
  });
  return up ? frame : nullptr;
}

TEST_F(ToolbarsAsAPerson, TheirLeftToRightOrderComesBackAtTheNextLogIn) {
  StartProgram();
  ASSERT_TRUE(PumpUntil([] { return LoginWindow() != nullptr; })) << "the log-in window never came";
  LogIn(LoginWindow(), {"DEMO", "demo"});
  QDockWidget* user = nullptr;
  QDockWidget* programs = nullptr;
  QMainWindow* frame = BothToolbarsUp(user, programs);
  ASSERT_NE(frame, nullptr) << "the frame with both toolbars docked at the top never came";
  // The person drags the user toolbar to the right of the other one.
  frame->addDockWidget(Qt::TopDockWidgetArea, user, Qt::Horizontal);
  // The new order shows in x only once the layout has run, which the polling gives it time to do.
  ASSERT_TRUE(PumpUntil([&] { return user->x() > programs->x(); }));
  // The model counts one unit for two pixels: a dock at x 301 is held as 151. The other toolbar is
  // now leftmost and so at 0. Closing the frame before both models have caught up would save the
  // old places.
  ASSERT_TRUE(PumpUntil([&] { return ModelX(*user) == qRound(user->x() / 2.0) && ModelX(*programs) == 0; }))
      << "the toolbars' models hold where they stand: " << ModelX(*user) << " " << ModelX(*programs);
  frame->close();

  // The first frame must be gone before logging in again, or the next search could find its
  // toolbars. Both dock pointers belong to that frame and are set anew below.
  ASSERT_TRUE(PumpUntil([] { return Frame() == nullptr && LoginWindow() != nullptr; }));
  LogIn(LoginWindow(), {"DEMO", "demo", "DEMO01"});
  frame = BothToolbarsUp(user, programs);
  ASSERT_NE(frame, nullptr) << "the second frame with both toolbars never came";
  // The equal y matters as much as the order: toolbars in two rows would not be the arrangement
  // the person left.
  EXPECT_TRUE(PumpUntil([&] { return user->x() > programs->x() && user->y() == programs->y(); },
                        std::chrono::seconds(5)))
      << "where the person left them: user toolbar at " << user->x() << ", the other at " << programs->x();
  frame->close();
  EXPECT_EQ(CancelAndEnd(), 0);
}

TEST_F(ToolbarsAsAPerson, RefreshToolbarsRebuildsBothAndStartsAClosedOneAgainWhereItStood) {
  StartProgram();
  ASSERT_TRUE(PumpUntil([] { return LoginWindow() != nullptr; })) << "the log-in window never came";
  LogIn(LoginWindow(), {"DEMO", "demo"});
  QDockWidget* user = nullptr;
  QDockWidget* programs = nullptr;
  QMainWindow* frame = BothToolbarsUp(user, programs);
  ASSERT_NE(frame, nullptr) << "the frame with both toolbars docked at the top never came";
  // The person puts the external-program toolbar first, then a module closes it.
  frame->addDockWidget(Qt::TopDockWidgetArea, user, Qt::Horizontal);
  ASSERT_TRUE(
      PumpUntil([&] { return user->x() > programs->x() && ModelX(*user) == qRound(user->x() / 2.0); }));
  // Meanwhile the user's toolbar list loses its first function.
  ASSERT_NO_FATAL_FAILURE(korv::test::ExecuteSql(
      (home_->filePath("demo") + "/korvalin.db").toStdString(),
      "UPDATE sysdef SET text = replace(text, '001010', '      ') WHERE type = 'KV2' AND code = 'DEMO'"));
  // Read before the close is posted, because closing sets the global back to 0 and the event needs
  // the thread's number as its target.
  const korv::ThreadNumber closed = GV::THREAD_TOOLBAR2.load();
  ASSERT_NE(closed, 0);
  korv::Post(1193, closed);  // EVT_CLOSE_EXT_TOOLBAR
  // Waits for both signs of the close, the cleared thread number and the vanished button, so that
  // a toolbar found later must be a new one.
  ASSERT_TRUE(PumpUntil([&] {
    return GV::THREAD_TOOLBAR2.load() == 0 && !ToolbarButton(*frame, kProgramButton);
  })) << "the external-program toolbar did not close";

  QAction* view = MenuAction(frame->menuBar(), "&View");
  ASSERT_TRUE(view && view->menu());
  QAction* refresh = MenuAction(view->menu(), "&Refresh Toolbars");
  ASSERT_NE(refresh, nullptr);
  refresh->trigger();
  ASSERT_TRUE(PumpUntil([&] { return Called("QDTX", 430); })) << Journal().join('\n').toStdString();
  // The missing first button alone could mean that the toolbar is simply gone. Together with
  // "Contacts..." still being there it shows a toolbar built from the changed list.
  EXPECT_TRUE(PumpUntil([&] {
    return !ToolbarButton(*frame, kUserToolbarButton) && ToolbarButton(*frame, "Contacts...");
  })) << "the user toolbar was not made again from the user's list";
  // The docks are looked up again because the refresh replaces them, and the user toolbar now has
  // to be found by "Contacts...", its former first button being gone.
  EXPECT_TRUE(PumpUntil([&] {
    user = ToolbarWith(*frame, "Contacts...");
    programs = ToolbarWith(*frame, kProgramButton);
    return user && programs && programs->isVisible() &&
           frame->dockWidgetArea(programs) == Qt::TopDockWidgetArea && programs->x() < user->x() &&
           programs->y() == user->y();
  })) << "the external-program toolbar did not come back where it stood";
  EXPECT_NE(GV::THREAD_TOOLBAR2.load(), 0);
  // One trigger of the menu item must leave exactly one call in the journal.
  EXPECT_EQ(Calls("QDTX", 430).size(), 1);
  for (const QMdiSubWindow* window : frame->findChild<QMdiArea*>("clientArea")->subWindowList()) {
    EXPECT_NE(window->windowTitle().toStdString(), "QDTX procedure 430") << "no stand-in window";
  }
  frame->close();
  EXPECT_EQ(CancelAndEnd(), 0);
}

}  // namespace
