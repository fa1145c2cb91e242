#include "platform/view/qt/view_window.h"

#include "platform/runtime/thread.h"
#include "platform/view/qt/qt_convert.h"

#include <QWidget>

namespace korv::qt {
namespace {

// How long a moved or resized window must stay put before the owning thread hears of it.
constexpr int kGeometrySettleMs = 100;

// Blocking updates costs a repaint of the whole window when they are enabled
// again; a batch that changes one thing is cheaper drawn as it is.
bool WorthBlockingUpdates(const WindowChanges& changes) {
  return changes.controls.size() + changes.removed.size() > 1 || !changes.childOrder.empty();
}

}  // namespace

ViewWindow::ViewWindow(const WindowState& state) : id_(state.id), thread_(state.thread), kind_(state.kind) {
  geometryTimer_.setSingleShot(true);
  geometryTimer_.setInterval(kGeometrySettleMs);
  QObject::connect(&geometryTimer_, &QTimer::timeout, [this] { PostGeometryEvents(); });
}

ViewWindow::~ViewWindow() = default;

void ViewWindow::Apply(const WindowChanges& changes) {
  QWidget* widget = Widget();
  if (!widget) return;
  applying_ = true;
  const bool block = WorthBlockingUpdates(changes) && widget->updatesEnabled();
  if (block) widget->setUpdatesEnabled(false);

  for (ControlNumber number : changes.removed) {
    if (controls_.erase(number) != 0 || HasOwnControl(number)) RemoveControl(number);
  }
  for (const Control& control : changes.controls) {
    if (KeepsLastStateOf(control)) {
      // Made again as another type, it is the view's again.
      if (controls_.erase(control.number) != 0) RemoveControl(control.number);
      ApplyControl(control, nullptr);
      continue;
    }
    if (HasOwnControl(control.number)) RemoveControl(control.number);
    auto it = controls_.find(control.number);
    const Control* before = nullptr;
    if (it != controls_.end()) {
      // A number destroyed and made again as another type within one batch.
      if (it->second.type == control.type) {
        before = &it->second;
      } else {
        RemoveControl(control.number);
      }
    }
    ApplyControl(control, before);
    if (it != controls_.end()) {
      it->second = control;
    } else {
      // New controls mostly come as the highest numbers yet: the hint makes
      // their insert constant time.
      controls_.emplace_hint(controls_.end(), control.number, control);
    }
  }
  for (const auto& [parent, children] : changes.childOrder) ApplyChildOrder(parent, children);
  if (changes.stateChanged || !shown_) {
    ApplyState(changes.state, shown_ ? &*shown_ : nullptr);
    shown_ = changes.state;
  }

  if (block) widget->setUpdatesEnabled(true);
  applying_ = false;
}

void ViewWindow::Post(std::int32_t code, ControlNumber control) const {
  PostEvent(Event{code, id_, control}, thread_);
}

void ViewWindow::EntryEdited(ControlNumber number, const QString& text) {
  std::string value = ToStdString(text);
  Window::WithWindow(id_, [&](Window& window) { window.ApplyEntryFromView(number, value); });
  // The model now holds the user's text; a later batch that sets another text is a real change.
  if (auto it = controls_.find(number); it != controls_.end())
    it->second.EditDetails().value = std::move(value);
}

void ViewWindow::ListSelected(ControlNumber number, std::int32_t row) {
  Window::WithWindow(id_, [&](Window& window) { window.ApplyListSelectionFromView(number, row); });
  if (auto it = controls_.find(number); it != controls_.end()) it->second.EditDetails().selected = row;
  Post(EVENT_NEWSELECTION, number);
}

void ViewWindow::EscapePressed() const {
  bool closes = false;
  Window::WithWindow(id_, [&](Window& window) { closes = window.EscapeCloses(); });
  if (closes) Post(EVENT_CLOSEWINDOW);
}

void ViewWindow::GeometryChanged(const QRect& pixels) {
  if (applying_ || !shown_) return;
  const Rect rect = ToUnits(pixels);
  Rect& known = shown_->rect;
  if (rect == known && !shown_->centered) return;
  movedPending_ = movedPending_ || rect.x != known.x || rect.y != known.y || shown_->centered;
  sizedPending_ = sizedPending_ || rect.width != known.width || rect.height != known.height;
  known = rect;
  shown_->centered = false;
  Window::WithWindow(id_, [&](Window& window) { window.ApplyGeometryFromView(rect); });
  geometryTimer_.start();
}

void ViewWindow::PostGeometryEvents() {
  if (movedPending_) Post(EVENT_MOVED);
  if (sizedPending_) Post(EVENT_SIZED);
  movedPending_ = sizedPending_ = false;
}

}  // namespace korv::qt
