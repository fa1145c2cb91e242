// MainMenu: the application frame the user works in after logging in.
#pragma once

#include "modules/qdsub1/command_line_group.h"

namespace frame {

// Opens the frame for the logged-in user, runs it to its end and returns when
// it has been closed.
void MainMenu(qdsub1::COMMANDLINEGROUP& group);

}  // namespace frame
