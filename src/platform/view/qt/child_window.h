// A child window: a QMdiSubWindow in the frame's client area holding the same
// kinds of controls as a dialog. Its close box asks the owning thread with
// EVENT_CLOSEWINDOW. It goes with its frame; without a frame it stands alone.
#pragma once

#include "platform/view/qt/view_window.h"

#include <QPointer>

class QMdiArea;

namespace korv::qt {

class ControlSurface;
class FormSubWindow;

class ChildWindow final : public ViewWindow {
 public:
  ChildWindow(const WindowState& state, QMdiArea* area);
  ~ChildWindow() override;

  QWidget* Widget() const override;

 protected:
  void RemoveControl(ControlNumber number) override;
  void ApplyControl(const Control& now, const Control* before) override;
  void ApplyState(const WindowState& now, const WindowState* before) override;

 private:
  QPointer<FormSubWindow> window_;
  ControlSurface* surface_ = nullptr;
};

}  // namespace korv::qt
