// Moving the keyboard focus between the parts of the application frame, for
// a person without a mouse: F6 goes from the menu bar to each toolbar (tool
// window, docked or floating) and on to the client area, then round again;
// Shift+F6 goes the other way. In a toolbar the arrow keys move between its
// buttons, and Enter or Space presses one (ControlSurface).
#pragma once

class QMainWindow;

namespace korv::qt {

enum class FocusDirection { Forward, Backward };

void MoveFocusBetweenFrameParts(QMainWindow& frame, FocusDirection direction);

}  // namespace korv::qt
