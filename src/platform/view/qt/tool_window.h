// A tool window: a QDockWidget in the application frame that docks on all four
// edges and floats. Its content is a fixed-size surface of the model's width and
// height holding the window's buttons (flat tool buttons) and panels, so a tool
// window docked at the top or bottom takes only its own width and two of them
// on one edge sit side by side.
//
// The model's dock state places it; tool windows docked on one edge stand in
// the order of their models' positions, and a floating one's position counts
// from the frame's top left corner. When the user docks it elsewhere or floats
// it, the new dock state and rectangle are written into the model before
// EVENT_MOVED is posted to the owning thread, which is usually not the frame's;
// where a docked one comes to stand along its edge is written into the model
// without an event. The window manager's close of a floating one is refused.
// Without a frame (none open yet, or it has gone) the tool window floats on
// its own and joins the next frame that opens.
#pragma once

#include "platform/view/qt/view_window.h"

#include <QPointer>
#include <QTimer>

class QDockWidget;

namespace korv::qt {

class ControlSurface;
class ToolDock;

class ToolWindow final : public ViewWindow {
 public:
  ToolWindow(const WindowState& state, QMainWindow* frame);
  ~ToolWindow() override;

  QWidget* Widget() const override;
  void FrameGoing(QMainWindow& frame) override;
  void FrameCame(FrameWindow& frame) override;

  // How the dock widget came to a new place: put there (docked, floated,
  // dragged, put in order), or moved along its edge by the layout.
  enum class Moved { Placed, Along };
  // The dock widget changed place; the report follows once Qt has laid it out.
  void PlaceChanged(Moved moved);

 protected:
  void RemoveControl(ControlNumber number) override;
  void ApplyControl(const Control& now, const Control* before) override;
  void ApplyState(const WindowState& now, const WindowState* before) override;

 private:
  void Place(const WindowState& state);
  // Docked on an edge with other tool windows: puts them in the order of
  // their models' places, left to right or top to bottom.
  void ArrangeEdge();
  // True when the title bar changed, so the dock widget's size is about to change too.
  bool ShapeTitleBar();
  void ReportPlace();
  void PlacedByView();

  QPointer<QMainWindow> frame_;
  QPointer<ToolDock> dock_;
  QString caption_;
  ControlSurface* surface_ = nullptr;
  QTimer reportTimer_;
  bool placing_ = false;       // the view itself is moving the dock widget
  bool placedByView_ = false;  // the next report is of the view's own placing
  bool placedAnew_ = false;    // ... or of a new place, not a slide along the edge
};

}  // namespace korv::qt
