// TOOLBARGROUP: where a floating toolbar was when its window closed, as the
// toolbar windows hand it to SF_GETTOOLBARREG by reference. 10 bytes, packed;
// the numbers are signed and little-endian. A new group is all zero.
#pragma once

#include <cstdint>

#include "platform/core/record_layout.h"

namespace qdsub1 {

#pragma pack(push, 1)

struct TOOLBARGROUP {
  std::int16_t DOCKED;  // a korv::DockState (platform/runtime/window.h)
  std::int32_t XPOS;    // x of the toolbar window
  std::int32_t YPOS;    // y of the toolbar window
};

#pragma pack(pop)

KORV_CHECK_SIZE(TOOLBARGROUP, 10);
KORV_CHECK_FIELD(TOOLBARGROUP, DOCKED, 0, 2);
KORV_CHECK_FIELD(TOOLBARGROUP, XPOS, 2, 4);
KORV_CHECK_FIELD(TOOLBARGROUP, YPOS, 6, 4);

}  // namespace qdsub1
