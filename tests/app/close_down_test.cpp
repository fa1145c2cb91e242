// Asked to end from outside: SIGTERM closes the launcher the normal way and
// it ends with status 0, as the desktop session ending does.
#include "app_test_support.h"

#include "app/program.h"
#include "modules/qddf/gv.h"
#include "platform/classes/window_manager.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/window.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(CloseDown, TerminateAtTheLogInWindowClosesDownTheNormalWay) {
  QTemporaryDir home;
  app::test::MakeInstallation(home.path(), {{"K1", "Korvalin Demo GmbH"}});
  QTemporaryDir scratch;
  const QString journal = scratch.filePath("journal.jsonl");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("DISPLAY");
  environment.remove("WAYLAND_DISPLAY");
  environment.insert("QT_QPA_PLATFORM", "offscreen");  // a display, so the log-in window waits for a person
  environment.insert("KORVALIN_JOURNAL", journal);
  environment.insert("XDG_CONFIG_HOME", scratch.filePath("config"));
  environment.insert("QT_PLUGIN_PATH", KORV_DESK_PLUGINS);
  environment.insert("QT_QPA_GENERIC_PLUGINS", "korvalindesk");
  environment.insert("KORVALIN_PERSON_REPORT", scratch.filePath("person.txt"));
  QProcess launcher;
  launcher.setProcessEnvironment(environment);
  launcher.start(KORV_BIN_DIR "/korvapp", {"home=" + home.path()});
  ASSERT_TRUE(launcher.waitForStarted());

  auto lines = [&] {
    QFile file(journal);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                          : QStringList{};
  };
  // The person at the screen says when the log-in window shows: drawn by the
  // view once its open step has run, so its thread waits for the person.
  const QString report = scratch.filePath("person.txt");
  ASSERT_TRUE(korv::test::WaitUntil([&] {
    QFile file(report);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("log-in window up");
  })) << "the log-in window never showed";

  launcher.terminate();  // SIGTERM
  ASSERT_TRUE(launcher.waitForFinished(20000)) << "the launcher did not end";
  EXPECT_EQ(launcher.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();

  const QStringList journalLines = lines();
  EXPECT_EQ(journalLines.filter("\"service\":\"LOGIN\"").size(), 1) << "no second log-in window";
  for (const char* step : {"\"module\":\"QDMAIL\",\"procedure\":9", "\"service\":\"SF_CLEARTEMPFILE\"",
                           "\"service\":\"SF_SYSTEMSHUTDOWN\"", "\"module\":\"QDDF\",\"step\":\"KILL\"",
                           "\"module\":\"QDTX5\",\"step\":\"KILL\""}) {
    EXPECT_FALSE(journalLines.filter(step).isEmpty()) << step << "\n"
                                                      << journalLines.join('\n').toStdString();
  }
}

}  // namespace

namespace {

// A window whose open step runs another window on the same thread, as a
// module's window over the frame does: the inner accept loop is nested in
// the outer one.
class NestingWindow final : public korv::WindowManager {
 public:
  NestingWindow(korv::Window& window, korv::WindowManager* inner, std::atomic<bool>& innerOpen)
      : window_(window), inner_(inner), innerOpen_(innerOpen) {}
  std::int32_t Init() override {
    if (const std::int32_t level = WindowManager::Init(); level != korv::LEVEL_BENIGN) return level;
    WindowManager::Open(window_, nullptr);
    return korv::LEVEL_BENIGN;
  }
  void Open() override {
    WindowManager::Open();
    if (inner_) {
      inner_->Run();
    } else {
      innerOpen_ = true;
    }
  }

 private:
  korv::Window& window_;
  korv::WindowManager* inner_;
  std::atomic<bool>& innerOpen_;
};

TEST(CloseDown, EveryWindowOfTheFramesThreadClosesNotOnlyTheInnermost) {
  std::atomic<bool> innerOpen{false};
  std::atomic<std::int32_t> outerResponse{0};
  std::atomic<std::int32_t> innerResponse{0};
  const korv::ThreadNumber thread = korv::StartThread(
      [&] {
        korv::Window frame(korv::WindowKind::Frame);
        korv::Window dialog(korv::WindowKind::Dialog);
        NestingWindow inner(dialog, nullptr, innerOpen);
        NestingWindow outer(frame, &inner, innerOpen);
        GV::THREAD_MAINFRAME = korv::CurrentThreadNumber();
        outerResponse = outer.Run();
        innerResponse = inner.RESPONSE;
        GV::THREAD_MAINFRAME = 0;
      },
      1024 * 1024);
  ASSERT_NE(thread, 0);
  ASSERT_TRUE(korv::test::WaitUntil([&] { return innerOpen.load(); }));

  app::CloseDown();
  EXPECT_TRUE(korv::WaitForThreadEnd(thread, korv::test::kDeadline)) << "the frame stayed open";
  EXPECT_EQ(innerResponse.load(), korv::RESPONSE_CANCELLED);
  EXPECT_EQ(outerResponse.load(), korv::RESPONSE_CANCELLED);
}

}  // namespace
