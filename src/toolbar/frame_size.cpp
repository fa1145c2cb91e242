/*
 * Defines the two shared sizes once; both start at zero.
 */
#include "toolbar/frame_size.h"

namespace toolbar {

std::atomic<std::int32_t> FrameWidth{0};
std::atomic<std::int32_t> FrameHeight{0};

}  // namespace toolbar
