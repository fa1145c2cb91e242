// Application-wide services of the window runtime: message boxes, the busy
// cursor, the help file and application properties. Safe to call from any
// runtime thread.
#pragma once

#include "platform/runtime/view.h"
#include "platform/runtime/window.h"

#include <optional>
#include <string>

namespace korv {

// Shows a message box and waits for the answer (one of the BUTTON_ bits). Without
// a person to answer, the text goes to standard error and the default button is taken.
std::int32_t Message(const std::string& text, const std::string& caption = {},
                     MessageIcon icon = MessageIcon::None, std::int32_t buttons = BUTTON_OK,
                     std::int32_t defaultButton = 0);

// The busy cursor for the whole application.
void SetBusyCursor(bool busy);
bool BusyCursor();

// The application's help file, opened by F1 in the Qt view.
void SetHelpFile(std::string name);
std::string HelpFile();

// The folder holding the program's own resources (window definitions, icons,
// the wallpaper); an icon or bitmap named "~name" is looked up there.
void SetResourceFolder(std::string folder);
std::string ResourceFolder();

// What the installed view is, recorded by InstallView (view.cpp) so that code
// above the runtime asks the runtime rather than the view: a person can
// answer windows (a display is there); the view draws on a thread of its own,
// which then keeps a processor busy while runtime threads change their
// windows. Both false until a view is installed (the headless view). Any
// thread.
bool ViewIsInteractive();
bool ViewDrawsOnAThreadOfItsOwn();

// Application-wide runtime properties by number.
void SetApplicationProperty(std::int32_t property, PropertyValue value);
std::optional<PropertyValue> ApplicationProperty(std::int32_t property);

}  // namespace korv
