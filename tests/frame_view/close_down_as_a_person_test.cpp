// Asked to close (a signal, the session ending) while a message box waits for
// the person: the box takes its cancel answer, the windows close the normal
// way, the modules shut down and the program ends with status 0. The request
// is made as the signal watcher makes it, through korv::RequestCloseDown.
#include "frame_view_support.h"

#include "platform/runtime/close_down.h"

namespace {

using namespace korv::test;

class CloseDownAsAPerson : public DemoInstallationTest {
 protected:
  void SetUp() override {
    DemoInstallationTest::SetUp();
    korv::SetCloseDownHandler(&app::CloseDown);
  }
  void TearDown() override {
    DemoInstallationTest::TearDown();
    korv::SetCloseDownHandler(nullptr);
    korv::ForgetCloseDownForTesting();
  }

  // Closes down while `box` is on screen and expects the normal end.
  void CloseDownOver(QMessageBox* box) {
    ASSERT_NE(box, nullptr) << "no message box came\n" << Journal().join('\n').toStdString();
    korv::RequestCloseDown();
    ASSERT_TRUE(PumpUntil([&] { return !korv::IsThreadRunning(body_); }))
        << "the program did not end\n"
        << Journal().join('\n').toStdString();
    EXPECT_EQ(status_.load(), 0);
    EXPECT_EQ(VisibleMessageBox(), nullptr) << "the box went with the program";
    const QStringList journal = Journal();
    for (const char* step : {"\"service\":\"SF_SYSTEMSHUTDOWN\"", "\"module\":\"QDDF\",\"step\":\"KILL\"",
                             "\"module\":\"QDTX5\",\"step\":\"KILL\""}) {
      EXPECT_FALSE(journal.filter(step).isEmpty()) << step << "\n" << journal.join('\n').toStdString();
    }
  }
};

TEST_F(CloseDownAsAPerson, TheLogInsRefusalBoxIsAnsweredAndTheProgramEnds) {
  StartProgram();
  ASSERT_TRUE(PumpUntil([] { return LoginWindow() != nullptr; })) << "the log-in window never came";
  LogIn(LoginWindow(), {"DEMO", "not-the-password"});
  QMessageBox* box = WaitForMessageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text().toStdString(), "The password is not correct. Please try again.");
  CloseDownOver(box);
  EXPECT_EQ(Journal().filter("\"service\":\"LOGIN\"").size(), 1) << "no further log-in window";
}

TEST_F(CloseDownAsAPerson, ABoxOverTheOpeningFrameIsAnsweredAndTheFrameClosesToo) {
  // HANS reads German menus; without the language file the frame says so
  // while it opens, on the frame's own thread.
  ASSERT_TRUE(QFile::remove(home_->filePath("demo/data/system/menu_lang_de.txt")));
  StartProgram();
  ASSERT_TRUE(PumpUntil([] { return LoginWindow() != nullptr; })) << "the log-in window never came";
  LogIn(LoginWindow(), {"HANS", "hans"});
  QMessageBox* box = WaitForMessageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->text().startsWith("Cannot find menu language file")) << box->text().toStdString();
  CloseDownOver(box);
  EXPECT_EQ(Frame(), nullptr);
  EXPECT_FALSE(Journal().filter("\"service\":\"CLOSEALLFILES\"").isEmpty())
      << "the frame closed the normal way";
}

}  // namespace
