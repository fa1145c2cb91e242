#include "platform/view/qt/tool_window.h"

#include "platform/view/qt/control_surface.h"
#include "platform/view/qt/frame_focus.h"
#include "platform/view/qt/frame_window.h"
#include "platform/view/qt/qt_convert.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>

#include <algorithm>
#include <optional>

namespace korv::qt {

// The tool window's widget. Its owner outlives it: ToolWindow deletes it.
class ToolDock final : public QDockWidget {
 public:
  ToolDock(ToolWindow& owner, QWidget* parent) : QDockWidget(parent), owner_(owner) {}

  // The place that orders it among the tool windows on its edge, in window
  // units: the one its toolbar gives it (a saved place, restored), or where
  // it was put last. They stand in the order of these, then of their windows.
  QPoint modelPlace;
  WindowId window = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    // A floating tool window has the window manager's close (Alt+F4), which
    // would take the toolbar away for the rest of the session with no way
    // to bring it back: it is refused. Its thread closes it when the frame goes.
    event->ignore();
  }
  void moveEvent(QMoveEvent* event) override {
    QDockWidget::moveEvent(event);
    owner_.PlaceChanged(ToolWindow::Moved::Along);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Floating, it is a window of its own, outside the reach of the frame's
    // F6: it passes F6 on to the frame it belongs to.
    auto* frame = qobject_cast<QMainWindow*>(parentWidget());
    if (frame && event->key() == Qt::Key_F6 && (event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
      MoveFocusBetweenFrameParts(*frame, event->modifiers() & Qt::ShiftModifier ? FocusDirection::Backward
                                                                                : FocusDirection::Forward);
      event->accept();
      return;
    }
    QDockWidget::keyPressEvent(event);
  }

 private:
  ToolWindow& owner_;
};

namespace {

// A user's drag sends a stream of moves; the owning thread hears of the place it comes to rest in.
constexpr int kPlaceSettleMs = 50;
// How far inside the client area a floating tool window without a place of its own stands, in window units.
constexpr int kClientMargin = 4;

Qt::DockWidgetArea AreaFor(DockState dock) {
  switch (dock) {
    case DockState::Left:
      return Qt::LeftDockWidgetArea;
    case DockState::Right:
      return Qt::RightDockWidgetArea;
    case DockState::Bottom:
      return Qt::BottomDockWidgetArea;
    case DockState::Top:
    case DockState::Floating:
      break;
  }
  return Qt::TopDockWidgetArea;
}

std::optional<DockState> DockFor(Qt::DockWidgetArea area) {
  switch (area) {
    case Qt::LeftDockWidgetArea:
      return DockState::Left;
    case Qt::TopDockWidgetArea:
      return DockState::Top;
    case Qt::RightDockWidgetArea:
      return DockState::Right;
    case Qt::BottomDockWidgetArea:
      return DockState::Bottom;
    default:
      return std::nullopt;
  }
}

bool AlongTopOrBottom(Qt::DockWidgetArea area) {
  return area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
}

}  // namespace

ToolWindow::ToolWindow(const WindowState& state, QMainWindow* frame) : ViewWindow(state), frame_(frame) {
  dock_ = new ToolDock(*this, frame);
  dock_->setObjectName(QStringLiteral("tool%1").arg(state.id));
  dock_->window = state.id;
  dock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  dock_->setAllowedAreas(Qt::AllDockWidgetAreas);
  surface_ = new ControlSurface(*this, ButtonLook::Tool, dock_);
  // In the window's font before its controls are made: each is laid out once.
  ApplyFont(*surface_, state.font);
  dock_->setWidget(surface_);
  dock_->hide();
  reportTimer_.setSingleShot(true);
  reportTimer_.setInterval(kPlaceSettleMs);
  QObject::connect(&reportTimer_, &QTimer::timeout, [this] { ReportPlace(); });
  QObject::connect(dock_, &QDockWidget::dockLocationChanged, dock_, [this] { PlaceChanged(Moved::Placed); });
  QObject::connect(dock_, &QDockWidget::topLevelChanged, dock_, [this] { PlaceChanged(Moved::Placed); });
}

ToolWindow::~ToolWindow() { delete dock_.data(); }

QWidget* ToolWindow::Widget() const { return dock_.data(); }

void ToolWindow::RemoveControl(ControlNumber number) { surface_->RemoveControl(number); }

void ToolWindow::ApplyControl(const Control& now, const Control* before) {
  surface_->ApplyControl(now, before);
}

void ToolWindow::ApplyState(const WindowState& now, const WindowState* before) {
  if (!dock_) return;
  auto changed = [&]<class T>(T WindowState::*field) { return !before || !(before->*field == now.*field); };
  // The place its own thread gives it (a saved one, restored) orders it on
  // its edge; the place the view reported back to the model does not.
  if (!before || before->rect.x != now.rect.x || before->rect.y != now.rect.y) {
    dock_->modelPlace = QPoint(now.rect.x, now.rect.y);
  }
  if (changed(&WindowState::caption)) {
    caption_ = ToQString(now.caption);
    ShapeTitleBar();
  }
  if (changed(&WindowState::font)) ApplyFont(*surface_, now.font);
  const bool sized =
      !before || before->rect.width != now.rect.width || before->rect.height != now.rect.height;
  if (sized) {
    const QSize pixels(ToPixels(now.rect.width), ToPixels(now.rect.height));
    surface_->SetModelSize(pixels);
    surface_->setFixedSize(pixels);
    if (dock_->isFloating()) dock_->adjustSize();
  }
  const bool floatingMoved =
      now.dock == DockState::Floating && (changed(&WindowState::rect) || changed(&WindowState::centered));
  const bool dockedMoved = now.dock != DockState::Floating && before &&
                           (before->rect.x != now.rect.x || before->rect.y != now.rect.y);
  if (changed(&WindowState::dock) || floatingMoved) {
    Place(now);
  } else if (dockedMoved && frame_) {
    placing_ = true;
    ArrangeEdge();
    placing_ = false;
    PlacedByView();
  }
  if (changed(&WindowState::visible)) dock_->setVisible(now.visible);
}

void ToolWindow::ArrangeEdge() {
  const Qt::DockWidgetArea area = frame_->dockWidgetArea(dock_);
  if (area == Qt::NoDockWidgetArea || dock_->isFloating()) return;
  const bool along = AlongTopOrBottom(area);
  const auto placed = [along](const ToolDock* dock) {
    return along ? dock->modelPlace.x() : dock->modelPlace.y();
  };
  QList<ToolDock*> wanted;
  for (ToolDock* dock : frame_->findChildren<ToolDock*>(Qt::FindDirectChildrenOnly)) {
    if (!dock->isFloating() && frame_->dockWidgetArea(dock) == area) wanted << dock;
  }
  if (wanted.size() < 2) return;
  // Of two with the same place (none saved yet) the one whose window was
  // made first stands first, as the toolbars are started one after the other.
  std::stable_sort(wanted.begin(), wanted.end(), [&](ToolDock* a, ToolDock* b) {
    return placed(a) != placed(b) ? placed(a) < placed(b) : a->window < b->window;
  });
  // Added again one after the other, each goes to the end of the edge. Where
  // they stand now cannot tell their order: the layout places them later.
  for (ToolDock* dock : wanted) frame_->addDockWidget(area, dock, along ? Qt::Horizontal : Qt::Vertical);
}

void ToolWindow::Place(const WindowState& state) {
  placing_ = true;
  if (!frame_) {
    if (!state.centered) dock_->move(ToPixels(state.rect.x), ToPixels(state.rect.y));
  } else if (state.dock == DockState::Floating) {
    if (frame_->dockWidgetArea(dock_) == Qt::NoDockWidgetArea)
      frame_->addDockWidget(Qt::TopDockWidgetArea, dock_);
    if (!dock_->isFloating()) dock_->setFloating(true);
    dock_->adjustSize();
    // Its position counts from the frame's top left corner, as the frame's
    // size it is checked against does; without a position of its own it
    // floats over the client area, near its top left corner.
    const QWidget* client = frame_->centralWidget() ? frame_->centralWidget() : frame_.data();
    const QPoint where = state.centered
                             ? client->mapToGlobal(QPoint(ToPixels(kClientMargin), ToPixels(kClientMargin)))
                             : frame_->mapToGlobal(QPoint(ToPixels(state.rect.x), ToPixels(state.rect.y)));
    dock_->move(where);
  } else {
    const Qt::DockWidgetArea area = AreaFor(state.dock);
    if (dock_->isFloating()) dock_->setFloating(false);
    if (frame_->dockWidgetArea(dock_) != area) {
      // Along the top or bottom, tool windows sit side by side; on the sides, one below the other.
      frame_->addDockWidget(area, dock_, AlongTopOrBottom(area) ? Qt::Horizontal : Qt::Vertical);
    }
    ArrangeEdge();
  }
  ShapeTitleBar();
  placing_ = false;
  PlacedByView();
}

void ToolWindow::PlacedByView() {
  // Where it comes to stand once Qt has laid it out is its model's place.
  placedByView_ = true;
  reportTimer_.start();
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

void ToolWindow::PlaceChanged(Moved moved) {
  if (Applying() || placing_) return;
  if (moved == Moved::Placed) placedAnew_ = true;
  reportTimer_.start();
}

void ToolWindow::ReportPlace() {
  if (!dock_ || !Shown()) {
    placedByView_ = placedAnew_ = false;
    return;
  }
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
  // Docked, the place is in the frame already; floating, it counts from the frame's top left corner.
  QPoint place = dock_->pos();
  if (frame_ && dock == DockState::Floating) place -= frame_->mapToGlobal(QPoint(0, 0));
  const Rect rect = ToUnits(QRect(place, surface_->size()));
  WindowState& shown = *Shown();
  if (dock == shown.dock && rect == shown.rect && !shown.centered) {
    placedByView_ = placedAnew_ = false;
    return;
  }
  // A docked tool window moves along its edge when the layout changes
  // around it (another one comes, goes or changes width), and the person
  // moves it along the edge too: either way its model learns where it
  // stands, which is what is kept for the next time. The owning thread
  // hears only of a new edge or a floating move.
  const bool news = dock != shown.dock || (dock == DockState::Floating && !placedByView_);
  // Its order among the others on its edge changes only where it was put
  // anew (the person dragged it, floated or docked it, or it was put in
  // order among others): not where the view put it on its own, while the
  // others may still be on their way, nor where it slid along as others
  // came, went or changed width.
  if (placedAnew_) dock_->modelPlace = QPoint(rect.x, rect.y);
  placedByView_ = false;
  placedAnew_ = false;
  shown.dock = dock;
  shown.rect = rect;
  shown.centered = false;
  Window::WithWindow(Id(), [&](Window& window) { window.ApplyDockFromView(dock, rect); });
  if (news) Post(EVENT_MOVED);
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
