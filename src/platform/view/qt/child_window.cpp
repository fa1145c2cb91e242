/*
 * Shows a child window's model as a QMdiSubWindow with a ControlSurface inside. Changes of the
 * model come in through ApplyState and ApplyControl; the user's moves, resizes and close requests
 * go out through FormSubWindow to the owner. Both the frame and the ChildWindow can delete the
 * widget, so it is held by a QPointer.
 */
#include "platform/view/qt/child_window.h"

#include "platform/view/qt/control_surface.h"
#include "platform/view/qt/qt_convert.h"
#include "platform/view/qt/view_resources.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace korv::qt {

// The child window's widget. Its owner outlives it, or Qt deletes it with the frame.
class FormSubWindow final : public QMdiSubWindow {
 public:
  explicit FormSubWindow(ChildWindow& owner) : owner_(owner) {}

 protected:
  // Ignoring the event keeps the widget as it is until the model hides it or the ChildWindow is
  // destroyed.
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    owner_.Post(EVENT_CLOSEWINDOW);
  }
  void moveEvent(QMoveEvent* event) override {
    QMdiSubWindow::moveEvent(event);
    Report();
  }
  void resizeEvent(QResizeEvent* event) override {
    QMdiSubWindow::resizeEvent(event);
    Report();
  }

 private:
  void Report() {
    // A maximized or minimized geometry is not reported, so it does not replace the window's
    // normal one.
    if (isVisible() && !isMaximized() && !isMinimized()) owner_.GeometryChanged(geometry());
  }
  ChildWindow& owner_;
};

ChildWindow::ChildWindow(const WindowState& state, QMdiArea* area) : ViewWindow(state) {
  window_ = new FormSubWindow(*this);
  window_->setObjectName(QStringLiteral("child%1").arg(state.id));
  window_->setAttribute(Qt::WA_DeleteOnClose, false);
  surface_ = new ControlSurface(*this, ButtonLook::Push);
  // In the window's font before its controls are made: each is laid out once.
  ApplyFont(*surface_, state.font);
  window_->setWidget(surface_);
  if (area) area->addSubWindow(window_);
  window_->hide();
}

// The pointer is null when the frame has deleted the widget first, and deleting null does nothing.
ChildWindow::~ChildWindow() { delete window_.data(); }

QWidget* ChildWindow::Widget() const { return window_.data(); }

void ChildWindow::RemoveControl(ControlNumber number) { surface_->RemoveControl(number); }

void ChildWindow::ApplyControl(const Control& now, const Control* before) {
  surface_->ApplyControl(now, before);
}

void ChildWindow::ApplyState(const WindowState& now, const WindowState* before) {
  if (!window_) return;
  // Without an earlier state each field counts as changed, so the first call applies the whole
  // state.
  auto changed = [&]<class T>(T WindowState::*field) { return !before || !(before->*field == now.*field); };
  if (changed(&WindowState::caption)) window_->setWindowTitle(ToQString(now.caption));
  if (changed(&WindowState::icon)) window_->setWindowIcon(IconFor(now.icon));
  if (changed(&WindowState::font)) ApplyFont(*surface_, now.font);
  // The size is given to the contents, and adjustSize then fits the sub-window around them. A
  // centered window is not moved to the model's x and y.
  if ((changed(&WindowState::rect) || changed(&WindowState::centered)) && !window_->isMaximized()) {
    surface_->SetModelSize(QSize(ToPixels(now.rect.width), ToPixels(now.rect.height)));
    window_->adjustSize();
    if (!now.centered) window_->move(ToPixels(now.rect.x), ToPixels(now.rect.y));
  }
  // Comes after the geometry, so the window appears in its place.
  if (changed(&WindowState::visible) || changed(&WindowState::maximized)) {
    ApplyVisibility(*window_, now.visible, now.maximized);
  }
}

}  // namespace korv::qt
