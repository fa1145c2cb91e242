#include "platform/view/qt/frame_window.h"

#include "platform/runtime/runtime.h"
#include "platform/view/qt/frame_focus.h"
#include "platform/view/qt/qt_convert.h"
#include "platform/view/qt/run_time_menus.h"
#include "platform/view/qt/view_resources.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QStatusBar>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace korv::qt {

// The frame's widget. Its owner outlives it: FrameWindow deletes it.
class FrameMainWindow final : public QMainWindow {
 public:
  explicit FrameMainWindow(FrameWindow& owner) : owner_(owner) {
    owedPaint_.setSingleShot(true);
    QObject::connect(&owedPaint_, &QTimer::timeout, this, [this] { PayOwedPaint(); });
  }

  // While a runtime thread streams batches (a large menu arrives in
  // hundreds), the frame is painted at most once per interval: each paint
  // of its menu bar and status bar costs about as much as drawing a batch,
  // and on a single processor every one of them is time taken from the
  // build. A paint asked for in between waits for the interval's end, so the
  // last batch of a stream is on the screen within one interval.
  void BatchApplied() { batched_.restart(); }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::UpdateRequest) {
      const bool streaming = batched_.isValid() && batched_.elapsed() < kPaintIntervalMs;
      if (streaming && painted_.isValid() && painted_.elapsed() < kPaintIntervalMs) {
        // Qt asks for no further paint until this request is served: the
        // one posted when the debt is paid serves it.
        if (!owed_) {
          owed_ = true;
          owedPaint_.start(static_cast<int>(kPaintIntervalMs - painted_.elapsed()));
        }
        return true;
      }
      owed_ = false;
      owedPaint_.stop();
      painted_.restart();
    }
    return QMainWindow::event(event);
  }

  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    owner_.Post(EVENT_CLOSEWINDOW);
  }
  void moveEvent(QMoveEvent* event) override {
    QMainWindow::moveEvent(event);
    if (isVisible() && !isMaximized()) owner_.GeometryChanged(QRect(pos(), size()));
  }
  void resizeEvent(QResizeEvent* event) override {
    QMainWindow::resizeEvent(event);
    if (isVisible() && !isMaximized()) owner_.GeometryChanged(QRect(pos(), size()));
  }

 private:
  // Twenty-five paints a second at most while batches stream.
  static constexpr qint64 kPaintIntervalMs = 40;

  void PayOwedPaint() {
    owed_ = false;
    owedPaint_.stop();
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
  }

  FrameWindow& owner_;
  bool owed_ = false;  // a paint was held back
  QElapsedTimer painted_;
  QElapsedTimer batched_;
  QTimer owedPaint_;
};

namespace {

// A status zone. Its size does not depend on its text: a fixed zone has its
// width, the first zone takes what the others leave, and both are one line
// high. So the size hint is worked out without laying the text out, and a
// new text (the load shows one per definition) costs a repaint of the zone
// and a layout pass that finds nothing to move, not a measure of the text.
class StatusZoneLabel final : public QLabel {
 public:
  using QLabel::QLabel;
  QSize sizeHint() const override { return SingleLine() ? LineSize() : QLabel::sizeHint(); }
  QSize minimumSizeHint() const override { return SingleLine() ? LineSize() : QLabel::minimumSizeHint(); }

