#include "platform/view/qt/qt_view.h"

#include "platform/runtime/headless_view.h"
#include "platform/runtime/thread.h"
#include "platform/view/qt/child_window.h"
#include "platform/view/qt/dialog_window.h"
#include "platform/view/qt/frame_window.h"
#include "platform/view/qt/message_box.h"
#include "platform/view/qt/splash_window.h"
#include "platform/view/qt/tool_window.h"
#include "platform/view/qt/view_log.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#if defined(_WIN32)
#include <QMetaObject>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <vector>

namespace korv {
namespace {

// A message box a runtime thread waits for. The answer is given once: by the
// user, or with the default button when the box or the view goes away first.
struct PendingBox {
  MessageBoxRequest request;
  WindowId owner = 0;  // the asking thread's innermost window
  ThreadNumber caller = 0;
  std::promise<std::int32_t> promise;
  std::atomic<bool> answered{false};
  QPointer<QMessageBox> box;  // GUI thread

  void Answer(std::int32_t value) {
    if (!answered.exchange(true)) promise.set_value(value);
  }
};

// How soon after a drain with work the GUI thread looks for more.
constexpr int kDrainAgainMs = 1;

}  // namespace

struct QtView::Impl {
  // GUI thread.
  QThread* guiThread = nullptr;
  std::unique_ptr<QObject> context;  // queued work runs in its thread while it exists
  std::map<WindowId, std::unique_ptr<qt::ViewWindow>> windows;
  WindowId frameId = 0;
  bool busyShown = false;
  bool draining = false;
  // Drains once more shortly after a drain that had work: meanwhile the
  // runtime threads add their batches without waking the GUI thread.
  QTimer* drainAgain = nullptr;

  // Shared with the runtime threads, under `mutex`.
  std::mutex mutex;
  bool shutDown = false;
  std::vector<WindowChanges> pending;
  // Batches handed over and not yet drawn, by window (pending or being drawn).
  std::map<WindowId, int> undrawn;
  bool drainScheduled = false;
  std::vector<std::shared_ptr<PendingBox>> boxes;  // asked and not yet answered
  bool closingDown = false;                        // every box takes its cancel answer at once
  // Work for the GUI thread, in the order asked. Runtime threads never call
  // into Qt: they queue the work here and wake the GUI thread through a pipe
  // it watches. Qt's own hand-over (a queued invokeMethod) orders the two
  // threads with locks of Qt's that the thread checker cannot see; this way
  // every step of the hand-over is one it checks.
  std::deque<std::function<void()>> work;
  int wakeRead = -1;   // the GUI thread's end of the pipe
  int wakeWrite = -1;  // the runtime threads' end

  HeadlessView headless;  // answers once the widgets are gone, or when nobody is there
  std::atomic<bool> unattended{false};
  // GUI thread: a box the GUI thread itself waits for (MessageBox called on it).
  QPointer<QMessageBox> guiBox;

