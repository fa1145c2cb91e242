/*
 * Keeps Qt widgets in line with the controls of a window's model. ApplyControl makes a widget the
 * first time it meets a control number, then sets the properties that differ from the earlier
 * state. The map controls_ holds the widget beside the state last applied, and the event code
 * looks up flags such as steers or defaultButton there when a key or an edit arrives. What the
 * user does goes the other way, as calls and posted events on the owner window. Enter, Escape and
 * a toolbar's arrow keys are handled in keyPressEvent, once the focused widget has let them pass.
 */
#include "platform/view/qt/control_surface.h"

#include "platform/view/qt/list_control.h"
#include "platform/view/qt/qt_convert.h"
#include "platform/view/qt/view_resources.h"
#include "platform/view/qt/view_window.h"

#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace korv::qt {
namespace {

QString ObjectName(ControlNumber number) { return QStringLiteral("control%1").arg(number); }

// An icon fills most of its button, with room for the button's frame.
QSize IconSizeFor(const QRect& button) {
  // A button of 60 by 40 gets an icon of 28 (40 - 12); one of 24 by 24 would get 12 and is raised
  // to 16.
  const int side = std::max(16, std::min(button.width(), button.height()) - 12);
  return QSize(side, side);
}

// A tooltip is shown as the runtime's tooltips always were: without the "&"
// accelerator marks that a menu text carries ("&&" shows one "&"), so a
// button whose tooltip is its function's menu text reads "New Customer...".
QString TooltipText(const std::string& tooltip) {
  const QString text = ToQString(tooltip);
  QString shown;
  shown.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Steps over the mark and copies what follows it unseen, so "&&" leaves one "&" and is not
    // taken for two marks. An "&" at the very end has nothing to mark and is kept.
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

// "Ctrl+K; F3" as Qt's key sequences.
QList<QKeySequence> KeysOf(const std::string& shortcut) {
  QList<QKeySequence> keys;
  // Empty parts and parts that give no key are left out: "Ctrl+K;; F3" gives two sequences. Their
  // order counts, since the first becomes the button's own shortcut.
  for (const QString& part : ToQString(shortcut).split(u';', Qt::SkipEmptyParts)) {
    const QKeySequence sequence(part.trimmed());
    if (!sequence.isEmpty()) keys.push_back(sequence);
  }
  return keys;
}

// Left, Right, Home and End are not among them, so they still move the cursor in an entry that
// steers a list.
bool IsListKey(int key) {
  return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

// The longer side gives the direction: 100 by 2 is a horizontal line, 2 by 100 a vertical one, and
// a square counts as horizontal.
void ShapeLine(QFrame& line, const Rect& rect) {
  line.setFrameShape(rect.width >= rect.height ? QFrame::HLine : QFrame::VLine);
  line.setFrameShadow(QFrame::Sunken);
}

}  // namespace

ControlSurface::ControlSurface(ViewWindow& owner, ButtonLook look, QWidget* parent)
    : QWidget(parent), owner_(owner), look_(look) {}

// updateGeometry tells the parent that the wanted size has changed; an equal size is dropped early
// to spare a new layout.
void ControlSurface::SetModelSize(QSize pixels) {
  if (pixels == modelSize_) return;
  modelSize_ = pixels;
  updateGeometry();
}

// Makes the bare widget and its connections; ApplyControl enters it in controls_ and sets the
// rest. The handlers capture the control's number and not the Control, which may be replaced by a
// later state while the widget lives on.
QWidget* ControlSurface::MakeWidget(const Control& control) {
  const ControlNumber number = control.number;
  switch (control.type) {
    case ControlType::String: {
      auto* label = new QLabel(this);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      return label;
    }
    case ControlType::Entry: {
      auto* entry = new QLineEdit(this);
      // Every change of the text is written back, whoever made it (typing,
      // pasting, an input method, assistive technology setting the text),
      // except the view's own while it shows the model's text, which the
      // model has already. A text set from outside counts as edited, so the
      // entry is reported complete as a typed one is.
      connect(entry, &QLineEdit::textChanged, this, [this, entry, number](const QString& text) {
        if (showingModelText_) return;
        entry->setModified(true);
        owner_.EntryEdited(number, text);
        // The flag is looked up at the time of the edit, because the model may change it after the
        // entry was made. EntryEdited comes before the post, so the new text goes ahead of the
        // event that tells of it.
        if (auto it = controls_.find(number);
            it != controls_.end() && it->second.control.Details().reportsEdits) {
          owner_.Post(EVENT_CHANGED, number);
        }
      });
      // The arrow keys of an entry that steers a list move the list's selection.
      entry->installEventFilter(this);
      connect(entry, &QLineEdit::editingFinished, this, [this, entry, number] {
        // Qt signals the end of editing on Enter and again when the focus leaves. The modified
        // flag makes that one event for an edit: typing, Enter and then Tab post EVENT_ACCEPTED
        // once, and passing through an untouched entry posts nothing.
        if (!entry->isModified()) return;
        entry->setModified(false);
        owner_.Post(EVENT_ACCEPTED, number);
      });
      return entry;
    }
    case ControlType::Button: {
      QAbstractButton* button = nullptr;
      if (look_ == ButtonLook::Tool) {
        button = new QToolButton(this);
      } else {
        auto* push = new QPushButton(this);
        // Enter is the surface's business, so a focused button does not take it for itself.
        push->setAutoDefault(false);
        button = push;
      }
      connect(button, &QAbstractButton::clicked, this,
              [this, number] { owner_.Post(EVENT_ACCEPTED, number); });
      return button;
    }
    case ControlType::Line: {
      auto* line = new QFrame(this);
      ShapeLine(*line, control.Details().rect);
      return line;
    }
    case ControlType::List: {
      auto* list = new ListControl(this);
      // Moving the selection is passed on as a row number, while opening a row posts the same
      // event as a button's click.
      list->SelectedByUser = [this, number](std::int32_t row) { owner_.ListSelected(number, row); };
      list->ActivatedByUser = [this, number] { owner_.Post(EVENT_ACCEPTED, number); };
      return list;
    }
    case ControlType::Panel: {
      auto* panel = new QFrame(this);
      panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
      panel->setLineWidth(1);
      return panel;
    }
    default:
      return nullptr;  // menus belong to a frame's menu bar, not to a surface
  }
}

void ControlSurface::RemoveControl(ControlNumber number) {
  auto it = controls_.find(number);
  if (it == controls_.end()) return;
  // Deleting the widget also ends its connections and its event filter. If it is gone already, the
  // pointer is null and just the map entry is removed.
  delete it->second.widget.data();
  controls_.erase(it);
}

void ControlSurface::ApplyControl(const Control& now, const Control* before) {
  auto it = controls_.find(now.number);
  if (it == controls_.end()) {
    QWidget* widget = MakeWidget(now);
    // A type without a widget is not entered in controls_, so a later call for it ends here again.
    if (!widget) return;
    widget->setObjectName(ObjectName(now.number));
    it = controls_.emplace(now.number, Shown{widget, now}).first;
    // A new widget has nothing applied yet, so an earlier state from the caller must not hide
    // properties as unchanged.
    before = nullptr;
  }
  QWidget* widget = it->second.widget;
  // Stored even for flags that set nothing on the widget, such as steers, reportsEdits and
  // cancelButton: the event code reads them from here.
  it->second.control = now;
  if (!widget) return;
  const ControlDetails& details = now.Details();
  auto changed = [&]<class T>(T Control::*field) { return !before || !(before->*field == now.*field); };
  auto changedDetail = [&]<class T>(T ControlDetails::*field) {
    return !before || !(before->Details().*field == details.*field);
  };

  if (changedDetail(&ControlDetails::rect)) {
    const QRect pixels = ToPixels(details.rect);
    // A rectangle without a width or height gives the position alone, and the widget takes its
    // natural size.
    if (pixels.width() > 0 && pixels.height() > 0) {
      widget->setGeometry(pixels);
    } else {
      widget->adjustSize();
      widget->move(pixels.topLeft());
    }
    // Labels and panels are QFrames too, so the control's type is checked as well as the widget's
    // class.
    if (auto* line = qobject_cast<QFrame*>(widget); line && now.type == ControlType::Line)
      ShapeLine(*line, details.rect);
  }
  if (changedDetail(&ControlDetails::font)) ApplyFont(*widget, details.font);
  if (changedDetail(&ControlDetails::tooltip)) widget->setToolTip(TooltipText(details.tooltip));
  if (now.type == ControlType::Button &&
      (changedDetail(&ControlDetails::tooltip) || changed(&Control::text))) {
    // A button that shows only an icon is named for assistive technology by
    // the function its tooltip names, as its menu entry reads without "&".
    widget->setAccessibleName(now.text.empty() ? TooltipText(details.tooltip) : QString());
    widget->setAccessibleDescription(TooltipText(details.tooltip));
  }

  if (auto* list = dynamic_cast<ListControl*>(widget)) {
    if (changed(&Control::text)) list->setAccessibleName(ToQString(now.text));
    if (changedDetail(&ControlDetails::rows)) list->SetRows(details.rows);
    if (changedDetail(&ControlDetails::clickOpens)) list->SetClickOpens(details.clickOpens);
    // The selection is an index into the rows, so it is set after them, and set again when the
    // rows change even if the index is the same.
    if (changedDetail(&ControlDetails::rows) || changedDetail(&ControlDetails::selected))
      list->SetSelected(details.selected);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    if (changed(&Control::text)) {
      label->setText(ToQString(now.text));
      // The size was fitted before this text was set, so a label without a width is measured
      // again.
      if (details.rect.width <= 0) label->adjustSize();
    }
  } else if (auto* entry = qobject_cast<QLineEdit*>(widget)) {
    if (changedDetail(&ControlDetails::password))
      entry->setEchoMode(details.password ? QLineEdit::Password : QLineEdit::Normal);
    // Text that the user typed comes back from the model equal to what the entry shows. Setting it
    // again would move the cursor to the end, so equal text is left alone. The flag around setText
    // keeps textChanged from sending the model's own text back as an edit.
    if (changedDetail(&ControlDetails::value) && entry->text() != ToQString(details.value)) {
      showingModelText_ = true;
      entry->setText(ToQString(details.value));
      showingModelText_ = false;
    }
    // An entry's text is its name for assistive technology and its hint while empty.
    if (changed(&Control::text)) {
      entry->setAccessibleName(ToQString(now.text));
      entry->setPlaceholderText(ToQString(now.text));
    }
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    if (changed(&Control::text)) button->setText(ToQString(now.text));
    if (changedDetail(&ControlDetails::icon)) button->setIcon(IconFor(details.icon));
    if (changedDetail(&ControlDetails::shortcut)) {
      // A button has one shortcut of its own; further keys press it through actions.
      const QList<QKeySequence> keys = KeysOf(details.shortcut);
      // For "Ctrl+K; F3" the button itself takes Ctrl+K and F3 becomes an action below. An empty
      // list clears the old shortcut.
      button->setShortcut(keys.isEmpty() ? QKeySequence() : keys.front());
      // Removes the actions of the earlier shortcut, whose keys would otherwise go on pressing the
      // button. actions() returns a list of its own, so removing from the button does not disturb
      // the loop.
      for (QAction* action : button->actions()) {
        button->removeAction(action);
        delete action;
      }
      for (qsizetype i = 1; i < keys.size(); ++i) {
        auto* more = new QAction(button);
        more->setShortcut(keys[i]);
        connect(more, &QAction::triggered, button, &QAbstractButton::click);
        button->addAction(more);
      }
    }
    // Measures the widget and not the model's rectangle, so a button at its natural size gets a
    // fitting icon too. The geometry must have been set by now.
    if (changedDetail(&ControlDetails::rect)) button->setIconSize(IconSizeFor(widget->geometry()));
    if (auto* tool = qobject_cast<QToolButton*>(button)) {
      if (changedDetail(&ControlDetails::flat)) tool->setAutoRaise(details.flat);
    } else if (auto* push = qobject_cast<QPushButton*>(button)) {
      if (changedDetail(&ControlDetails::flat)) push->setFlat(details.flat);
      if (changedDetail(&ControlDetails::defaultButton)) push->setDefault(details.defaultButton);
    }
  }

  // Comes last, so a new widget appears with its place and contents already set.
  if (changed(&Control::visible)) widget->setVisible(now.visible);
}

QWidget* ControlSurface::ControlWidget(ControlNumber number) const {
  auto it = controls_.find(number);
  return it == controls_.end() ? nullptr : it->second.widget.data();
}

// Finds the first button in the map's order that has the flag and can be pressed now; hidden and
// disabled ones are passed over. isVisibleTo asks about the button within this surface, so the
// answer does not depend on the window being shown.
QAbstractButton* ControlSurface::ButtonWithFlag(bool ControlDetails::*flag) const {
  for (const auto& [number, shown] : controls_) {
    if (shown.control.type != ControlType::Button || !(shown.control.Details().*flag)) continue;
    auto* button = qobject_cast<QAbstractButton*>(shown.widget.data());
    if (button && button->isVisibleTo(this) && button->isEnabled()) return button;
  }
  return nullptr;
}

void ControlSurface::PressEnter() {
  if (QAbstractButton* button = ButtonWithFlag(&ControlDetails::defaultButton)) button->click();
}

void ControlSurface::PressEscape() {
  if (QAbstractButton* button = ButtonWithFlag(&ControlDetails::cancelButton)) {
    button->click();
  } else {
    // With no cancel button that can be pressed, the window decides what Escape does.
    owner_.EscapePressed();
  }
}

QList<QAbstractButton*> ControlSurface::ButtonsInOrder() const {
  QList<QAbstractButton*> buttons;
  for (const auto& [number, shown] : controls_) {
    auto* button = qobject_cast<QAbstractButton*>(shown.widget.data());
    if (button && button->isVisibleTo(this) && button->isEnabled()) buttons << button;
  }
  std::stable_sort(buttons.begin(), buttons.end(), [](const QAbstractButton* a, const QAbstractButton* b) {
    // Goes by x first, then y: buttons at (40, 0), (10, 30) and (10, 0) come out as (10, 0), (10,
    // 30), (40, 0). A row thus runs from left to right and a column from top to bottom.
    return a->x() != b->x() ? a->x() < b->x() : a->y() < b->y();
  });
  return buttons;
}

bool ControlSurface::MoveAmongButtons(int step) {
  const QList<QAbstractButton*> buttons = ButtonsInOrder();
  const qsizetype now = buttons.indexOf(qobject_cast<QAbstractButton*>(focusWidget()));
  // The focus is not on a usable button; false lets the caller treat the key in the ordinary way.
  if (now < 0) return false;
  // Adding the size keeps the sum from going below zero. With four buttons, a step back from 0
  // gives (0 - 1 + 4) % 4 = 3, and a step on from 3 gives 0.
  const qsizetype next = (now + step + buttons.size()) % buttons.size();
  buttons[next]->setFocus(Qt::TabFocusReason);
  return true;
}

// Sees the events of the entries before they do. Returning true keeps the key from the entry after
// the list has had it; the focus stays in the entry, so the user can go on typing.
bool ControlSurface::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (!IsListKey(key->key())) return QWidget::eventFilter(watched, event);
  for (const auto& [number, shown] : controls_) {
    if (shown.widget != watched || shown.control.Details().steers == 0) continue;
    QWidget* list = ControlWidget(shown.control.Details().steers);
    // The steered list has no widget here, so the entry gets the key itself.
    if (list == nullptr) break;
    QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
    // sendEvent delivers before it returns, so the copy can live on the stack.
    QCoreApplication::sendEvent(list, &copy);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void ControlSurface::keyPressEvent(QKeyEvent* event) {
  // In a toolbar the arrows go from button to button, and Enter presses the
  // one that has the focus (Space does, as on every button).
  if (look_ == ButtonLook::Tool && event->modifiers() == Qt::NoModifier) {
    const int key = event->key();
    if ((key == Qt::Key_Left || key == Qt::Key_Up) && MoveAmongButtons(-1)) return event->accept();
    if ((key == Qt::Key_Right || key == Qt::Key_Down) && MoveAmongButtons(1)) return event->accept();
  }
  // Must come before the switch below, where Enter would press the default button instead of the
  // focused one. The keypad modifier is let through because the keypad's Enter carries it.
  if (auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
      look_ == ButtonLook::Tool && focused &&
      (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      !(event->modifiers() & ~Qt::KeypadModifier)) {
    focused->click();
    event->accept();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter with Ctrl, Shift or Alt is not a press of the default button; it goes on to the base
      // class.
      if (event->modifiers() & ~Qt::KeypadModifier) break;
      PressEnter();
      event->accept();
      return;
    case Qt::Key_Escape:
      if (event->modifiers() != Qt::NoModifier) break;
      PressEscape();
      event->accept();
      return;
    default:
      break;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace korv::qt
