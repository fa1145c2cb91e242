// The menu language file: translated menu texts by item number, read once
// per menu load and then looked up per definition.
//
// The file is an INI file with the same reading rules as every settings file
// of the launcher (korv::IniDocument): names case-insensitive and trimmed,
// ';' comments, the first section of a name and the first key of a name win,
// values trimmed and unquoted, UTF-8 or else Windows-1252. Only its section
// "Menu" is kept, indexed, because a large installation translates tens of
// thousands of entries and a search through the lines per entry would make
// loading the menus quadratic.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace menu {

inline constexpr std::string_view kMenuLanguageSection = "Menu";

class MenuLanguageTable {
 public:
  // nullopt when the file is missing or unreadable.
  static std::optional<MenuLanguageTable> Load(const std::string& path);
  // The same from the file's bytes.
  static MenuLanguageTable Parse(std::string_view bytes);

  // The value of key `itemNo` in section "Menu", as IniFile::Read gives it.
  std::optional<std::string> Value(std::string_view itemNo) const;
  // The keys of section "Menu" as Value compares them (folded, trimmed), in
  // byte order; KeyFor(itemNo) is the key Value looks `itemNo` up by.
  std::vector<std::string> Keys() const;
  static std::string KeyFor(std::string_view itemNo);

 private:
  std::unordered_map<std::string, std::string> values_;  // by folded key
};

}  // namespace menu
