/*
 * Builds a service's journal line in full, then hands it over in one call.
 */
#include "modules/qdsub1/service_journal_p.h"

#include <string>

#include "modules/sdk/journal.h"
#include "platform/runtime/thread.h"

namespace qdsub1 {

void JournalService(std::string_view service, std::initializer_list<JournalField> fields) {
  // Saves building the line when no journal is named.
  if (!korv::journal::Enabled()) return;
  std::string line = "{\"module\":\"";
  korv::journal::AppendJsonText(line, kModuleName);
  line += "\",\"service\":\"";
  korv::journal::AppendJsonText(line, service);
  line += '"';
  // Each field brings its own leading comma, as in ,"user":"ann", so an empty list still gives
  // valid JSON.
  for (const auto& [name, value] : fields) {
    line += ",\"";
    korv::journal::AppendJsonText(line, name);
    line += "\":\"";
    korv::journal::AppendJsonText(line, value);
    line += '"';
  }
  line += ",\"thread\":" + std::to_string(korv::CurrentThreadNumber()) + "}\n";
  korv::journal::AppendLine(line);
}

}  // namespace qdsub1
