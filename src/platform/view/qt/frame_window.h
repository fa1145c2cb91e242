// The application frame: a QMainWindow whose client area is a QMdiArea with
// the frame's wallpaper, whose menu bar is built at run time from the model's
// Menu and Item controls, with a status bar of the model's zones and, when
// the model asks for it, a tab bar over the child windows.
//
// Closing the frame (close box, Alt+F4) does not close the widget: the owning
// thread is asked with EVENT_CLOSEWINDOW, and the widget goes when the model
// has closed. F1 opens the application's help file; F6 and Shift+F6 move the
// keyboard focus between the menu bar, the toolbars and the client area.
#pragma once

#include "platform/view/qt/view_window.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMdiArea;

namespace korv::qt {

class FrameMainWindow;
class RunTimeMenus;

class FrameWindow final : public ViewWindow {
 public:
  explicit FrameWindow(const WindowState& state);
  ~FrameWindow() override;

  QWidget* Widget() const override;
  QMainWindow* MainWindow() const;
  QMdiArea* Area() const;

  // The action of the menu entry with this control number (a menu's own
  // action for a menu); null when the frame shows none.
  QAction* MenuEntry(ControlNumber number) const;

  // Says that the view has just drawn a batch: while batches keep coming,
  // the frame is painted at most twenty-five times a second.
  void BatchApplied();
  // What a menu item with a standard action does, without troubling a runtime thread.
  void DoStandardAction(StandardAction action);

 protected:
  void RemoveControl(ControlNumber number) override;
  void ApplyControl(const Control& now, const Control* before) override;
  bool KeepsLastStateOf(const Control& control) const override;
  bool HasOwnControl(ControlNumber number) const override;
  void ApplyChildOrder(ControlNumber parent, const std::vector<ControlNumber>& children) override;
  void ApplyState(const WindowState& now, const WindowState* before) override;

 private:
  void ApplyStatusZones(const std::vector<StatusZone>& zones);
  // Puts the wanted zone texts into the labels.
  void ShowZoneTexts();
  void ArrangeIcons();

  QPointer<FrameMainWindow> window_;
  QPointer<QMdiArea> area_;
  std::unique_ptr<RunTimeMenus> menus_;
  std::vector<QPointer<QLabel>> zones_;
  std::vector<std::int32_t> zoneWidths_;
  std::vector<std::string> zoneTexts_;   // as last shown
  std::vector<std::string> zoneWanted_;  // as the model has them
  // A status text that changes faster than anyone can read (a progress text
  // per definition while a large menu loads) is drawn at most once per
  // interval, the latest one; the first change after a pause shows at once.
  QElapsedTimer zoneTextsShown_;
  QTimer zoneTextTimer_;
};

}  // namespace korv::qt
