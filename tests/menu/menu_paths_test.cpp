/*
 * Checks how MenuIniPath and SystemFilePath join a data path and a name into a file in the system
 * folder, and that both return no path when the name is unfit.
 */
#include "menu/menu_paths.h"

#include <gtest/gtest.h>

#include <vector>

namespace menu {
namespace {

const std::string kSep(1, kPathSeparator);

TEST(MenuPaths, TheUsersMenuSettingsFileIsInTheSystemFolder) {
  // Blanks after the user name are dropped, so "anna   " also gives anna.ini.
  EXPECT_EQ(MenuIniPath("/srv/korvalin/data/", "anna   "), "/srv/korvalin/data/system" + kSep + "anna.ini");
  EXPECT_EQ(MenuIniPath("/srv/korvalin/data", "anna"), "/srv/korvalin/data/system" + kSep + "anna.ini")
      << "a data path without its closing separator names the same folder";
  EXPECT_EQ(SystemFilePath("/d/", "menu_lang.txt"), "/d/system" + kSep + "menu_lang.txt");
}

TEST(MenuPaths, ANameThatWouldLeaveTheSystemFolderGivesNoFile) {
  // The explicit length 5 keeps the embedded zero byte; without it the string would end as "an".
  for (const std::string& name :
       std::vector<std::string>{"", "   ", "../anna", "..", "a..b", ".hidden", "sub/anna", "sub\\anna",
                                "c:anna", std::string("an\0na", 5)}) {
    EXPECT_EQ(MenuIniPath("/d/", name), std::nullopt) << name;
    EXPECT_EQ(SystemFilePath("/d/", name), std::nullopt) << name;
  }
  EXPECT_EQ(MenuIniPath("", "anna"), std::nullopt) << "without a data path there is no system folder";
}

}  // namespace
}  // namespace menu
