// The frame's timer duties, as pure rules the tick applies: the e-mail
// interval from the user's preference, the time since the last check across
// midnight, and the order in which the two toolbar threads start.
#pragma once

#include "modules/qdsub1/toolbar_group.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace frame {

// Where the user's e-mail preference is kept in the registry store.
inline constexpr const char* kUserPreferenceKey = "Software\\Vrim Software\\Korvalin\\UserPreference";
inline constexpr const char* kEmailCodeValue = "AutoCheckEmailCode";
inline constexpr const char* kEmailTimeValue = "AutoCheckEmailTime";

inline constexpr std::int16_t kMailCheckProcedure = 203;    // of QDMAIL
inline constexpr std::int16_t kAlarmThreadProcedure = 305;  // of QDTX3
inline constexpr std::int16_t kWorkPlaceProcedure = 3;      // of QDTX3

// Hundredths of a second of one unit of the codes S, M and H; nullopt for
// "N" and any other code (case counts: "m" is no code).
std::optional<std::int32_t> EmailUnit(char code);

// The interval in hundredths: `amount` units, in signed 32-bit arithmetic;
// a negative result counts as 0.
std::int32_t EmailInterval(std::int32_t unit, std::int32_t amount);

// Hundredths of a second from `earlier` to `now` on the time-of-day clock,
// which restarts at midnight: a reading below the earlier one is on the next day.
std::int32_t ElapsedSince(std::int32_t earlier, std::int32_t now);

// True when the external-program toolbar starts first: both toolbars docked
// on the same horizontal edge with the user toolbar further right.
bool ExternalToolbarFirst(const qdsub1::TOOLBARGROUP& toolbar1, const qdsub1::TOOLBARGROUP& toolbar2);

}  // namespace frame
