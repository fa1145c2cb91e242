#include "platform/view/qt/frame_focus.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>

#include <algorithm>

namespace korv::qt {
namespace {

// The first button of a tool window's content (not of its title bar), left to right.
QAbstractButton* FirstButton(const QWidget& content) {
  QList<QAbstractButton*> buttons = content.findChildren<QAbstractButton*>();
  buttons.removeIf(
      [](const QAbstractButton* button) { return !button->isVisible() || !button->isEnabled(); });
  if (buttons.isEmpty()) return nullptr;
  return *std::min_element(buttons.begin(), buttons.end(),
                           [](const QAbstractButton* a, const QAbstractButton* b) {
                             return a->x() != b->x() ? a->x() < b->x() : a->y() < b->y();
                           });
}

// The frame's parts in the order F6 visits them: the menu bar (nullptr
// stands for it), the tool windows as they stand, docked ones before
// floating ones, and the client area.
QList<QWidget*> Parts(QMainWindow& frame) {
  QList<QWidget*> parts;
  const QMenuBar* bar = frame.menuWidget() ? qobject_cast<QMenuBar*>(frame.menuWidget()) : nullptr;
  if (bar && bar->isVisible() && !bar->actions().isEmpty()) parts << nullptr;
  QList<QDockWidget*> docks;
  for (QDockWidget* dock : frame.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
    if (dock->isVisible() && dock->widget() && FirstButton(*dock->widget())) docks << dock;
  }
  std::stable_sort(docks.begin(), docks.end(), [](const QDockWidget* a, const QDockWidget* b) {
    const QPoint at = a->mapToGlobal(QPoint(0, 0));
    const QPoint bt = b->mapToGlobal(QPoint(0, 0));
    if (a->isFloating() != b->isFloating()) return b->isFloating();
    return at.y() != bt.y() ? at.y() < bt.y() : at.x() < bt.x();
  });
  for (QDockWidget* dock : docks) parts << dock;
  if (frame.centralWidget()) parts << frame.centralWidget();
  return parts;
}

// The part that has the focus now; the client area when none has.
qsizetype CurrentPart(QMainWindow& frame, const QList<QWidget*>& parts) {
  const auto* bar = qobject_cast<QMenuBar*>(frame.menuWidget());
  if (bar && (bar->hasFocus() || (bar->activeAction() && !QApplication::activePopupWidget()))) {
    return parts.indexOf(nullptr);
  }
  const QWidget* focused = QApplication::focusWidget();
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (parts[i] && focused && (parts[i] == focused || parts[i]->isAncestorOf(focused))) return i;
  }
  return parts.indexOf(frame.centralWidget());
}

void FocusPart(QMainWindow& frame, QWidget* part) {
  if (part == nullptr) {
    // The menu bar takes the keyboard as it does when Alt is pressed and
    // released alone: its first entry highlighted, no menu open yet.
    frame.activateWindow();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(&frame, &press);
    QApplication::sendEvent(&frame, &release);
    return;
  }
  if (auto* dock = qobject_cast<QDockWidget*>(part)) {
    if (QAbstractButton* button = dock->widget() ? FirstButton(*dock->widget()) : nullptr) {
      if (dock->isFloating()) dock->activateWindow();
      button->setFocus(Qt::ShortcutFocusReason);
    }
    return;
  }
  frame.activateWindow();
  if (auto* area = qobject_cast<QMdiArea*>(part);
      area && area->activeSubWindow() && area->activeSubWindow()->widget()) {
    area->activeSubWindow()->widget()->setFocus(Qt::ShortcutFocusReason);
  } else {
    part->setFocus(Qt::ShortcutFocusReason);
  }
}

}  // namespace

void MoveFocusBetweenFrameParts(QMainWindow& frame, FocusDirection direction) {
  const QList<QWidget*> parts = Parts(frame);
  if (parts.isEmpty()) return;
  const qsizetype size = parts.size();
  const qsizetype now = std::max<qsizetype>(CurrentPart(frame, parts), 0);
  // Leaving the menu bar ends its keyboard mode.
  if (auto* bar = qobject_cast<QMenuBar*>(frame.menuWidget()); bar && bar->activeAction())
    bar->setActiveAction(nullptr);
  const qsizetype next = direction == FocusDirection::Forward ? (now + 1) % size : (now + size - 1) % size;
  FocusPart(frame, parts[next]);
}

}  // namespace korv::qt
