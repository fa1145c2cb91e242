// The start-up window: caption-less, centred on the screen, showing its String
// controls in their own fonts, sizes and colours while the launcher loads.
#pragma once

#include "platform/view/qt/view_window.h"

#include <QPointer>

class QFrame;

namespace korv::qt {

class ControlSurface;

class SplashWindow final : public ViewWindow {
 public:
  explicit SplashWindow(const WindowState& state);
  ~SplashWindow() override;

  QWidget* Widget() const override;

 protected:
  void RemoveControl(ControlNumber number) override;
  void ApplyControl(const Control& now, const Control* before) override;
  void ApplyState(const WindowState& now, const WindowState* before) override;

 private:
  void Centre();

  QPointer<QFrame> window_;
  ControlSurface* surface_ = nullptr;
};

}  // namespace korv::qt
