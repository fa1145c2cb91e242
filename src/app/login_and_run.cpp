#include "app/program.h"

#include "app/services.h"
#include "platform/runtime/window.h"

namespace app {

// The log-in loop and the command-line jobs are not here yet: the driver
// closes the start-up window and returns, so the program starts its modules,
// shows the splash and shuts down again in order.
void LoginAndRun() { SplashWindow().Close(); }

}  // namespace app