  bool OnGuiThread() const { return QThread::currentThread() == guiThread; }
  qt::FrameWindow* Frame() const;
  void Drain();
  void ApplyBatch(const WindowChanges& changes);
  std::unique_ptr<qt::ViewWindow> Make(const WindowState& state) const;
  void Remove(WindowId id);
  void ShowBox(const std::shared_ptr<PendingBox>& box);
  void Forget(const std::shared_ptr<PendingBox>& box);
  void ApplyBusy(bool busy);
  // Hands `job` to the GUI thread; the caller holds `mutex` and has checked
  // that the view is not shut down.
  void QueueLocked(std::function<void()> job);
  // GUI thread: runs the work queued so far.
  void RunQueued();
};

void QtView::Impl::QueueLocked(std::function<void()> job) {
  const bool wake = work.empty();
  work.push_back(std::move(job));
  if (!wake) return;
#if defined(_WIN32)
  QMetaObject::invokeMethod(
      context.get(), [this] { RunQueued(); }, Qt::QueuedConnection);
#else
  if (wakeWrite >= 0) {
    const char byte = 1;
    // A full pipe already holds a wake-up, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &byte, 1);
  }
#endif
}

void QtView::Impl::RunQueued() {
#if !defined(_WIN32)
  char bytes[64];
  while (wakeRead >= 0 && ::read(wakeRead, bytes, sizeof bytes) > 0) {
  }
#endif
  // One job at a time: a job that runs the GUI thread's events (showing a
  // splash window does) runs the next ones from here, still in order.
  while (context) {
    std::function<void()> job;
    {
      std::lock_guard lock(mutex);
      if (work.empty()) return;
      job = std::move(work.front());
      work.pop_front();
    }
    job();
  }
}

qt::FrameWindow* QtView::Impl::Frame() const {
  auto it = windows.find(frameId);
  return it == windows.end() ? nullptr : static_cast<qt::FrameWindow*>(it->second.get());
}

void QtView::Impl::Drain() {
  // Showing a widget can run the GUI thread's events (Qt does so for splash
  // windows), and with them this drain again. A nested drain could delete the
  // window being shown; it leaves the batches to the drain already running.
  if (draining) return;
  draining = true;
  bool applied = false;
  for (;;) {
    std::vector<WindowChanges> batches;
    {
      std::lock_guard lock(mutex);
      batches.swap(pending);
      // A thread that has just handed over a batch mostly has more to come
      // (a load reports its progress every few dozen records): after a drain
      // with work the timer drains again, and only a drain that finds
      // nothing has the next batch wake the GUI thread.
      if (batches.empty() && !applied) drainScheduled = false;
    }
    if (batches.empty()) break;
    for (const WindowChanges& changes : batches) ApplyBatch(changes);
    applied = true;
    std::lock_guard lock(mutex);
    for (const WindowChanges& changes : batches) {
      auto it = undrawn.find(changes.state.id);
      if (it != undrawn.end() && --it->second <= 0) undrawn.erase(it);
    }
  }
  if (qt::FrameWindow* frame = Frame(); frame != nullptr && applied) frame->BatchApplied();
  draining = false;
  if (applied && drainAgain != nullptr) drainAgain->start();
}

std::unique_ptr<qt::ViewWindow> QtView::Impl::Make(const WindowState& state) const {
  qt::FrameWindow* frame = Frame();
  switch (state.kind) {
    case WindowKind::Frame:
      return std::make_unique<qt::FrameWindow>(state);
    case WindowKind::Tool:
      return std::make_unique<qt::ToolWindow>(state, frame ? frame->MainWindow() : nullptr);
    case WindowKind::Dialog:
      return std::make_unique<qt::DialogWindow>(state, frame ? frame->MainWindow() : nullptr);
    case WindowKind::Child:
      return std::make_unique<qt::ChildWindow>(state, frame ? frame->Area() : nullptr);
    case WindowKind::Splash:
      return std::make_unique<qt::SplashWindow>(state);
  }
  return nullptr;
}

void QtView::Impl::ApplyBatch(const WindowChanges& changes) {
  const WindowId id = changes.state.id;
  auto it = windows.find(id);
  if (changes.closed) {
    if (it != windows.end()) Remove(id);
    return;
  }
  if (it == windows.end()) {
    // A window is drawn from the batch of its opening, which holds all it has.
    if (!changes.state.opened) return;
    std::unique_ptr<qt::ViewWindow> made = Make(changes.state);
    if (!made) return;
    it = windows.emplace(id, std::move(made)).first;
    if (changes.state.kind == WindowKind::Frame) {
      frameId = id;
      auto& frame = static_cast<qt::FrameWindow&>(*it->second);
      for (auto& [otherId, other] : windows) {
        if (otherId != id) other->FrameCame(frame);
      }
    }
  }
  it->second->Apply(changes);
}

void QtView::Impl::Remove(WindowId id) {
  auto it = windows.find(id);
  if (it == windows.end()) return;
  std::unique_ptr<qt::ViewWindow> window = std::move(it->second);
  windows.erase(it);
  if (window->Kind() == WindowKind::Frame) {
    if (QMainWindow* main = static_cast<qt::FrameWindow&>(*window).MainWindow()) {
      for (auto& [otherId, other] : windows) other->FrameGoing(*main);
    }
    if (frameId == id) {
      frameId = 0;
      for (const auto& [otherId, other] : windows) {
        if (other->Kind() == WindowKind::Frame) frameId = otherId;
      }
    }
  }
}

void QtView::Impl::ShowBox(const std::shared_ptr<PendingBox>& pending) {
  // Answered before it could be shown: the program is closing down.
  if (pending->answered) {
    Forget(pending);
    return;
  }
  // The box stands over the asking thread's window. It blocks that window only
  // when the window is the asking thread's own top-level window: a tool window
  // docked in the frame must not stop the frame's thread from being used.
  QWidget* parent = nullptr;
  if (auto it = windows.find(pending->owner); it != windows.end() && it->second->Widget()) {
    parent = it->second->Widget()->window();
  } else if (qt::FrameWindow* frame = Frame()) {
    parent = frame->MainWindow();
  }
  ThreadNumber parentThread = 0;
  for (const auto& [id, window] : windows) {
    if (parent && window->Widget() == parent) parentThread = window->Thread();
  }

  QMessageBox* box = qt::MakeMessageBox(pending->request, parent).release();  // deletes itself once answered
  box->setWindowModality(parent && parentThread == pending->caller ? Qt::WindowModal : Qt::NonModal);
  pending->box = box;
  QObject::connect(box, &QMessageBox::finished, context.get(), [this, pending, box] {
    pending->Answer(qt::AnswerOf(*box, pending->request));
    Forget(pending);
    box->deleteLater();
  });
  // Deleted with its parent window before anyone answered it.
  QObject::connect(box, &QObject::destroyed, context.get(), [this, pending] {
    pending->Answer(pending->request.defaultButton);
    Forget(pending);
  });
  box->show();
  box->raise();
  box->activateWindow();
}

void QtView::Impl::Forget(const std::shared_ptr<PendingBox>& box) {
  std::lock_guard lock(mutex);
  std::erase(boxes, box);
}

void QtView::Impl::ApplyBusy(bool busy) {
  if (busy == busyShown) return;
  busyShown = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

QtView::QtView() : impl_(std::make_unique<Impl>()) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    qCWarning(qt::lcView, "korvalin: the Qt view is made before the QApplication; it will draw nothing");
  }
  impl_->guiThread = QThread::currentThread();
  impl_->context = std::make_unique<QObject>();
  impl_->drainAgain = new QTimer(impl_->context.get());
  impl_->drainAgain->setSingleShot(true);
  impl_->drainAgain->setInterval(kDrainAgainMs);
  QObject::connect(impl_->drainAgain, &QTimer::timeout, impl_->context.get(),
                   [impl = impl_.get()] { impl->Drain(); });
#if !defined(_WIN32)
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    impl_->wakeRead = ends[0];
    impl_->wakeWrite = ends[1];
    auto* notifier = new QSocketNotifier(impl_->wakeRead, QSocketNotifier::Read, impl_->context.get());
    QObject::connect(notifier, &QSocketNotifier::activated, impl_->context.get(),
                     [impl = impl_.get()] { impl->RunQueued(); });
  } else {
    qCWarning(qt::lcView, "korvalin: the Qt view could not make its wake-up pipe; it will draw nothing");
  }
