// The view: what draws the window models and turns a person's input into
// runtime events. Two implementations exist: the Qt Widgets view, and the
// headless view that draws nothing (tests, command-line jobs without a display).
//
// Runtime threads call Update when they flush their windows' changes (when
// they yield or wait for an event); the view must not block them for long.
// MessageBox is the one call that waits: it returns when the box is answered.
#pragma once

#include "platform/runtime/window.h"

#include <memory>
#include <string>

namespace korv {

// One window unit is this many pixels (before the screen's own scaling), in
// both directions: the frame's 309 by 191 units open at 618 by 382 pixels.
inline constexpr double kPixelsPerWindowUnit = 2.0;

enum class MessageIcon : std::int32_t { None, Information, Warning, Question, Error };

// Buttons of a message box, as a set of bits; the result is one of them.
inline constexpr std::int32_t BUTTON_OK = 1;
inline constexpr std::int32_t BUTTON_YES = 2;
inline constexpr std::int32_t BUTTON_NO = 4;
inline constexpr std::int32_t BUTTON_CANCEL = 8;
inline constexpr std::int32_t BUTTON_ABORT = 16;
inline constexpr std::int32_t BUTTON_RETRY = 32;
inline constexpr std::int32_t BUTTON_IGNORE = 64;

struct MessageBoxRequest {
  std::string text;
  std::string caption;
  MessageIcon icon = MessageIcon::None;
  std::int32_t buttons = BUTTON_OK;
  std::int32_t defaultButton = BUTTON_OK;
};

class View {
 public:
  virtual ~View() = default;
  // True when a person can answer windows (a display is there).
  virtual bool Interactive() const = 0;
  // True when the view draws what it is handed on a thread of its own, which
  // then keeps a processor busy while runtime threads change their windows.
  virtual bool DrawsOnAThreadOfItsOwn() const { return false; }
  virtual void Update(const WindowChanges& changes) = 0;
  // True while the view has not yet drawn every batch it was handed for the
  // window. A runtime thread that yields then keeps that window's changes
  // in the model for a later batch (see Yield), so batches do not pile up
  // while the view is behind. Any thread; it must not wait for the view.
  virtual bool Behind(WindowId window) const { return false; }
  virtual std::int32_t MessageBox(const MessageBoxRequest& request) = 0;
  virtual void SetBusyCursor(bool busy) = 0;
  virtual void SetApplicationProperty(std::int32_t property, const PropertyValue& value) {}
  // The program has been asked to close (a signal, the session ending): every
  // message box open now, and every one asked for from now on, is answered at
  // once with its cancel answer (CancelAnswer), so no thread waits for a
  // person while the windows close. Any thread.
  virtual void CloseDownRequested() {}
};

// The answer of a box given up without a choice, as Escape would: Cancel,
// else No, else the default button.
std::int32_t CancelAnswer(const MessageBoxRequest& request);

// The process view. Until one is installed, a headless view is used.
View& CurrentView();
void InstallView(std::shared_ptr<View> view);

}  // namespace korv
