#include "platform/view/qt/tool_window.h"

#include "platform/view/qt/control_surface.h"
#include "platform/view/qt/frame_window.h"
#include "platform/view/qt/qt_convert.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>

#include <optional>

namespace korv::qt {

// The tool window's widget. Its owner outlives it: ToolWindow deletes it.
class ToolDock final : public QDockWidget {
public:
  ToolDock(ToolWindow& owner, QWidget* parent) : QDockWidget(parent), owner_(owner) {}

protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    owner_.Post(EVENT_CLOSEWINDOW);
  }
  void moveEvent(QMoveEvent* event) override {
    QDockWidget::moveEvent(event);
    if (isFloating()) owner_.PlaceChanged();
  }

private:
  ToolWindow& owner_;
};

namespace {

// A user's drag sends a stream of moves; the owning thread hears of the place it comes to rest in.
constexpr int kPlaceSettleMs = 50;

Qt::DockWidgetArea AreaFor(DockState dock) {
  switch (dock) {
    case DockState::Left: return Qt::LeftDockWidgetArea;
    case DockState::Right: return Qt::RightDockWidgetArea;
    case DockState::Bottom: return Qt::BottomDockWidgetArea;
    case DockState::Top:
    case DockState::Floating: break;
  }
  return Qt::TopDockWidgetArea;
}

std::optional<DockState> DockFor(Qt::DockWidgetArea area) {
  switch (area) {
    case Qt::LeftDockWidgetArea: return DockState::Left;
    case Qt::TopDockWidgetArea: return DockState::Top;
    case Qt::RightDockWidgetArea: return DockState::Right;
    case Qt::BottomDockWidgetArea: return DockState::Bottom;
    default: return std::nullopt;
  }
}

bool AlongTopOrBottom(Qt::DockWidgetArea area) {
  return area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
}

}  // namespace

ToolWindow::ToolWindow(const WindowState& state, QMainWindow* frame) : ViewWindow(state), frame_(frame) {
  dock_ = new ToolDock(*this, frame);
  dock_->setObjectName(QStringLiteral("tool%1").arg(state.id));
  dock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  dock_->setAllowedAreas(Qt::AllDockWidgetAreas);
  surface_ = new ControlSurface(*this, ButtonLook::Tool, dock_);
  dock_->setWidget(surface_);
  dock_->hide();
  reportTimer_.setSingleShot(true);
  reportTimer_.setInterval(kPlaceSettleMs);
  QObject::connect(&reportTimer_, &QTimer::timeout, [this] { ReportPlace(); });
  QObject::connect(dock_, &QDockWidget::dockLocationChanged, dock_, [this] { PlaceChanged(); });
  QObject::connect(dock_, &QDockWidget::topLevelChanged, dock_, [this] { PlaceChanged(); });
}

ToolWindow::~ToolWindow() { delete dock_.data(); }

QWidget* ToolWindow::Widget() const { return dock_.data(); }

void ToolWindow::RemoveControl(ControlNumber number) { surface_->RemoveControl(number); }

void ToolWindow::ApplyControl(const Control& now, const Control* before) { surface_->ApplyControl(now, before); }

void ToolWindow::ApplyState(const WindowState& now, const WindowState* before) {
  if (!dock_) return;
  auto changed = [&]<class T>(T WindowState::*field) { return !before || !(before->*field == now.*field); };
  if (changed(&WindowState::caption)) {
    caption_ = ToQString(now.caption);
    ShapeTitleBar();
  }
  if (changed(&WindowState::font)) ApplyFont(*surface_, now.font);
  const bool sized = !before || before->rect.width != now.rect.width || before->rect.height != now.rect.height;
  if (sized) {
    const QSize pixels(ToPixels(now.rect.width), ToPixels(now.rect.height));
    surface_->SetModelSize(pixels);
    surface_->setFixedSize(pixels);
    if (dock_->isFloating()) dock_->adjustSize();
  }
  const bool floatingMoved = now.dock == DockState::Floating && (changed(&WindowState::rect) || changed(&WindowState::centered));
  if (changed(&WindowState::dock) || floatingMoved) Place(now);
  if (changed(&WindowState::visible)) dock_->setVisible(now.visible);
}