#endif
}

QtView::~QtView() {
  if (QCoreApplication::instance() && impl_->OnGuiThread()) {
    Shutdown();
    return;
  }
  // Too late or on the wrong thread to touch widgets: the process is ending, leave them be.
  for (auto& [id, window] : impl_->windows) static_cast<void>(window.release());
  static_cast<void>(impl_->context.release());
}

void QtView::Update(const WindowChanges& changes) {
  Impl& impl = *impl_;
  // Copied before the lock, though the copy is small: the controls, which
  // make a batch of a whole menu tree large, are shared, not copied.
  WindowChanges batch = changes;
  std::lock_guard lock(impl.mutex);
  if (impl.shutDown) return;
  ++impl.undrawn[batch.state.id];
  impl.pending.push_back(std::move(batch));
  if (!impl.drainScheduled) {
    impl.drainScheduled = true;
    impl.QueueLocked([&impl] { impl.Drain(); });
  }
}

bool QtView::Behind(WindowId window) const {
  Impl& impl = *impl_;
  std::lock_guard lock(impl.mutex);
  return !impl.shutDown && impl.undrawn.count(window) != 0;
}

void QtView::SetUnattended(bool unattended) { impl_->unattended = unattended; }

std::int32_t QtView::MessageBox(const MessageBoxRequest& request) {
  Impl& impl = *impl_;
  if (impl.unattended) return impl.headless.MessageBox(request);
  if (impl.OnGuiThread()) {
    {
      std::unique_lock lock(impl.mutex);
      if (impl.closingDown) {
        lock.unlock();
        impl.headless.MessageBox(request);
        return CancelAnswer(request);
      }
    }
    // Nobody on the GUI thread waits in an accept loop: the box waits right here.
    // Its loop drains the view's queue, and a batch that closes the frame
    // deletes the frame's widgets with the box, their child: after exec()
    // only what the guards still hold is touched, and a box that went with
    // its window answers with its default button, as a runtime thread's does.
    qt::FrameWindow* frame = impl.Frame();
    const QPointer<QMessageBox> box =
        qt::MakeMessageBox(request, frame ? frame->MainWindow() : nullptr).release();
    impl.guiBox = box;
    box->exec();
    impl.guiBox = nullptr;
    if (!box) return request.defaultButton;
    const std::int32_t answer = qt::AnswerOf(*box, request);
    delete box.data();
    return answer;
  }

  auto pending = std::make_shared<PendingBox>();
  pending->request = request;
  pending->caller = CurrentThreadNumber();
  if (RuntimeThread* thread = CurrentRuntimeThread()) {
    // The asking thread's windows are drawn as they are now, before the box covers them.
    thread->FlushViewChanges();
    if (Window* innermost = thread->InnermostWindow()) pending->owner = innermost->Id();
  }
  std::future<std::int32_t> answer = pending->promise.get_future();
  bool shown = false;
  bool closing = false;
  {
    std::lock_guard lock(impl.mutex);
    // Asked while the program closes down: nobody is waited for, and the
    // text goes to standard error so that it is not lost.
    if (impl.closingDown) closing = true;
    if (!closing && !impl.shutDown) {
      impl.boxes.push_back(pending);
      // The window the box belongs to may still be in a batch.
      impl.QueueLocked([&impl, pending] {
        impl.Drain();
        impl.ShowBox(pending);
      });
      shown = true;
    }
  }
  if (closing) {
    impl.headless.MessageBox(request);
    return CancelAnswer(request);
  }
  return shown ? answer.get() : impl.headless.MessageBox(request);
}

