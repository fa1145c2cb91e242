// A program on korv::RunApplication whose body ends while a window of another
// runtime thread is still open and drawn, as a module's window may outlive
// its module's shut-down by a moment. It prints "returned <status>" once
// RunApplication has returned; a program stuck in the GUI loop prints nothing.
#include "platform/classes/window_manager.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/window.h"
#include "platform/view/qt/application.h"
#include "support/wait.h"

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

constexpr const char* kCaption = "Window left open";

// True once the GUI thread shows the window; asked from a runtime thread.
bool DrawnOnScreen() {
  // Atomic: Qt's blocking call orders the two threads with a semaphore of its
  // own, which the thread checker cannot see.
  std::atomic<bool> shown{false};
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&shown] {
        for (const QWidget* widget : QApplication::topLevelWidgets()) {
          if (widget->isVisible() && widget->windowTitle() == kCaption) shown = true;
        }
      },
      Qt::BlockingQueuedConnection);
  return shown.load();
}

class LeftOpen final : public korv::WindowManager {
 public:
  explicit LeftOpen(korv::Window& window) : window_(window) {}
  std::int32_t Init() override {
    if (const std::int32_t level = WindowManager::Init(); level != korv::LEVEL_BENIGN) return level;
    WindowManager::Open(window_, nullptr);
    return korv::LEVEL_BENIGN;
  }

 private:
  korv::Window& window_;
};

int Body() {
  korv::StartThread(
      [] {
        korv::Window window(korv::WindowKind::Frame);
        window.SetCaption(kCaption);
        window.SetSize(200, 100);
        LeftOpen manager(window);
        manager.Run();
      },
      1024 * 1024);
  if (!korv::test::WaitUntil(DrawnOnScreen)) {
    std::fputs("the window was never drawn\n", stderr);
    return 3;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int status = korv::RunApplication(argc, argv, &Body);
  std::printf("returned %d\n", status);
  std::fflush(stdout);
  // The window's thread is still running: end without waiting for it.
  std::_Exit(status);
}
