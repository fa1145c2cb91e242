/*
 * Formats a date as text, slicing the day name from the caller's fixed-width list and taking the
 * month from a built-in English table.
 */
#include "frame/status_date.h"

#include <array>
#include <chrono>
#include <string_view>

#include "platform/core/text.h"

namespace frame {
namespace {

constexpr std::size_t kDayNameWidth = 9;
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string StatusDateText(korv::Date date, const korv::FixedText<63>& dayNames) {
  const std::chrono::weekday weekday{date};
  const std::chrono::year_month_day day{date};
  // c_encoding() runs from 0 for Sunday to 6 for Saturday, so Wednesday is 3 and its name starts
  // at 27.
  const std::string_view name =
      korv::ClipRight(dayNames.view().substr(weekday.c_encoding() * kDayNameWidth, kDayNameWidth));
  // month() counts from 1 and the table from 0: February is 2 and reads kMonths[1].
  return std::string(name) + ", " + std::to_string(static_cast<unsigned>(day.day())) + " " +
         std::string(kMonths[static_cast<unsigned>(day.month()) - 1]) + " " +
         std::to_string(static_cast<int>(day.year()));
}

}  // namespace frame