 private:
  bool SingleLine() const { return !text().contains(QLatin1Char('\n')); }
  QSize LineSize() const {
    const QMargins margins = contentsMargins();
    const int frame = 2 * frameWidth();
    return QSize(margins.left() + margins.right() + frame,
                 fontMetrics().height() + margins.top() + margins.bottom() + frame);
  }
};

void OpenHelpFile() {
  const std::string name = HelpFile();
  const QString folder = ToQString(ResourceFolder());
  if (name.empty() || folder.isEmpty()) return;
  const QString path = QDir(folder).filePath(ToQString(name));
  if (QFileInfo(path).isFile()) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// The edit actions work on whatever field has the focus, as the standard
// edit slots of Qt's text widgets are named.
void EditFocusedField(const char* slot) {
  if (QWidget* focused = QApplication::focusWidget()) QMetaObject::invokeMethod(focused, slot);
}

}  // namespace

FrameWindow::FrameWindow(const WindowState& state) : ViewWindow(state) {
  window_ = new FrameMainWindow(*this);
  window_->setObjectName(QStringLiteral("frame%1").arg(state.id));
  area_ = new QMdiArea(window_);
  area_->setObjectName(QStringLiteral("clientArea"));
  area_->setBackground(QBrush(Qt::white));
  area_->setTabsMovable(true);
  area_->setTabsClosable(true);
  area_->setDocumentMode(true);
  window_->setCentralWidget(area_);
  menus_ = std::make_unique<RunTimeMenus>(*window_, [this](ControlNumber item, StandardAction action) {
    if (action == StandardAction::None) {
      Post(EVENT_ACCEPTED, item);
    } else {
      DoStandardAction(action);
    }
  });
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), window_, &OpenHelpFile);
  help->setContext(Qt::WindowShortcut);
  // F6 and Shift+F6 go round the menu bar, the toolbars and the client area.
  for (const auto& [key, direction] :
       {std::pair{QKeySequence(Qt::Key_F6), FocusDirection::Forward},
        std::pair{QKeySequence(Qt::SHIFT | Qt::Key_F6), FocusDirection::Backward}}) {
    auto* parts = new QShortcut(key, window_, [this, direction = direction] {
      if (window_) MoveFocusBetweenFrameParts(*window_, direction);
    });
    parts->setContext(Qt::WindowShortcut);
  }
  zoneTextTimer_.setSingleShot(true);
  QObject::connect(&zoneTextTimer_, &QTimer::timeout, [this] { ShowZoneTexts(); });
}

FrameWindow::~FrameWindow() {
  menus_.reset();
  delete window_.data();
}

QWidget* FrameWindow::Widget() const { return window_.data(); }
QMainWindow* FrameWindow::MainWindow() const { return window_.data(); }
QMdiArea* FrameWindow::Area() const { return area_.data(); }

void FrameWindow::DoStandardAction(StandardAction action) {
  switch (action) {
    case StandardAction::Cut:
      EditFocusedField("cut");
      break;
    case StandardAction::Copy:
      EditFocusedField("copy");
      break;
    case StandardAction::Paste:
      EditFocusedField("paste");
      break;
    case StandardAction::Tile:
      if (area_) area_->tileSubWindows();
      break;
    case StandardAction::Cascade:
      if (area_) area_->cascadeSubWindows();
      break;
    case StandardAction::ArrangeIcons:
      ArrangeIcons();
      break;
    case StandardAction::None:
      break;
  }
}

void FrameWindow::ArrangeIcons() {
  if (!area_) return;
  // Minimised child windows in rows along the bottom of the client area, left to right.
  const int spaceWidth = area_->viewport()->width();
  int x = 0;
  int rowBottom = area_->viewport()->height();
  int rowHeight = 0;
  for (QMdiSubWindow* child : area_->subWindowList(QMdiArea::CreationOrder)) {
    if (!child->isMinimized() || child->isHidden()) continue;
    const QSize size = child->size();
    if (x > 0 && x + size.width() > spaceWidth) {
      rowBottom -= rowHeight;
      x = 0;
      rowHeight = 0;
    }
    child->move(x, rowBottom - size.height());
    x += size.width();
    rowHeight = std::max(rowHeight, size.height());
  }
}

void FrameWindow::RemoveControl(ControlNumber number) { menus_->RemoveControl(number); }

void FrameWindow::ApplyControl(const Control& now, const Control* before) {
  menus_->ApplyControl(now, before);
}

bool FrameWindow::KeepsLastStateOf(const Control& control) const {
  return RunTimeMenus::IsMenuControl(control.type);
}

bool FrameWindow::HasOwnControl(ControlNumber number) const { return menus_->Has(number); }

void FrameWindow::BatchApplied() {
  if (window_) window_->BatchApplied();
}

QAction* FrameWindow::MenuEntry(ControlNumber number) const { return menus_->ActionOf(number); }

