// How often and how lately a user chose each function from the command
// palette, so that among equally good matches their usual ones come first.
//
// Kept in the user's settings store under
//   Software\Vrim Software\Korvalin\FunctionUsage\<user id>
// as one value, "Chosen", that lists up to kUsageCap functions as
// "itemno,count,seconds" separated by ";": the item number, a count that
// fades by half every kUsageHalfLifeDays and grows by one at each choice,
// and the time of the last choice in seconds since 1970. Each choice is one
// write of that one value, as the toolbar places are kept, so a crash
// leaves the list before or after the choice, never half of it.
//
// A count that has faded below kUsageFadedOut is dropped; past the cap the
// weakest go first. Any thread may use its own FunctionUsage; two that save
// for the same user at once keep the later list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "menu/function_index.h"

namespace menu {

inline constexpr const char* kFunctionUsageKey = "Software\\Vrim Software\\Korvalin\\FunctionUsage";
inline constexpr const char* kFunctionUsageValue = "Chosen";
inline constexpr std::size_t kUsageCap = 100;
inline constexpr double kUsageHalfLifeDays = 30.0;
inline constexpr double kUsageFadedOut = 0.05;

class FunctionUsage {
 public:
  struct Use {
    std::string itemNo;
    double count = 0;  // as it stood at `lastSeconds`
    std::int64_t lastSeconds = 0;
  };

  // The user's list as stored; empty when there is none, it cannot be read,
  // or the user id cannot name a key of its own.
  static FunctionUsage Load(std::string_view userId);
  // Writes the list as the user's one value; false when it could not be written.
  bool Save(std::string_view userId) const;

  // Counts the choice of `itemNo` at `nowSeconds`, fades the others and keeps the cap.
  void Chose(std::string_view itemNo, std::int64_t nowSeconds);
  // Each function's weight at `nowSeconds`: its count faded to that time.
  UsageWeights Weights(std::int64_t nowSeconds) const;

  const std::vector<Use>& Uses() const { return uses_; }
  std::string Format() const;
  static FunctionUsage Parse(std::string_view stored);

 private:
  std::vector<Use> uses_;
};

// The key of `userId`'s list; empty when the id is blank or holds a key separator.
std::string FunctionUsageKey(std::string_view userId);

// Loads the user's list, counts the choice and saves it: one write.
bool RecordFunctionChoice(std::string_view userId, std::string_view itemNo, std::int64_t nowSeconds);

}  // namespace menu
