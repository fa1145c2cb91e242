// The frame's size, as the frame last measured it, for the toolbar windows:
// a saved toolbar position is only used while it still lies inside the frame.
//
// Written by the frame's thread (when its window opens and on its first
// timer tick, before it starts the toolbars) and read by the toolbar threads;
// plain numbers shared without a lock, hence atomic.
#pragma once

#include <atomic>
#include <cstdint>

namespace toolbar {

// In window units, the units of the toolbar positions. 0 until the frame opens.
extern std::atomic<std::int32_t> FrameWidth;
extern std::atomic<std::int32_t> FrameHeight;

}  // namespace toolbar
