// The language table must answer exactly as the launcher's settings files do
// for the same file, since users edit it with the same tools and rules.
#include "menu/menu_language_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/ini_file.h"

namespace menu {
namespace {

// Loads fixture files into the language table and compares its answers with those of
// IniFile::Read, key by key, and with fixed texts.
std::string FixturePath(const std::string& name) { return std::string(KORV_TEST_FIXTURES) + "/" + name; }

TEST(MenuLanguageTable, GivesTheSameValuesAsTheSettingsFileRules) {
  const std::string path = FixturePath("menu_lang_rules.txt");
  const std::optional<MenuLanguageTable> table = MenuLanguageTable::Load(path);
  ASSERT_TRUE(table.has_value());
  for (const std::string& key :
       std::vector<std::string>{"001000", "001100", "001200", "key", "KEY", "001300", "001400", "001500",
                                "no equals here", "999999", " 001000 "}) {
    // An absent key gives no value in the table but the default text in the settings file reader.
    // This marker makes the two comparable, and a blank value stays distinct from an absent one.
    const std::string missing = "\x01missing";
    const std::string expected = korv::IniFile::Read(path, kMenuLanguageSection, key, missing);
    const std::optional<std::string> value = table->Value(key);
    EXPECT_EQ(value.value_or(missing), expected) << key;
  }
  EXPECT_EQ(table->Value("001000"), "File|&Datei");
  EXPECT_EQ(table->Value("001100"), "  Quoted  ");
  EXPECT_EQ(table->Value("Key"), "first");
  EXPECT_EQ(table->Value("001400"), std::nullopt);
}

TEST(MenuLanguageTable, ReadsAWindowsFileAsWindows1252) {
  const std::optional<MenuLanguageTable> table = MenuLanguageTable::Load(FixturePath("menu_lang_1252.txt"));
  ASSERT_TRUE(table.has_value());
  // The table answers in UTF-8: the capital A with diaeresis is the single byte C4 in Windows-1252
  // and the pair C3 84 here.
  EXPECT_EQ(table->Value("001000"), "\xC3\x84nderung|&\xC3\x84ndern");
  EXPECT_FALSE(MenuLanguageTable::Load(FixturePath("no_such_file.txt")).has_value());
}

}  // namespace
}  // namespace menu
