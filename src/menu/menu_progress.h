// The small "Status" window shown while the menus are built, and the two
// program-wide texts of the menu system: ProgressText, which that window
// shows, and OsVersionText, the operating system's description that decides
// whether the window is used at all.
//
// Prepared before anything else at start-up (PrepareMenuProgressWindow) and
// released at exit (ReleaseMenuProgressWindow), on the main thread, before
// and after every runtime thread.
#pragma once

#include "platform/core/fixed_text.h"

#include <string>

namespace korv {
class Window;
}

namespace menu {

extern korv::FixedText<50> ProgressText;
extern korv::FixedText<100> OsVersionText;

// Blanks ProgressText, prepares the window from its definition "gn11" with its
// string bound to ProgressText, and blanks OsVersionText. The reason when the
// definition could not be read; empty when it worked.
std::string PrepareMenuProgressWindow();
void ReleaseMenuProgressWindow();
// The prepared window; nullptr when it could not be prepared.
korv::Window* MenuProgressWindow();
// Copies ProgressText into the window's string, as the binding does.
void ShowProgressText();

}  // namespace menu
