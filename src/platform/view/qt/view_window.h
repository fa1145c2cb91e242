// The widgets that show one window model, and the way back from them: what a
// person does to them becomes runtime events for the thread that owns the window.
//
// One ViewWindow exists per open window the Qt view has heard of. It lives on
// the GUI thread, is made from the window's first batch of changes and removed
// by the batch that says the window has closed. Each kind of window (frame,
// tool window, dialog, child window, splash) derives from it and makes its own
// widgets; this class applies a batch in the order the model promises:
// removed controls, created or changed controls, the order of children, and
// last the window state, so a window is shown only once its controls are there.
//
// A derived class's widget may be deleted by Qt before the ViewWindow (a child
// window goes with its frame); Widget() is then null and batches are ignored
// until the close removes the ViewWindow too.
#pragma once

#include "platform/runtime/window.h"

#include <QRect>
#include <QString>
#include <QTimer>

#include <map>
#include <optional>
#include <vector>

class QMainWindow;
class QWidget;

namespace korv::qt {

class FrameWindow;

class ViewWindow {
 public:
  explicit ViewWindow(const WindowState& state);
  virtual ~ViewWindow();
  ViewWindow(const ViewWindow&) = delete;
  ViewWindow& operator=(const ViewWindow&) = delete;

  WindowId Id() const { return id_; }
  ThreadNumber Thread() const { return thread_; }
  WindowKind Kind() const { return kind_; }

  // The widget that is the window on screen (QMainWindow, QDockWidget, QDialog,
  // QMdiSubWindow or the splash); null once Qt has deleted it.
  virtual QWidget* Widget() const = 0;

  void Apply(const WindowChanges& changes);

  // The application frame is about to go away / has just appeared. Windows that
  // live inside it move out of it or into it.
  virtual void FrameGoing(QMainWindow& frame) {}
  virtual void FrameCame(FrameWindow& frame) {}

  // Input, turned into events for the owning thread.
  void Post(std::int32_t code, ControlNumber control = 0) const;
  // The user changed an entry's text: the model hears it before any event is posted.
  void EntryEdited(ControlNumber number, const QString& text);
  // The user moved a list's selection (row from 1, 0 for none): the model
  // hears it, then EVENT_NEWSELECTION is posted.
  void ListSelected(ControlNumber number, std::int32_t row);
  // Escape with nothing in the window to press: closes the window if its model says so.
  void EscapePressed() const;
  // The widget was moved or resized, in the units of the model's geometry. The
  // model is written at once; EVENT_MOVED and EVENT_SIZED follow once the
  // change has come to rest, so a drag does not flood the owning thread.
  void GeometryChanged(const QRect& pixels);

 protected:
  virtual void RemoveControl(ControlNumber number) = 0;
  // `before` is the control as last applied, null for a new one, and always
  // null for a control whose last state the window keeps itself.
  virtual void ApplyControl(const Control& now, const Control* before) = 0;
  // Whether the window keeps what it needs of the control's last state
  // itself, so the view keeps no copy: a frame's menu entries, which may
  // number tens of thousands.
  virtual bool KeepsLastStateOf(const Control& control) const { return false; }
  // Whether the window has the control of that number among those.
  virtual bool HasOwnControl(ControlNumber number) const { return false; }
  virtual void ApplyChildOrder(ControlNumber parent, const std::vector<ControlNumber>& children) {}
  // `before` is the state as last applied (or as the user left it), null the first time.
  virtual void ApplyState(const WindowState& now, const WindowState* before) = 0;

  // True while a batch is applied: geometry changes then come from the model, not the user.
  bool Applying() const { return applying_; }
  // What the widgets show now; derived classes correct it after the user moved something.
  std::optional<WindowState>& Shown() { return shown_; }

 private:
  void PostGeometryEvents();

  const WindowId id_;
  const ThreadNumber thread_;
  const WindowKind kind_;
  bool applying_ = false;
  std::optional<WindowState> shown_;
  std::map<ControlNumber, Control> controls_;
  QTimer geometryTimer_;
  bool movedPending_ = false;
  bool sizedPending_ = false;
};

}  // namespace korv::qt
