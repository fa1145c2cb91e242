// The Qt Widgets view: draws the window models with real widgets on the GUI
// thread (the process main thread) and turns what a person does into runtime
// events for the thread that owns the window.
//
// Threads:
// - Update, MessageBox and SetBusyCursor are called on runtime threads. Update
//   only queues the batch and returns: the batches of all threads wait in one
//   queue, in the order they came, and the GUI thread applies every batch
//   waiting in it in one go. A batch that finds the GUI thread idle wakes it;
//   after a drain the GUI thread looks again a millisecond later, and the
//   batches that come meanwhile (a load's progress, a build's menus) wake
//   nobody. The view is behind with a window from the moment it is handed a
//   batch of it until it has drawn that batch (and any others of it): a
//   thread that only yields meanwhile keeps its changes in the model. A
//   message box or busy cursor asked for after a batch is shown after the
//   batch is drawn. MessageBox waits on the calling thread until
//   the box shown on the GUI thread is answered; only that thread waits.
//   They hand their work over without calling into Qt (a queue under the
//   view's lock and a pipe that wakes the GUI thread), so the thread checker
//   sees every step of it.
// - Everything else, and every widget, lives on the GUI thread: construct the
//   view there, after the QApplication, and call WidgetFor, MenuEntryFor,
//   DrawPending and Shutdown there.
// - After Shutdown the view draws nothing and answers message boxes as the
//   headless view does, so a runtime thread still running at the end of the
//   process never waits for a widget that has gone.
#pragma once

#include "platform/runtime/view.h"

#include <functional>
#include <memory>

class QAction;
class QWidget;

namespace korv {

class QtView final : public View {
 public:
  QtView();
  ~QtView() override;
  QtView(const QtView&) = delete;
  QtView& operator=(const QtView&) = delete;

  bool Interactive() const override { return true; }
  bool DrawsOnAThreadOfItsOwn() const override { return true; }
  void Update(const WindowChanges& changes) override;
  bool Behind(WindowId window) const override;
  std::int32_t MessageBox(const MessageBoxRequest& request) override;
  void SetBusyCursor(bool busy) override;
  void CloseDownRequested() override;

  // GUI thread only. The widget that is the window with this id on screen
  // (QMainWindow, QDockWidget, QDialog, QMdiSubWindow, splash); null when the
  // view has not drawn it (yet) or it has closed.
  QWidget* WidgetFor(WindowId id) const;
  // GUI thread only. The action the frame `id` shows for its menu entry
  // `number` (a menu's own action for a menu); null when none.
  QAction* MenuEntryFor(WindowId id, ControlNumber number) const;
  // GUI thread only. Draws every batch handed over so far now; the view
  // otherwise draws a runtime thread's batches within a millisecond or so.
  void DrawPending();

  // Nobody is expected at the screen (a command-line job another program
  // started): windows are still drawn, but a message box waits for nobody; it
  // is written to standard error and takes its default button, as the
  // headless view does. Any thread.
  void SetUnattended(bool unattended);

  // Runs `job` on the GUI thread after the work handed to it before; a job
  // handed over after Shutdown never runs. Any thread.
  void RunOnGuiThread(std::function<void()> job);

  // Ends the GUI thread's event loop (exit, not quit: no window is asked to
  // close) once the work handed to it before is done. Any thread.
  void Quit();

  // GUI thread only. Answers every open message box with its default button,
  // removes every widget and restores the cursor. Later calls draw nothing.
  void Shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace korv
