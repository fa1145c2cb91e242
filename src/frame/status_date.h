// The date the frame shows in status zone 2: today's day name, ", " and the
// date as day, three-letter month and four-digit year ("Wednesday, 7 Feb 2024").
#pragma once

#include <string>

#include "platform/core/fixed_text.h"
#include "platform/runtime/clock.h"

namespace frame {

// The entry of `dayNames` (seven names of 9 characters, Sunday first) for the
// weekday of `date`, without its trailing blanks, then ", " and the date.
std::string StatusDateText(korv::Date date, const korv::FixedText<63>& dayNames);

}  // namespace frame
