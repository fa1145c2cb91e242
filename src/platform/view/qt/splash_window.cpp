/*
 * Shows one ControlSurface inside a frameless top-level window and keeps both in step with a
 * WindowState. Control changes go straight to the surface, while ApplyState compares the new state
 * with the previous one and applies only what differs. Size is set on the surface and reaches the
 * window through its layout.
 */
#include "platform/view/qt/splash_window.h"

#include "platform/view/qt/control_surface.h"
#include "platform/view/qt/qt_convert.h"

#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace korv::qt {

SplashWindow::SplashWindow(const WindowState& state) : ViewWindow(state) {
  window_ = new QFrame(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
  window_->setObjectName(QStringLiteral("splash%1").arg(state.id));
  window_->setFrameStyle(QFrame::Box | QFrame::Plain);
  window_->setLineWidth(1);
  window_->setAutoFillBackground(true);
  QPalette palette = window_->palette();
  palette.setColor(QPalette::Window, Qt::white);
  window_->setPalette(palette);
  surface_ = new ControlSurface(*this, ButtonLook::Push, window_);
  // In the window's font before its controls are made: each is laid out once.
  ApplyFont(*surface_, state.font);
  auto* layout = new QVBoxLayout(window_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(surface_);
}

// The guarded pointer is null if Qt has already deleted the window; otherwise the surface goes
// with it as its child.
SplashWindow::~SplashWindow() { delete window_.data(); }

QWidget* SplashWindow::Widget() const { return window_.data(); }

void SplashWindow::RemoveControl(ControlNumber number) { surface_->RemoveControl(number); }

void SplashWindow::ApplyControl(const Control& now, const Control* before) {
  surface_->ApplyControl(now, before);
}

void SplashWindow::Centre() {
  const QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // Takes up a pending size change now, as the move below needs the final width and height.
  window_->adjustSize();
  const QRect room = screen->availableGeometry();
  window_->move(room.center() - QPoint(window_->width() / 2, window_->height() / 2));
}

void SplashWindow::ApplyState(const WindowState& now, const WindowState* before) {
  if (!window_) return;
  // Without a previous state every field counts as changed, so the first call applies them all.
  auto changed = [&]<class T>(T WindowState::*field) { return !before || !(before->*field == now.*field); };
  if (changed(&WindowState::font)) ApplyFont(*surface_, now.font);
  if (changed(&WindowState::rect) || changed(&WindowState::centered)) {
    // The model's size is the whole window's, its thin border included.
    const int border = 2 * window_->frameWidth();
    // With the line width of 1 the border is 2, so a 400 pixel wide window leaves 398 for the
    // surface.
    surface_->SetModelSize(QSize(ToPixels(now.rect.width) - border, ToPixels(now.rect.height) - border));
    if (now.centered) {
      Centre();
    } else {
      window_->move(ToPixels(now.rect.x), ToPixels(now.rect.y));
    }
  }
  // Comes last, so the window appears already sized and placed.
  if (changed(&WindowState::visible)) {
    if (now.visible) {
      if (now.centered) Centre();
      window_->show();
      window_->raise();
    } else {
      window_->hide();
    }
  }
}

}  // namespace korv::qt
