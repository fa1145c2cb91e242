// The application-wide services of the Qt view: message boxes that a runtime
// thread waits for while the GUI thread shows them, and the busy cursor.
#include "platform/runtime/runtime.h"
#include "view_test_support.h"

#include <QCursor>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace korv::test {
namespace {

// What a runtime thread got back from a message box.
struct Answer {
  // Stays -1 until Message returns, so a failed comparison that reports -1 means no answer was
  // stored.
  std::atomic<std::int32_t> value{-1};
  std::atomic<bool> given{false};
};

// Answer is shared rather than captured by reference because a failed ASSERT leaves the test at
// once, while the asking thread may still be blocked in Message and write its result later. The
// request is copied into the lambda for the same reason.
ThreadNumber AskOnOwnThread(std::shared_ptr<Answer> answer, MessageBoxRequest request) {
  return StartThread(
      [answer, request] {
        answer->value =
            Message(request.text, request.caption, request.icon, request.buttons, request.defaultButton);
        // Set after value, so a test that has seen given as true reads the final answer and not
        // the initial one.
        answer->given = true;
      },
      0);
}

// One row of the table below. defaultButton and expected use the runtime's BUTTON_ constants,
// while defaultShown and click name buttons in Qt's terms, so each row also checks the translation
// in both directions.
struct BoxCase {
  const char* name;
  std::int32_t buttons;
  std::int32_t defaultButton;
  QMessageBox::StandardButton defaultShown;
  QMessageBox::StandardButton click;  // NoButton: Escape
  std::int32_t expected;
};

class MessageBoxTest : public QtViewTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxTest, TheAskingThreadWaitsForTheButtonChosenOnTheGuiThread) {
  const BoxCase& box = GetParam();
  auto answer = std::make_shared<Answer>();
  const ThreadNumber asker = AskOnOwnThread(answer, {"Save the changes to Miller & Sons?", "Contacts",
                                                     MessageIcon::Question, box.buttons, box.defaultButton});
  QMessageBox* shown = WaitForMessageBox();
  ASSERT_NE(shown, nullptr);
  // The request came from another thread, but Qt widgets must live on the GUI thread, so the box
  // has to belong to that one.
  EXPECT_EQ(shown->thread(), QCoreApplication::instance()->thread());
  EXPECT_EQ(shown->text(), QStringLiteral("Save the changes to Miller & Sons?"));
  EXPECT_EQ(shown->windowTitle(), QStringLiteral("Contacts"));
  EXPECT_EQ(shown->icon(), QMessageBox::Question);
  // defaultButton() returns a QPushButton and button() a QAbstractButton; the cast gives both
  // sides of the comparison the same pointer type.
  EXPECT_EQ(static_cast<QAbstractButton*>(shown->defaultButton()), shown->button(box.defaultShown));
  // Gives a Message call that wrongly returns early some time to show itself before the flag is
  // checked.
  PumpFor(std::chrono::milliseconds(30));
  EXPECT_FALSE(answer->given) << "the thread waits for the user";

  // Escape has no button to click, so the key press goes straight to the box, and Qt picks the
  // button that Escape stands for.
  if (box.click == QMessageBox::NoButton) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(shown, &escape);
  } else {
    ASSERT_NE(shown->button(box.click), nullptr);
    shown->button(box.click)->click();
  }
  ASSERT_TRUE(PumpUntil([&] { return answer->given.load(); }));
  EXPECT_EQ(answer->value, box.expected);
  EXPECT_TRUE(WaitForThreadEnd(asker, kDeadline));
  EXPECT_TRUE(PumpUntil([] { return VisibleMessageBox() == nullptr; }));
}

