#include "frame/main_menu.h"

namespace frame {

// The frame window is not built yet: the log-in driver's loop goes straight
// back to the log-in window.
void MainMenu(qdsub1::COMMANDLINEGROUP& group) {}

}  // namespace frame
