// RunApplication ends the Qt event loop once the program body has ended, every
// time: whatever windows of other runtime threads are still on screen then.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace {

TEST(Application, EndsWhenTheBodyHasEndedEvenWithAnotherThreadsWindowStillOpen) {
  QProcess probe;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  probe.setProcessEnvironment(environment);
  probe.start(KORV_BIN_DIR "/application_end_probe", {});
  ASSERT_TRUE(probe.waitForStarted());
  const bool ended = probe.waitForFinished(30000);
  if (!ended) {
    probe.kill();
    probe.waitForFinished();
  }
  EXPECT_TRUE(ended) << "the program stayed in the GUI event loop after its body had ended";
  EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toStdString(), "returned 0")
      << probe.readAllStandardError().toStdString();
}

}  // namespace
