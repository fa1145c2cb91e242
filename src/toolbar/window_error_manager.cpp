#include "toolbar/window_error_manager.h"

#include <atomic>

namespace toolbar {
namespace {

// Set on the main thread, read on the frame's and the toolbars' threads.
std::atomic<korv::ErrorClass*> gErrors{nullptr};

}  // namespace

void SetWindowErrorManager(korv::ErrorClass* errors) { gErrors = errors; }
korv::ErrorClass* WindowErrorManager() { return gErrors.load(); }

}  // namespace toolbar
