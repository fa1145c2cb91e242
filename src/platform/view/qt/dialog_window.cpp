#include "platform/view/qt/dialog_window.h"

#include "platform/view/qt/control_surface.h"
#include "platform/view/qt/qt_convert.h"
#include "platform/view/qt/view_resources.h"

#include <QCloseEvent>
#include <QDialog>
#include <QMainWindow>
#include <QVBoxLayout>

namespace korv::qt {

// The dialog's widget. Its owner outlives it: DialogWindow deletes it.
class FormDialog final : public QDialog {
 public:
  FormDialog(DialogWindow& owner, QWidget* parent) : QDialog(parent), owner_(owner) {}

  // Escape that reached the dialog itself (no field had the focus).
  void reject() override { owner_.Surface().PressEscape(); }

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    owner_.Post(EVENT_CLOSEWINDOW);
  }
  void moveEvent(QMoveEvent* event) override {
    QDialog::moveEvent(event);
    if (isVisible()) owner_.GeometryChanged(QRect(pos(), size()));
  }

 private:
  DialogWindow& owner_;
};

DialogWindow::DialogWindow(const WindowState& state, QWidget* frame) : ViewWindow(state) {
  dialog_ = new FormDialog(*this, frame);
  dialog_->setObjectName(QStringLiteral("dialog%1").arg(state.id));
  surface_ = new ControlSurface(*this, ButtonLook::Push, dialog_);
  // In the window's font before its controls are made: each is laid out once.
  ApplyFont(*surface_, state.font);
  auto* layout = new QVBoxLayout(dialog_);
  layout->setContentsMargins(0, 0, 0, 0);
  // The dialog is as large as its model says, no more and no less.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(surface_);
}

DialogWindow::~DialogWindow() { delete dialog_.data(); }

QWidget* DialogWindow::Widget() const { return dialog_.data(); }

void DialogWindow::FrameGoing(QMainWindow& frame) {
  if (!dialog_ || dialog_->parentWidget() != &frame) return;
  // Owned by a thread of its own, it stays on screen without the frame.
  const QPoint where = dialog_->pos();
  const bool visible = dialog_->isVisible();
  dialog_->setParent(nullptr, dialog_->windowFlags());
  dialog_->move(where);
  dialog_->setVisible(visible);
}

void DialogWindow::RemoveControl(ControlNumber number) { surface_->RemoveControl(number); }

void DialogWindow::ApplyControl(const Control& now, const Control* before) {
  surface_->ApplyControl(now, before);
}

void DialogWindow::ApplyState(const WindowState& now, const WindowState* before) {
  if (!dialog_) return;
  auto changed = [&]<class T>(T WindowState::*field) { return !before || !(before->*field == now.*field); };
  if (changed(&WindowState::caption)) dialog_->setWindowTitle(ToQString(now.caption));
  if (changed(&WindowState::icon) && !now.icon.empty()) dialog_->setWindowIcon(IconFor(now.icon));
  if (changed(&WindowState::font)) ApplyFont(*surface_, now.font);
  if (changed(&WindowState::rect) || changed(&WindowState::centered)) {
    surface_->SetModelSize(QSize(ToPixels(now.rect.width), ToPixels(now.rect.height)));
    // Without a position of its own, QDialog centres itself over the frame or the screen when shown.
    if (!now.centered) dialog_->move(ToPixels(now.rect.x), ToPixels(now.rect.y));
  }
  if (changed(&WindowState::visible)) {
    if (now.visible) {
      dialog_->show();
      dialog_->raise();
      dialog_->activateWindow();
    } else {
      dialog_->hide();
    }
  }
}

}  // namespace korv::qt
