// The client area of a dialog, child window, tool window or splash: the
// window's String, Entry, Button, Line and Panel controls as widgets at the
// model's positions (window units times kPixelsPerWindowUnit).
//
// The keyboard works the same in every such window: Enter presses the default
// button, Escape the cancel button, and without one Escape closes the window
// when its model says so. In a tool window the arrow keys move between the
// buttons and Enter presses the focused one. A button showing only an icon is
// named for assistive technology by its tooltip. Clicks, completed entries and those keys become
// events for the window's owning thread through its ViewWindow.
#pragma once

#include "platform/runtime/control.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <map>

class QAbstractButton;

namespace korv::qt {

class ViewWindow;

// Buttons of tool windows are tool buttons; everywhere else push buttons.
enum class ButtonLook { Push, Tool };

class ControlSurface final : public QWidget {
 public:
  ControlSurface(ViewWindow& owner, ButtonLook look, QWidget* parent = nullptr);

  // The window's size from its model; the surface asks its window for this much.
  void SetModelSize(QSize pixels);
  QSize sizeHint() const override { return modelSize_; }
  QSize minimumSizeHint() const override { return modelSize_; }

  void RemoveControl(ControlNumber number);
  void ApplyControl(const Control& now, const Control* before);
  QWidget* ControlWidget(ControlNumber number) const;

  // The keys a window's own handling passes on (a dialog's Escape).
  void PressEnter();
  void PressEscape();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Up, Down, Page Up and Page Down in an entry that steers a list go to the list.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* MakeWidget(const Control& control);
  QAbstractButton* ButtonWithFlag(bool ControlDetails::*flag) const;
  // The buttons a person can reach, left to right.
  QList<QAbstractButton*> ButtonsInOrder() const;
  // Moves the focus from the focused button to the one `step` further, round the ends.
  bool MoveAmongButtons(int step);

  ViewWindow& owner_;
  const ButtonLook look_;
  QSize modelSize_;
  struct Shown {
    QPointer<QWidget> widget;
    Control control;
  };
  std::map<ControlNumber, Shown> controls_;
  bool showingModelText_ = false;  // an entry is being given the model's text
};

}  // namespace korv::qt
