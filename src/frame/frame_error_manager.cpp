/*
 * Holds one process-wide pointer, null until set and atomic so threads can share it; nothing here
 * deletes it.
 */
#include "frame/frame_error_manager.h"

#include <atomic>

namespace frame {
namespace {

std::atomic<korv::ErrorClass*> gErrors{nullptr};

}  // namespace

void SetFrameErrorManager(korv::ErrorClass* errors) { gErrors = errors; }
korv::ErrorClass* FrameErrorManager() { return gErrors.load(); }

}  // namespace frame
