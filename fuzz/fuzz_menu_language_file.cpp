// The menu language file: its own quick reader gives every item number the
// text the settings files' reader gives for it, whatever the file holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "menu/menu_language_file.h"
#include "platform/runtime/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const menu::MenuLanguageTable table = menu::MenuLanguageTable::Parse(file);
  const korv::IniDocument document = korv::IniDocument::Parse(file);
  for (const std::string& section : document.Sections()) {
    for (const std::string& key : document.Keys(section)) {
      FUZZ_CHECK(table.Value(key) == document.Value(menu::kMenuLanguageSection, key));
    }
  }
  for (const std::string_view probe : {"001000", "1", "", "menu"}) {
    FUZZ_CHECK(table.Value(probe) == document.Value(menu::kMenuLanguageSection, probe));
  }
  return 0;
}
