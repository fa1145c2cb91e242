#include "toolbar/toolbar_error_manager.h"

#include <atomic>

namespace toolbar {
namespace {

// Set on the main thread, read on the toolbar threads.
std::atomic<korv::ErrorClass*> gErrors{nullptr};

}  // namespace

void SetToolbarErrorManager(korv::ErrorClass* errors) { gErrors = errors; }
korv::ErrorClass* ToolbarErrorManager() { return gErrors.load(); }

}  // namespace toolbar