// The first two rows choose something other than the default, so returning the default regardless
// would fail: EscapeIsCancel has OK as its default, yet must give BUTTON_CANCEL. RetryOfThree
// clicks the default itself, among three buttons.
INSTANTIATE_TEST_SUITE_P(Buttons, MessageBoxTest,
                         ::testing::Values(BoxCase{"YesOfYesNo", BUTTON_YES | BUTTON_NO, BUTTON_NO,
                                                   QMessageBox::No, QMessageBox::Yes, BUTTON_YES},
                                           BoxCase{"EscapeIsCancel", BUTTON_OK | BUTTON_CANCEL, BUTTON_OK,
                                                   QMessageBox::Ok, QMessageBox::NoButton, BUTTON_CANCEL},
                                           BoxCase{"RetryOfThree",
                                                   BUTTON_ABORT | BUTTON_RETRY | BUTTON_IGNORE, BUTTON_RETRY,
                                                   QMessageBox::Retry, QMessageBox::Retry, BUTTON_RETRY}),
                         [](const auto& info) { return std::string(info.param.name); });

using QtViewServicesTest = QtViewTest;

// Both windows share one handler, but each runs it on its own thread. Asking first from the tool
// and then from the frame shows that the box's modality follows the thread that waits, while its
// parent is the main window both times.
TEST_F(QtViewServicesTest, ABoxBlocksOnlyTheAskingThreadsOwnWindow) {
  constexpr std::int32_t kAsk = EVENT_USER + 1;
  auto ask = [](Window&, const Event& event) {
    if (event.code == kAsk || (event.code == EVENT_ACCEPTED && event.control == 2)) Message("Done.");
  };
  ThreadWindow frame(
      WindowKind::Frame, [](Window& window) { window.SetSize(309, 191); }, ask);
  QMainWindow* main = Shown<QMainWindow>(frame);
  ASSERT_NE(main, nullptr);
  ThreadWindow tool(
      WindowKind::Tool,
      [](Window& window) {
        window.SetSize(30, 23);
        window.CreateControl(ControlType::Button, 2);
        window.SetControlRect(2, Rect{6, 0, 24, 22});
        window.ShowControl(2);
      },
      ask);
  QDockWidget* dock = Shown<QDockWidget>(tool);
  ASSERT_NE(dock, nullptr);

  // The control's number is part of its Qt object name: control 2 is found as "control2".
  auto* button = dock->findChild<QToolButton*>(QStringLiteral("control2"));
  ASSERT_NE(button, nullptr);
  // The click reaches the tool's thread as EVENT_ACCEPTED with control 2, which makes the handler
  // call Message there.
  button->click();
  QMessageBox* fromTool = WaitForMessageBox();
  ASSERT_NE(fromTool, nullptr);
  EXPECT_EQ(fromTool->parentWidget(), main);
  EXPECT_EQ(fromTool->windowModality(), Qt::NonModal)
      << "the frame's thread is free, so the frame stays usable";
  ASSERT_NE(fromTool->button(QMessageBox::Ok), nullptr);
  fromTool->button(QMessageBox::Ok)->click();
  // The first box must be gone before the second is requested, or the next WaitForMessageBox could
  // pick up the old one.
  ASSERT_TRUE(PumpUntil([] { return VisibleMessageBox() == nullptr; }));

  // Posted to the frame's thread, so that this time Message blocks the thread that owns the main
  // window.
  PostEvent(Event{kAsk, frame.Id(), 0}, frame.Thread());
  QMessageBox* fromFrame = WaitForMessageBox();
  ASSERT_NE(fromFrame, nullptr);
  EXPECT_EQ(fromFrame->parentWidget(), main);
  EXPECT_EQ(fromFrame->windowModality(), Qt::WindowModal) << "the frame's thread waits for this box";
  ASSERT_NE(fromFrame->button(QMessageBox::Ok), nullptr);
  fromFrame->button(QMessageBox::Ok)->click();
  EXPECT_TRUE(PumpUntil([] { return VisibleMessageBox() == nullptr; }));
}

