// What the frame-as-a-person tests share: a demo installation made by
// korvadmin, the launcher's program body run in this process with the real Qt
// view (offscreen), and the hands of a person at the screen: finding the
// log-in window and the frame, typing into the log-in window, reading the
// module journal.
#pragma once

#include "app/program.h"
#include "app/services.h"
#include "modules/qddf/installation.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/view.h"
#include "platform/view/qt/qt_view.h"

#include "platform/view/view_test_support.h"
#include "support/child_process.h"
#include "support/postgres_server.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korv::test {

inline QDialog* LoginWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog && dialog->isVisible() && dialog->windowTitle() == "Korvalin Professional - Login")
      return dialog;
  }
  return nullptr;
}

inline QMainWindow* Frame() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* frame = qobject_cast<QMainWindow*>(widget);
    if (frame && frame->isVisible() && frame->windowTitle().startsWith("KORVALIN PRO - ")) return frame;
  }
  return nullptr;
}

inline QAction* MenuAction(const QWidget* container, const QString& text) {
  for (QAction* action : container->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// A menu bar or menu as a person reads it, one entry a line, each sub-menu
// marked " >" and its entries indented below it, separators as "---".
inline QString MenuTree(const QWidget& container, int depth = 0) {
  QString tree;
  for (const QAction* action : container.actions()) {
    if (!action->isVisible()) continue;
    tree += QString(depth * 2, u' ') + (action->isSeparator() ? QStringLiteral("---") : action->text());
    if (action->menu()) tree += " >";
    tree += '\n';
    if (action->menu()) tree += MenuTree(*action->menu(), depth + 1);
  }
  return tree;
}

// The tooltips of each toolbar docked in the frame, button by button from left to right.
inline QList<QStringList> ToolbarTooltips(const QMainWindow& frame) {
  QList<QStringList> toolbars;
  for (const QDockWidget* dock : frame.findChildren<QDockWidget*>()) {
    if (!dock->isVisible()) continue;
    QList<QToolButton*> buttons = dock->findChildren<QToolButton*>();
    buttons.removeIf(
        [](const QToolButton* button) { return !button->isVisible() || button->toolTip().isEmpty(); });
    std::sort(buttons.begin(), buttons.end(), [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
    QStringList tooltips;
    for (const QToolButton* button : buttons) tooltips << button->toolTip();
    toolbars << tooltips;
  }
  return toolbars;
}

inline QToolButton* ToolbarButton(const QMainWindow& frame, const QString& tooltip) {
  for (QToolButton* button : frame.findChildren<QToolButton*>()) {
    if (button->isVisible() && button->toolTip() == tooltip) return button;
  }
  return nullptr;
}

// The log-in window's entries from top to bottom, as a person finds them.
inline QList<QLineEdit*> Entries(const QDialog& login) {
  QList<QLineEdit*> entries = login.findChildren<QLineEdit*>();
  std::sort(entries.begin(), entries.end(), [](QLineEdit* a, QLineEdit* b) { return a->y() < b->y(); });
  return entries;
}

// Types into the entries from top to bottom and presses OK, as a person does.
inline void LogIn(QDialog* login, const QStringList& values) {
  ASSERT_NE(login, nullptr) << "no log-in window to type into";
  const QList<QLineEdit*> entries = Entries(*login);
  ASSERT_GE(entries.size(), values.size());
  for (int i = 0; i < values.size(); ++i) {
    entries[i]->selectAll();
    QTest::keyClicks(entries[i], values[i]);
  }
  for (QPushButton* button : login->findChildren<QPushButton*>()) {
    if (button->text() == "OK") QTest::mouseClick(button, Qt::LeftButton);
  }
}

inline void PressCancel(QDialog* login) {
  ASSERT_NE(login, nullptr) << "no log-in window to cancel";
  for (QPushButton* button : login->findChildren<QPushButton*>()) {
    if (button->text() == "Cancel") QTest::mouseClick(button, Qt::LeftButton);
  }
}

// The frame once it is on screen with its menus and its first tick has
// finished the start-up (the final caption names the company); null at the deadline.
inline QMainWindow* FrameStarted() {
  QMainWindow* frame = nullptr;
  const bool up = PumpUntil(
      [&] {
        frame = Frame();
        return frame && frame->menuBar()->actions().size() > 5 && !frame->windowTitle().contains("[Wait");
      },
      std::chrono::seconds(30));
  return up ? frame : nullptr;
}

// How the desktop shortcut of these tests starts the launcher: the first
// log-in window is offered the company DEMO01, and the frame opens function
// 21 (qdtx3 procedure 30) as soon as it is up.
inline const std::vector<std::string> kShortcutArguments{"db=DEMO01", "startup=21"};

// A demo installation of its own for each test, the launcher's settings in
// the test's folder, and the program body on a runtime thread of its own.
class DemoInstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<QTemporaryDir>();
    // Qt Gui draws a large wallpaper in slices on Qt's thread pool, and the
    // pooled threads keep Qt's own lists under a lock the thread checker
    // cannot see (Qt is not built with it). One pooled thread keeps that
    // bookkeeping on one thread; the launcher's threads are its own.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    const QString demo = home_->filePath("demo");
    std::vector<std::string> arguments = {"init", demo.toStdString(), "--demo"};
    if (server_) {
      arguments.push_back("--postgres");
      arguments.push_back(server_->ConnectionString());
    }
    const ChildRun admin =
        RunChild(KORV_BIN_DIR "/korvadmin", arguments, home_->filePath("korvadmin.log").toStdString());
    ASSERT_EQ(admin.status, 0) << admin.output;
    qddf::SetInstallationFolder(demo.toStdString());
    if (!server_) qddf::SetDatabaseFile((demo + "/korvalin.db").toStdString());
    journal_ = home_->filePath("journal.jsonl");
    setenv("KORVALIN_JOURNAL", journal_.toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", home_->filePath("config").toUtf8().constData(), 1);
    // The command line is set once per process; every test of this program
    // starts the launcher as a desktop shortcut would.
    korv::CommandLine::SetProcess(
        korv::CommandLine("korvapp", {kShortcutArguments.begin(), kShortcutArguments.end()}));
    ASSERT_EQ(korv::CommandLine::Process().Value("startup"), "21");
    korv::SetResourceFolder(KORV_SOURCE_DIR "/resources");
  }
  void TearDown() override {
    if (started_) {
      // A failed test may leave the program running: a person answers what
      // is asked, closes the frame and cancels the log-in until it has ended.
      const bool ended = PumpUntil(
          [&] {
            if (!korv::IsThreadRunning(body_)) return true;
            if (QMessageBox* box = VisibleMessageBox()) {
              box->reject();
            } else if (QMainWindow* frame = Frame()) {
              frame->close();
            } else if (QDialog* login = LoginWindow()) {
              PressCancel(login);
            }
            PumpFor(
                std::chrono::milliseconds(200));  // pacing only: the next try comes after this one's effect
            return false;
          },
          std::chrono::seconds(60));
      EXPECT_TRUE(ended) << "the program did not end";
      // In the order korvapp's main takes them down.
      view_->Shutdown();
      korv::InstallView(nullptr);
      app::ExitSteps();
    }
    unsetenv("KORVALIN_JOURNAL");
  }

  // Starts the program body as korvapp's main does, with the Qt view.
  void StartProgram() {
    view_ = std::make_shared<korv::QtView>();
    korv::InstallView(view_);
    app::StartupSteps();
    started_ = true;
    body_ = korv::StartThread([this] { status_ = app::ProgramBody(); }, 8 * 1024 * 1024);
  }

  // The journal's mark of a call made on the program body's thread, the frame's.
  QString OnTheFramesThread() const { return QString("\"thread\":%1}").arg(body_); }

  // Cancel at the log-in window ends the program; its status.
  int CancelAndEnd() {
    EXPECT_TRUE(
        PumpUntil([] { return Frame() == nullptr && LoginWindow() != nullptr; }, std::chrono::seconds(30)))
        << "no log-in window to cancel";
    PressCancel(LoginWindow());
    EXPECT_TRUE(PumpUntil([&] { return !korv::IsThreadRunning(body_); }, std::chrono::seconds(30)))
        << "the program did not end";
    return status_.load();
  }

  QStringList Journal() const {
    QFile file(journal_);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  // The journal lines that call `module`'s procedure.
  QStringList Calls(const QString& module, int procedure) const {
    return Journal().filter(QString("\"module\":\"%1\",\"procedure\":%2,").arg(module).arg(procedure));
  }
  bool Called(const QString& module, int procedure) const { return !Calls(module, procedure).isEmpty(); }

  std::unique_ptr<QTemporaryDir> home_;
  QString journal_;
  // Set by a fixture whose demo keeps its tables on the PostgreSQL test server.
  std::optional<korv::test::ScratchDatabase> server_;
  std::shared_ptr<korv::QtView> view_;
  korv::ThreadNumber body_ = 0;
  std::atomic<int> status_{-1};
  bool started_ = false;
};

}  // namespace korv::test
