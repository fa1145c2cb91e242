// The launcher as a person meets it, with the real Qt view (offscreen): log in
// to the demo installation, choose one menu item with the mouse and another
// through its accelerator keys, close the frame and meet the log-in window again.
#include "app/program.h"
#include "app/services.h"
#include "modules/qddf/installation.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/thread.h"
#include "platform/view/qt/qt_view.h"
#include "platform/view/view.h"

#include "platform/view/view_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace {

using korv::test::PumpUntil;

QDialog* LoginWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog && dialog->isVisible() && dialog->windowTitle() == "Korvalin Professional - Login") return dialog;
  }
  return nullptr;
}

QMainWindow* Frame() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* frame = qobject_cast<QMainWindow*>(widget);
    if (frame && frame->isVisible() && frame->windowTitle().startsWith("KORVALIN PRO - ")) return frame;
  }
  return nullptr;
}

QAction* MenuAction(QMenuBar* bar, const QString& text) {
  for (QAction* action : bar->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// Types into the entries from top to bottom and presses OK, as a person does.
void LogIn(QDialog* login, const QStringList& values) {
  QList<QLineEdit*> entries = login->findChildren<QLineEdit*>();
  std::sort(entries.begin(), entries.end(), [](QLineEdit* a, QLineEdit* b) { return a->y() < b->y(); });
  ASSERT_GE(entries.size(), values.size());
  for (int i = 0; i < values.size(); ++i) {
    entries[i]->selectAll();
    QTest::keyClicks(entries[i], values[i]);
  }
  for (QPushButton* button : login->findChildren<QPushButton*>()) {
    if (button->text() == "OK") QTest::mouseClick(button, Qt::LeftButton);
  }
}

class FrameAsAPerson : public ::testing::Test {
protected:
  void SetUp() override {
    home_ = std::make_unique<QTemporaryDir>();
    const QString demo = home_->filePath("demo");
    QProcess admin;
    admin.start(KORV_BIN_DIR "/korvadmin", {"init", demo, "--demo"});
    ASSERT_TRUE(admin.waitForFinished(60000));
    ASSERT_EQ(admin.exitCode(), 0) << admin.readAllStandardError().toStdString();
    qddf::SetInstallationFolder(demo.toStdString());
    qddf::SetDatabaseFile((demo + "/korvalin.db").toStdString());
    journal_ = home_->filePath("journal.jsonl");
    setenv("KORVALIN_JOURNAL", journal_.toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", home_->filePath("config").toUtf8().constData(), 1);
    korv::CommandLine::SetProcess(korv::CommandLine("korvapp", {}));
    korv::SetResourceFolder(KORV_SOURCE_DIR "/resources");
  }
  void TearDown() override { unsetenv("KORVALIN_JOURNAL"); }

  QStringList Journal() const {
    QFile file(journal_);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  bool Called(const QString& module, int procedure) const {
    return !Journal().filter(QString("\"module\":\"%1\",\"procedure\":%2,").arg(module).arg(procedure)).isEmpty();
  }

  std::unique_ptr<QTemporaryDir> home_;
  QString journal_;
};

TEST_F(FrameAsAPerson, MenusByMouseAndKeyboardThenBackToTheLogIn) {
  auto view = std::make_shared<korv::QtView>();
  korv::InstallView(view);
  app::StartupSteps();
  std::atomic<int> status{-1};
  const korv::ThreadNumber body = korv::StartThread([&] { status = app::ProgramBody(); }, 8 * 1024 * 1024);

  ASSERT_TRUE(PumpUntil([] { return LoginWindow() != nullptr; })) << "the log-in window never came";
  LogIn(LoginWindow(), {"DEMO", "demo", "DEMO01"});

  QMainWindow* frame = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (frame = Frame()) != nullptr && frame->menuBar()->actions().size() > 5; }))
      << "the frame with its menus never came";
  // The first tick finishes the start-up: the final caption names the company.
  ASSERT_TRUE(PumpUntil([&] { return !frame->windowTitle().contains("[Wait"); }));
  EXPECT_EQ(frame->windowTitle().toStdString().rfind("KORVALIN PRO - ", 0), 0u);

  // With the mouse: File, then "Open Customer..." (qdtx 102).
  QMenuBar* bar = frame->menuBar();
  QAction* file = MenuAction(bar, "&File");
  ASSERT_NE(file, nullptr);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
  QMenu* fileMenu = file->menu();
  ASSERT_TRUE(PumpUntil([&] { return fileMenu->isVisible(); }));
  QAction* open = nullptr;
  for (QAction* action : fileMenu->actions()) {
    if (action->text() == "&Open Customer...") open = action;
  }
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
  for (QPushButton* button : LoginWindow()->findChildren<QPushButton*>()) {
    if (button->text() == "Cancel") QTest::mouseClick(button, Qt::LeftButton);
  }
  EXPECT_TRUE(PumpUntil([&] { return !korv::IsThreadRunning(body); })) << "the program did not end";
  EXPECT_EQ(status.load(), 0);
  app::ExitSteps();
  korv::InstallView(nullptr);
}

}  // namespace