TEST_F(QtViewServicesTest, ABoxAskedAsSoonAsAWindowOpensStandsOverThatWindow) {
  // Each round opens a dialog and at once asks over it; from the second round
  // on the view has just drawn the dialog closed before, so the new dialog's
  // batch comes while the GUI thread is still collecting batches.
  constexpr int kRounds = 5;
  std::atomic<WindowId> opened{0};
  std::atomic<int> answered{0};
  const ThreadNumber asker = StartThread(
      [&] {
        for (int round = 0; round < kRounds; ++round) {
          Window dialog(WindowKind::Dialog);
          dialog.SetSize(120, 60);
          dialog.Open();
          dialog.Show();
          // Stored before Message is called, so once the box is visible the test reads the id of
          // this round's dialog.
          opened = dialog.Id();
          Message("Saved.");
          ++answered;
          dialog.Close();
        }
      },
      0);
  for (int round = 0; round < kRounds; ++round) {
    QMessageBox* box = WaitForMessageBox();
    ASSERT_NE(box, nullptr) << "round " << round;
    QWidget* dialog = view_->WidgetFor(opened.load());
    ASSERT_NE(dialog, nullptr) << "round " << round;
    EXPECT_EQ(box->parentWidget(), dialog) << "round " << round;
    EXPECT_EQ(box->windowModality(), Qt::WindowModal) << "round " << round;
    ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
    box->button(QMessageBox::Ok)->click();
    // Keeps both loops in step: round 0 goes on once answered is 1, round 4 once it is 5. The
    // asker closes its dialog only after counting.
    ASSERT_TRUE(PumpUntil([&] { return answered.load() > round; }));
  }
  EXPECT_TRUE(WaitForThreadEnd(asker, kDeadline));
}

// The default is No here and Cancel in the later request, so neither a fixed answer nor the first
// button would pass. The second request arrives after Shutdown and must still return, or its
// thread would never end.
TEST_F(QtViewServicesTest, ShuttingDownAnswersTheOpenBoxesWithTheirDefaultButton) {
  auto waiting = std::make_shared<Answer>();
  const ThreadNumber asker =
      AskOnOwnThread(waiting, {"Quit?", "", MessageIcon::Warning, BUTTON_YES | BUTTON_NO, BUTTON_NO});
  ASSERT_NE(WaitForMessageBox(), nullptr);

  view_->Shutdown();
  EXPECT_TRUE(WaitUntil([&] { return waiting->given.load(); })) << "no thread waits for a box that has gone";
  EXPECT_EQ(waiting->value, BUTTON_NO);
  EXPECT_TRUE(WaitForThreadEnd(asker, kDeadline));

  auto late = std::make_shared<Answer>();
  const ThreadNumber lateAsker =
      AskOnOwnThread(late, {"Still there?", "", MessageIcon::None, BUTTON_OK | BUTTON_CANCEL, BUTTON_CANCEL});
  EXPECT_TRUE(WaitUntil([&] { return late->given.load(); }));
  EXPECT_EQ(late->value, BUTTON_CANCEL);
  EXPECT_TRUE(WaitForThreadEnd(lateAsker, kDeadline));
}

// Yes is the default in both requests, so the expected Cancel and No can't be mistaken for the
// default answer that Shutdown gives.
TEST_F(QtViewServicesTest, ClosingDownAnswersTheOpenBoxesAndEveryLaterOneWithTheirCancelAnswer) {
  auto waiting = std::make_shared<Answer>();
  const ThreadNumber asker = AskOnOwnThread(waiting, {"Save the changes?", "", MessageIcon::Question,
                                                      BUTTON_YES | BUTTON_NO | BUTTON_CANCEL, BUTTON_YES});
  ASSERT_NE(WaitForMessageBox(), nullptr);

  view_->CloseDownRequested();  // as a signal or the session ending asks
  EXPECT_TRUE(WaitUntil([&] { return waiting->given.load(); }))
      << "no thread waits for a person while closing";
  EXPECT_EQ(waiting->value, BUTTON_CANCEL);
  EXPECT_TRUE(WaitForThreadEnd(asker, kDeadline));
  EXPECT_TRUE(PumpUntil([] { return VisibleMessageBox() == nullptr; })) << "the box went from the screen";

  auto late = std::make_shared<Answer>();
  const ThreadNumber lateAsker =
      AskOnOwnThread(late, {"Delete it?", "", MessageIcon::Question, BUTTON_YES | BUTTON_NO, BUTTON_YES});
  EXPECT_TRUE(WaitUntil([&] { return late->given.load(); }));
  EXPECT_EQ(late->value, BUTTON_NO) << "No, for a box without Cancel";
  EXPECT_TRUE(WaitForThreadEnd(lateAsker, kDeadline));
  // The late request was answered without leaving a box on the screen.
  EXPECT_EQ(VisibleMessageBox(), nullptr);
}