void FrameWindow::ApplyChildOrder(ControlNumber parent, const std::vector<ControlNumber>& children) {
  menus_->ApplyChildOrder(parent, children);
}

void FrameWindow::ApplyStatusZones(const std::vector<StatusZone>& zones) {
  // Twenty-five times a second at most, for status texts that keep changing.
  constexpr qint64 kZoneTextIntervalMs = 40;
  QStatusBar* bar = window_->statusBar();
  std::vector<std::int32_t> widths;
  for (const StatusZone& zone : zones) widths.push_back(zone.width);
  const bool rebuilt = widths != zoneWidths_;
  if (rebuilt) {
    for (QPointer<QLabel>& label : zones_) delete label.data();
    zones_.clear();
    zoneTexts_.assign(zones.size(), std::string());
    for (std::size_t i = 0; i < zones.size(); ++i) {
      auto* label = new StatusZoneLabel(bar);
      label->setObjectName(QStringLiteral("zone%1").arg(i + 1));
      label->setTextFormat(Qt::PlainText);
      label->setContentsMargins(4, 0, 4, 0);
      if (widths[i] < 0) {
        // Takes what the others leave, and never widens the frame for a long text.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        bar->addPermanentWidget(label, 1);
      } else {
        label->setFixedWidth(ToPixels(widths[i]));
        bar->addPermanentWidget(label, 0);
      }
      zones_.emplace_back(label);
    }
    zoneWidths_ = widths;
    bar->setVisible(!zones.empty());
  }
  zoneWanted_.resize(zones.size());
  for (std::size_t i = 0; i < zones.size(); ++i) zoneWanted_[i] = zones[i].text;
  const qint64 since = zoneTextsShown_.isValid() ? zoneTextsShown_.elapsed() : kZoneTextIntervalMs;
  if (rebuilt || since >= kZoneTextIntervalMs) {
    ShowZoneTexts();
  } else if (!zoneTextTimer_.isActive()) {
    zoneTextTimer_.start(static_cast<int>(kZoneTextIntervalMs - since));
  }
}

void FrameWindow::ShowZoneTexts() {
  zoneTextTimer_.stop();
  // Only the zones whose text changed are touched.
  bool shown = false;
  for (std::size_t i = 0; i < zoneWanted_.size() && i < zones_.size(); ++i) {
    if (!zones_[i] || zoneTexts_[i] == zoneWanted_[i]) continue;
    zones_[i]->setText(ToQString(zoneWanted_[i]));
    zoneTexts_[i] = zoneWanted_[i];
    shown = true;
  }
  if (shown) zoneTextsShown_.restart();
}

void FrameWindow::ApplyState(const WindowState& now, const WindowState* before) {
  if (!window_) return;
  auto changed = [&]<class T>(T WindowState::*field) { return !before || !(before->*field == now.*field); };

  if (changed(&WindowState::caption)) window_->setWindowTitle(ToQString(now.caption));
  if (changed(&WindowState::icon)) window_->setWindowIcon(IconFor(now.icon));
  if (changed(&WindowState::wallpaper) && area_) {
    const QPixmap wallpaper = BitmapFor(now.wallpaper);
    // A brush of a pixmap tiles it over the whole client area.
    area_->setBackground(wallpaper.isNull() ? QBrush(Qt::white) : QBrush(wallpaper));
  }
  if (changed(&WindowState::font)) ApplyFont(*window_, now.font);
  if (changed(&WindowState::statusZones)) ApplyStatusZones(now.statusZones);
  if (changed(&WindowState::tabBarVisible) && area_) {
    area_->setViewMode(now.tabBarVisible ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
  }
  if ((changed(&WindowState::rect) || changed(&WindowState::centered)) && !window_->isMaximized()) {
    if (now.rect.width > 0 && now.rect.height > 0)
      window_->resize(ToPixels(now.rect.width), ToPixels(now.rect.height));
    if (!now.centered) window_->move(ToPixels(now.rect.x), ToPixels(now.rect.y));
  }
  if (changed(&WindowState::visible) || changed(&WindowState::maximized)) {
    ApplyVisibility(*window_, now.visible, now.maximized);
  }
}

}  // namespace korv::qt
