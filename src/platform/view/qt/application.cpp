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
#include <QTextLayout>
#include <QThread>
#include <QThreadPool>

#if KORV_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#if KORV_HAVE_QTDBUS
#include <QDBusConnection>
#endif

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

namespace korv {
namespace {

// The program body runs the launcher's whole dialogue with its user, nested
// accept loops and module calls included: it gets a generous stack.
constexpr std::size_t kBodyStackSize = 8 * 1024 * 1024;

constexpr const char* kProgramIcon = "~Korvalin.svg";

// The calling thread runs only when the start-up leaves a processor free.
void GiveWayToTheStartUp() {
#if defined(__linux__)
  // Linux gives each thread a priority of its own.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
#endif
}

// More than one processor is there for this process to run on.
bool HasASecondProcessor() {
#if defined(__linux__)
  cpu_set_t processors;
  if (sched_getaffinity(0, sizeof processors, &processors) == 0) return CPU_COUNT(&processors) > 1;
#endif
  return std::thread::hardware_concurrency() > 1;
}

// A text laid out in the application's font: the font database matches the
// font and sorts its fallback families once for every thread, and keeps
// both; the font engines this thread makes are its own and go with it.
void LayOutInTheApplicationsFont() {
  QTextLayout layout(QStringLiteral("Korvalin"), QGuiApplication::font());
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
}

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

#if KORV_HAVE_QTDBUS
// Qt's accessibility bridge on an X11 or Wayland desktop asks the session bus
// for the accessibility bus, unless that is named in the environment.
bool BridgeWillAskTheSessionBus() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool desktop = platform == nullptr || *platform == '\0' || std::strncmp(platform, "xcb", 3) == 0 ||
                       std::strncmp(platform, "wayland", 7) == 0;
  return desktop && !IsSet("AT_SPI_BUS_ADDRESS");
}
#endif

}  // namespace

bool DisplayAvailable() {
#if defined(_WIN32) || defined(__APPLE__)
  return true;
#else
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
#endif
}

int RunApplication(int argc, char** argv, std::function<int()> body, ViewChoice choice,
                   std::function<void()> beside) {
  const bool interactive = choice != ViewChoice::Headless && DisplayAvailable();
  // Qt takes the first thread that asks for its thread data for the main
  // thread: this one, before any other starts.
  QThread::currentThread();
  // The splash is the first window with text: the font configuration it
  // needs is read meanwhile, beside Qt's own start. The caller's work
  // follows on the same thread: by then Qt's constructor has mostly loaded
  // its plugins, and loading more libraries beside it would make it wait
  // for the system loader's lock.
  std::optional<std::thread> besideTheStart;
#if KORV_HAVE_FONTCONFIG
  const bool readFonts = interactive;
#else
  const bool readFonts = false;
#endif
  if (readFonts || beside) {
    besideTheStart.emplace([readFonts, beside = std::move(beside)] {
#if KORV_HAVE_FONTCONFIG
      if (readFonts) FcInit();
#endif
      if (beside) beside();
    });
  }
  // The first text a window shows starts Qt's accessibility bridge, which
  // first connects to the desktop session's message bus and waits for it
  // (where no session bus is named, the bus library even tries to start
  // one): connected meanwhile, the bridge finds Qt's one connection made.
  std::optional<std::thread> sessionBus;
#if KORV_HAVE_QTDBUS
  if (interactive && BridgeWillAskTheSessionBus()) {
    sessionBus.emplace([] { QDBusConnection::sessionBus(); });
  }
#endif
  std::unique_ptr<QCoreApplication> application;
  std::optional<std::thread> applicationFont;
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
#if !defined(__SANITIZE_THREAD__)
  // The log-in window's entries are laid out in the application's font as
  // they are made, before they take the window's: about a millisecond and a
  // half of the GUI thread's start, most of it fontconfig sorting the font's
  // fallbacks. Done meanwhile on a second processor while the GUI thread
  // draws the splash, the entries find it done; started after the body, which
  // has the modules to start first. One processor would only do it twice.
  // (The thread checker cannot see the font database's lock, which is Qt's.)
  if (interactive && bodyThread != 0 && HasASecondProcessor())
    applicationFont.emplace(LayOutInTheApplicationsFont);
#endif
  // Windows that name no icon of their own show the program's; the desktop
  // matches the windows to the launcher's desktop entry. Nobody waits for it:
  // it is drawn on a thread that gives way to the start-up, and windows shown
  // before it is set take it when it is.
  std::optional<std::thread> icon;
  if (interactive && bodyThread != 0) {
    icon.emplace([view] {
      GiveWayToTheStartUp();
      QList<QImage> images = qt::DrawIconImages(kProgramIcon);
      view->RunOnGuiThread(
          [images = std::move(images)] { QGuiApplication::setWindowIcon(qt::IconFromImages(images)); });
    });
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

  if (sessionBus) sessionBus->join();
  if (icon) icon->join();
  if (besideTheStart) besideTheStart->join();
  if (applicationFont) applicationFont->join();
  JoinEndedThreads();
  if (view) {
    view->Shutdown();
    // Runtime threads still running from here on draw nothing.
    InstallView(nullptr);
  }
  return result->load();
}

}  // namespace korv
