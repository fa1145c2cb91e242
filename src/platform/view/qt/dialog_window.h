// A dialog: a top-level window of strings, entries, buttons, lines and panels
// at the model's positions. It is never modal to the GUI thread: the owning
// runtime thread's accept loop is what waits for the user, and other threads'
// windows go on working meanwhile. It stands over the frame when there is one.
//
// The close box and Escape (when the model lets Escape close) post
// EVENT_CLOSEWINDOW; the widget goes when the model has closed.
#pragma once

#include "platform/view/qt/view_window.h"

#include <QPointer>

namespace korv::qt {

class ControlSurface;
class FormDialog;

class DialogWindow final : public ViewWindow {
 public:
  DialogWindow(const WindowState& state, QWidget* frame);
  ~DialogWindow() override;

  QWidget* Widget() const override;
  ControlSurface& Surface() const { return *surface_; }
  void FrameGoing(QMainWindow& frame) override;

 protected:
  void RemoveControl(ControlNumber number) override;
  void ApplyControl(const Control& now, const Control* before) override;
  void ApplyState(const WindowState& now, const WindowState* before) override;

 private:
  QPointer<FormDialog> dialog_;
  ControlSurface* surface_ = nullptr;
};

}  // namespace korv::qt