// MessageBox is called directly on the GUI thread and blocks this test until it returns, so
// whatever ends the box has to be set up beforehand.
TEST_F(QtViewServicesTest, ClosingDownEndsABoxTheGuiThreadItselfWaitsFor) {
  // Once the box is on screen, the close-down comes (from the GUI thread's
  // own loop, which runs inside the box).
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (VisibleMessageBox() != nullptr) {
      // Stopped first, so that events run during the close-down can't fire the timer again and
      // request it twice.
      watch.stop();
      view_->CloseDownRequested();
    }
  });
  watch.start(1);
  // OK is the default, so a Cancel answer shows that the close-down ended the box.
  const std::int32_t answer =
      view_->MessageBox({"Quit?", "", MessageIcon::Question, BUTTON_OK | BUTTON_CANCEL, BUTTON_OK});
  EXPECT_EQ(answer, BUTTON_CANCEL);
}

TEST_F(QtViewServicesTest, ABoxTheGuiThreadWaitsForSurvivesItsFrameClosingUnderIt) {
  // The box stands over the frame, as its child. While it is open the frame's
  // thread closes the frame, and the drain inside the box's own loop deletes
  // the frame's widgets and the box with them.
  ThreadWindow frame(WindowKind::Frame, [](Window& window) { window.Show(); });
  ASSERT_NE(Shown<QMainWindow>(frame), nullptr);
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (VisibleMessageBox() != nullptr) {
      watch.stop();
      // Only asks the frame's own thread to close it; the widgets go later, when the GUI thread
      // handles the resulting change inside MessageBox.
      PostEvent(Event{EVENT_CLOSEWINDOW, frame.Id(), 0}, frame.Thread());
    }
  });
  watch.start(1);
  // Should the frame stay, the box is ended here rather than the test hanging.
  QTimer::singleShot(kDeadline, [] {
    if (QMessageBox* box = VisibleMessageBox()) box->reject();
  });
  // The box object is deleted while this call is still running its loop, so the answer can't be
  // read from the box afterwards.
  const std::int32_t answer =
      view_->MessageBox({"Save?", "", MessageIcon::Question, BUTTON_YES | BUTTON_NO, BUTTON_NO});
  EXPECT_EQ(answer, BUTTON_NO) << "a box that went with its window answers with its default button";
  EXPECT_EQ(view_->WidgetFor(frame.Id()), nullptr) << "the frame was closed while the box stood";
  EXPECT_TRUE(WaitForThreadEnd(frame.Thread(), kDeadline));
}

// One thread turns the cursor on and a different one turns it off, which works only if the state
// belongs to the application and not to the calling thread.
TEST_F(QtViewServicesTest, TheBusyCursorIsTheApplicationsWaitCursorWhileItIsOn) {
  const ThreadNumber on = StartThread([] { SetBusyCursor(true); }, 0);
  // overrideCursor() is null while no override is set, so it is tested before the shape is read.
  EXPECT_TRUE(PumpUntil([] {
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
  }));
  // Started only after the wait for the busy cursor; otherwise the null check below could pass
  // before the cursor was ever on.
  const ThreadNumber off = StartThread([] { SetBusyCursor(false); }, 0);
  EXPECT_TRUE(PumpUntil([] { return QApplication::overrideCursor() == nullptr; }));
  EXPECT_TRUE(WaitForThreadEnd(on, kDeadline));
  EXPECT_TRUE(WaitForThreadEnd(off, kDeadline));
}

}  // namespace
}  // namespace korv::test
