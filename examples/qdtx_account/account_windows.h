// The windows this module opens, each on a runtime thread of its own, so the
// frame and the toolbars stay usable while one is open. KILL and Log Off
// close them the way their close box would.
#pragma once

#include <chrono>
#include <functional>

namespace qdtx_account {

// Runs `window` (a procedure that opens a window and returns when it is
// closed) on a new runtime thread. Throws when no thread can be started.
void StartWindowThread(std::function<void()> window);

// Asks every open window of the module to close and waits for their threads;
// false when one did not end within `deadline`.
bool CloseAllWindows(std::chrono::milliseconds deadline);

// Change Password (procedure 111) and About (procedure 450).
void RunChangePasswordWindow();
void RunAboutWindow();

}  // namespace qdtx_account
