#include "platform/view/qt/application.h"

#include "platform/runtime/headless_view.h"
#include "platform/runtime/thread.h"
#include "platform/view/qt/qt_view.h"
#include "platform/view/qt/view_log.h"

#include "platform/runtime/close_down.h"

#include "platform/view/qt/view_resources.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSessionManager>
#include <QThreadPool>

#if KORV_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

namespace korv {
namespace {

// The program body runs the launcher's whole dialogue with its user, nested
// accept loops and module calls included: it gets a generous stack.
constexpr std::size_t kBodyStackSize = 8 * 1024 * 1024;

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool DisplayAvailable() {
#if defined(_WIN32) || defined(__APPLE__)
  return true;
#else
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
#endif
}

int RunApplication(int argc, char** argv, std::function<int()> body, ViewChoice choice) {
  const bool interactive = choice != ViewChoice::Headless && DisplayAvailable();
  // The log-in window is the first with text: the font configuration it
  // needs is read meanwhile, beside Qt's own start and the modules'.
  std::optional<std::thread> fonts;
#if KORV_HAVE_FONTCONFIG
  if (interactive) fonts.emplace([] { FcInit(); });
#endif
  std::unique_ptr<QCoreApplication> application;
  std::shared_ptr<QtView> view;
  if (interactive) {
    auto gui = std::make_unique<QApplication>(argc, argv);
#if defined(__SANITIZE_THREAD__)
    // Built for the thread checker only: Qt Gui converts a large image (the
    // wallpaper) in slices on Qt's thread pool, whose threads keep Qt's own
    // lists under a lock the checker cannot see (Qt is not built with it).
    // One pooled thread keeps that bookkeeping on one thread.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
#endif
    // The program body decides when the launcher ends, not the last window to close.
    gui->setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral("korvalin"));
    // The desktop session ending closes the launcher the normal way.
    QObject::connect(gui.get(), &QGuiApplication::commitDataRequest,
                     [](QSessionManager&) { RequestCloseDown(); });
    application = std::move(gui);
    view = std::make_shared<QtView>();
    view->SetUnattended(choice == ViewChoice::Unattended);
    InstallView(view);
  } else {
    application = std::make_unique<QCoreApplication>(argc, argv);
    InstallView(std::make_shared<HeadlessView>());
  }

  auto result = std::make_shared<std::atomic<int>>(EXIT_FAILURE);
  const ThreadNumber bodyThread = StartThread(
      [result, body = std::move(body), view] {
        result->store(body());
        // The loop ends here; the main thread then waits for the thread's end
        // hooks. Not quit(): QApplication first asks every top-level window to
        // close and gives up ending when one stays, and a window whose close
        // batch is still on its way to the GUI thread (the frame, just closed
        // after a timer tick's drawing) always stays, since the view leaves
        // closing to the window's own runtime thread. The process would then
        // wait in the event loop for ever.
        if (view) view->Quit();
      },
      kBodyStackSize);
  if (interactive) {
    // Windows that name no icon of their own show the program's; the desktop
    // matches the windows to the launcher's desktop entry. Drawn while the
    // program body starts the modules; windows shown before it is set take
    // it when it is.
    QGuiApplication::setWindowIcon(qt::IconFor("~Korvalin.svg"));
  }
  if (bodyThread == 0) {
    qCWarning(qt::lcView, "korvalin: the program's thread could not be started");
  } else if (interactive) {
    QCoreApplication::exec();
    // A thread ending may still draw or ask something: keep the GUI answering until it is gone.
    while (!WaitForThreadEnd(bodyThread, std::chrono::milliseconds(20))) QCoreApplication::processEvents();
  } else {
    while (!WaitForThreadEnd(bodyThread, std::chrono::hours(1))) {
    }
  }

  if (fonts) fonts->join();
  JoinEndedThreads();
  if (view) {
    view->Shutdown();
    // Runtime threads still running from here on draw nothing.
    InstallView(nullptr);
  }
  return result->load();
}

}  // namespace korv