void QtView::CloseDownRequested() {
  Impl& impl = *impl_;
  std::vector<std::shared_ptr<PendingBox>> boxes;
  {
    std::lock_guard lock(impl.mutex);
    if (impl.closingDown) return;
    impl.closingDown = true;
    boxes = impl.boxes;
    if (impl.shutDown) return;
    // The boxes on screen go away on the GUI thread; their threads go on now.
    impl.QueueLocked([&impl, boxes] {
      for (const std::shared_ptr<PendingBox>& box : boxes) {
        if (box->box) box->box->deleteLater();
      }
      if (impl.guiBox) impl.guiBox->reject();
    });
  }
  for (const std::shared_ptr<PendingBox>& box : boxes) box->Answer(CancelAnswer(box->request));
}

void QtView::SetBusyCursor(bool busy) {
  Impl& impl = *impl_;
  if (impl.OnGuiThread()) {
    impl.ApplyBusy(busy);
    return;
  }
  std::lock_guard lock(impl.mutex);
  if (impl.shutDown) return;
  impl.QueueLocked([&impl, busy] {
    impl.Drain();  // after the batches asked for before
    impl.ApplyBusy(busy);
  });
}

QWidget* QtView::WidgetFor(WindowId id) const {
  auto it = impl_->windows.find(id);
  return it == impl_->windows.end() ? nullptr : it->second->Widget();
}

QAction* QtView::MenuEntryFor(WindowId id, ControlNumber number) const {
  auto it = impl_->windows.find(id);
  if (it == impl_->windows.end() || it->second->Kind() != WindowKind::Frame) return nullptr;
  return static_cast<const qt::FrameWindow&>(*it->second).MenuEntry(number);
}

void QtView::DrawPending() { impl_->Drain(); }

void QtView::Shutdown() {
  Impl& impl = *impl_;
  std::vector<std::shared_ptr<PendingBox>> boxes;
  {
    std::lock_guard lock(impl.mutex);
    if (impl.shutDown) return;
    impl.shutDown = true;
    impl.pending.clear();
    impl.undrawn.clear();
    impl.work.clear();
    boxes.swap(impl.boxes);
  }
  for (const std::shared_ptr<PendingBox>& box : boxes) {
    box->Answer(box->request.defaultButton);
    delete box->box.data();
  }
  // Windows inside the frame first, so nothing is deleted twice.
  for (auto it = impl.windows.begin(); it != impl.windows.end();) {
    it = it->second->Kind() == WindowKind::Frame ? std::next(it) : impl.windows.erase(it);
  }
  impl.windows.clear();
  impl.frameId = 0;
  impl.ApplyBusy(false);
  impl.drainAgain = nullptr;  // goes with the context
  impl.context.reset();
  // Shut down, the view queues no work, so nobody writes to the pipe any more.
#if !defined(_WIN32)
  for (int* end : {&impl.wakeRead, &impl.wakeWrite}) {
    if (*end >= 0) ::close(*end);
    *end = -1;
  }
#endif
}

void QtView::RunOnGuiThread(std::function<void()> job) {
  Impl& impl = *impl_;
  std::lock_guard lock(impl.mutex);
  if (impl.shutDown) return;
  impl.QueueLocked(std::move(job));
}

void QtView::Quit() {
  Impl& impl = *impl_;
  std::lock_guard lock(impl.mutex);
  if (impl.shutDown) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    return;
  }
  impl.QueueLocked([] { QCoreApplication::exit(0); });
}

}  // namespace korv