void ToolWindow::Place(const WindowState& state) {
  placing_ = true;
  if (!frame_) {
    if (!state.centered) dock_->move(ToPixels(state.rect.x), ToPixels(state.rect.y));
  } else if (state.dock == DockState::Floating) {
    if (frame_->dockWidgetArea(dock_) == Qt::NoDockWidgetArea) frame_->addDockWidget(Qt::TopDockWidgetArea, dock_);
    if (!dock_->isFloating()) dock_->setFloating(true);
    dock_->adjustSize();
    // Without a position of its own it floats near the frame's top left corner.
    const QPoint where = state.centered ? frame_->mapToGlobal(QPoint(ToPixels(20), ToPixels(30)))
                                        : QPoint(ToPixels(state.rect.x), ToPixels(state.rect.y));
    dock_->move(where);
  } else {
    const Qt::DockWidgetArea area = AreaFor(state.dock);
    if (dock_->isFloating()) dock_->setFloating(false);
    if (frame_->dockWidgetArea(dock_) != area) {
      // Along the top or bottom, tool windows sit side by side; on the sides, one below the other.
      frame_->addDockWidget(area, dock_, AlongTopOrBottom(area) ? Qt::Horizontal : Qt::Vertical);
    }
  }
  ShapeTitleBar();
  placing_ = false;
}

bool ToolWindow::ShapeTitleBar() {
  if (!dock_) return false;
  // Docked along the top or bottom, the grip stands at the left like a toolbar's,
  // too narrow for the caption; floating or on a side the caption is shown.
  const bool vertical = frame_ && !dock_->isFloating() && AlongTopOrBottom(frame_->dockWidgetArea(dock_));
  QDockWidget::DockWidgetFeatures features = dock_->features();
  features.setFlag(QDockWidget::DockWidgetVerticalTitleBar, vertical);
  bool changed = false;
  if (features != dock_->features()) {
    dock_->setFeatures(features);
    changed = true;
  }
  const QString title = vertical ? QString() : caption_;
  if (dock_->windowTitle() != title) {
    dock_->setWindowTitle(title);
    changed = true;
  }
  return changed;
}

void ToolWindow::PlaceChanged() {
  if (Applying() || placing_) return;
  reportTimer_.start();
}

void ToolWindow::ReportPlace() {
  if (!dock_ || !Shown()) return;
  if (ShapeTitleBar()) {
    // Its new title bar changes the dock widget's size and so its place: report once that is done.
    reportTimer_.start();
    return;
  }
  DockState dock = DockState::Floating;
  if (frame_ && !dock_->isFloating()) {
    const std::optional<DockState> docked = DockFor(frame_->dockWidgetArea(dock_));
    if (!docked) return;
    dock = *docked;
    frame_->layout()->activate();  // the dock's position on its new edge
  }
  const Rect rect = ToUnits(QRect(dock_->pos(), surface_->size()));
  WindowState& shown = *Shown();
  if (dock == shown.dock && rect == shown.rect && !shown.centered) return;
  shown.dock = dock;
  shown.rect = rect;
  shown.centered = false;
  Window::WithWindow(Id(), [&](Window& window) { window.ApplyDockFromView(dock, rect); });
  Post(EVENT_MOVED);
}

void ToolWindow::FrameGoing(QMainWindow& frame) {
  if (frame_ != &frame || !dock_) return;
  // The tool window belongs to another thread and outlives the frame: it floats on.
  const QPoint where = dock_->mapToGlobal(QPoint(0, 0));
  placing_ = true;
  frame.removeDockWidget(dock_);
  dock_->setParent(nullptr);
  frame_ = nullptr;
  dock_->move(where);
  ShapeTitleBar();
  placing_ = false;
  if (Shown()) dock_->setVisible(Shown()->visible);
}

void ToolWindow::FrameCame(FrameWindow& frame) {
  if (frame_ || !dock_ || !frame.MainWindow() || !Shown()) return;
  frame_ = frame.MainWindow();
  dock_->setParent(frame_);
  Place(*Shown());
  dock_->setVisible(Shown()->visible);
}

}  // namespace korv::qt
