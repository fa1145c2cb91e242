// Journal lines for the services module's own functions, beside the lines
// the module's exports write for INIT, KILL and entry calls:
//
//   {"module":"QDSUB1","service":"LOGIN","program":"korvapp.exe","user":"ann","thread":1}
//
// written before the service runs. Callers pass only what is safe for a
// plain-text file anyone with the user's rights can read: never a password.
#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

namespace qdsub1 {

inline constexpr std::string_view kModuleName = "QDSUB1";

using JournalField = std::pair<std::string_view, std::string_view>;

void JournalService(std::string_view service, std::initializer_list<JournalField> fields = {});

}  // namespace qdsub1
