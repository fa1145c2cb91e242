// Loading the menu definitions: which definitions are kept for the user's
// system positions, the toolbar list, translation, the menu template
// switches, the tree, and the progress shown while it runs.
#include "menu/menu_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/menu_paths.h"
#include "menu/menu_test_support.h"
#include "platform/runtime/ini_file.h"
#include "support/packed_field.h"

using korv::testing::Field;

namespace menu::test {
namespace {

using MenuLoader = MenuInstallationTest;

// Puts definitions, menu templates and settings files in place, runs Load and reads back what it
// leaves: ITEMQ, the toolbar list, the tree, the message boxes and the status texts. A definition
// has to pass the filters to enter ITEMQ; there it also gets its translated name and its switch,
// and the tree is made from the rows kept. Input must be written before Load. A further Load
// starts its lists again, so several tests compare cases on the same definitions.
TEST_F(MenuLoader, KeepsTheDefinitionsOfTheSelectedPositionsByTheirSystemMask) {
  Define({
      {.progid = "001000", .parent = "1", .name = "&File", .sysmask = "1111110"},
      {.progid = "001100", .parent = "1", .name = "Position 7", .sysmask = "0000001"},
      {.progid = "001200", .parent = "1", .name = "Every position", .sysmask = "1111111111"},
      {.progid = "001300", .parent = "1", .name = "Position 1 only", .sysmask = "1"},
      {.progid = "001400", .parent = "1", .name = "Position 40", .sysmask = std::string(39, '0') + "1"},
      {.progid = "001500", .parent = "1", .name = "Another type", .sysmask = "1111111", .type = "SM2"},
  });
  // Character n of the mask, counted from 1, answers for position n: 7 finds the final 0 of
  // "1111110" and drops 001000, while 1 finds a 1 there and keeps it. A 0 in the selection is
  // skipped without ending it, as {0, 7} shows. 001500 appears in no result, although its mask
  // covers 1 and 7, because its type is SM2.
  const struct {
    std::vector<std::int16_t> selected;
    std::vector<std::string> loaded;
  } cases[] = {
      {{7}, {"001100", "001200"}},
      {{7, 0, 0}, {"001100", "001200"}},
      {{1}, {"001000", "001200", "001300"}},
      {{0, 7}, {"001100", "001200"}},
      {{40}, {"001400"}},
      {{41}, {}},
      {{-3}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    Load(c.selected);
    EXPECT_EQ(ItemNumbers(), c.loaded) << ::testing::PrintToString(c.selected);
  }
  // A count beyond the list reads only the list.
  const std::vector<std::int16_t> one = {7};
  MenuManager.LoadMenuItems(frame_, "SM1", 10, one);
  EXPECT_EQ(ItemNumbers(), (std::vector<std::string>{"001100", "001200"}));
}

// The toolbar list and ITEMQ are filtered separately. A hidden row, or one whose mask does not
// fit, stays out of ITEMQ but is still listed as a toolbar function if its toolbar value is
// exactly 1. 004400 with 1.0001 is the reverse: kept as an item and left off the toolbar.
TEST_F(MenuLoader, ListsEveryToolbarFunctionOfEachScanWhateverItsMenuEntry) {
  Define({
      {.progid = "004100",
       .parent = "004000",
       .name = "Orders",
       .sysmask = "0000001",
       .toolbar = "1",
       .defsetup = "1",
       .iconno = "12.75",
       .iconfile = "orders.ico",
       .dllname = "qdop",
       .dllprocno = 305},
      {.progid = "004200", .parent = "004000", .name = "Hidden toolbar", .hidden = 1, .toolbar = "1"},
      {.progid = "004300", .parent = "004000", .name = "Other system", .sysmask = "1", .toolbar = "1"},
      {.progid = "004400", .parent = "004000", .name = "Almost", .toolbar = "1.0001"},
      {.progid = "004500", .parent = "004000", .name = "Alarms", .toolbar = "1"},
  });
  Load({41});
  EXPECT_EQ(Items().Records(), 0u) << "a position beyond 40 keeps no definition";
  EXPECT_EQ(Toolbar().Records(), 4u) << "but still lists the toolbar functions";

  Load({0});
  EXPECT_EQ(Toolbar().Records(), 0u) << "a position of 0 reads nothing";

  // Two selected positions mean two scans. Each adds the toolbar functions again, giving 4 x 2
  // rows, while an item number already in ITEMQ is not added twice.
  Load({7, 7});
  std::vector<std::string> names;
  for (const ToolbarRow& row : Toolbar()) names.push_back(row.MENUNAME.str());
  EXPECT_EQ(names, (std::vector<std::string>{"Alarms", "Alarms", "Hidden toolbar", "Hidden toolbar", "Orders",
                                             "Orders", "Other system", "Other system"}));
  EXPECT_EQ(ItemNumbers(), (std::vector<std::string>{"004100", "004400", "004500"}));
  // No row has parent 1, so there is no top-level menu for a tree to start from.
  EXPECT_EQ(Tree().Records(), 0u);

  // Rows are counted from 1 and sorted by name, so two rows for Alarms and two for Hidden toolbar
  // put the first one for Orders at 5.
  const ToolbarRow orders = Toolbar().Get(5);
  EXPECT_EQ(orders.PROGID, "004100");
  EXPECT_EQ(orders.PROGEXE, "qdop");
  EXPECT_EQ(orders.PROGEXEPARAM, "305");
  EXPECT_EQ(Field(orders.ICONNO), 12);
  EXPECT_EQ(orders.ICONNAME, "~orders.ico");
  EXPECT_EQ(Field(orders.DEFSETUP), 1);
  EXPECT_TRUE(orders.MENUDESC.blank());
}

// Reading follows sortdesc, not the order of definition: A is read before B and C, which then find
// the number taken.
TEST_F(MenuLoader, TheFirstDefinitionOfAnItemNumberInSortOrderWins) {
  Define({
      {.progid = "001000", .parent = "1", .name = "Read second", .sortdesc = "B"},
      {.progid = "001000", .parent = "1", .name = "Read first", .sortdesc = "A"},
      {.progid = "001000", .parent = "1", .name = "Read third", .sortdesc = "C"},
  });
  Load();
  ASSERT_EQ(Items().Records(), 1u);
  EXPECT_EQ(Item("001000").MENUNAME, "Read first");
}

TEST_F(MenuLoader, AnItemNumberReadAgainAfterOthersIsStillADuplicate) {
  // Ascending item numbers at first, then one read before, one new below
  // them all, and another one read before.
  Define({
      {.progid = "001000", .parent = "1", .name = "A", .sortdesc = "A"},
      {.progid = "001100", .parent = "1", .name = "B", .sortdesc = "B"},
      {.progid = "001200", .parent = "1", .name = "C", .sortdesc = "C"},
      {.progid = "001100", .parent = "1", .name = "B again", .sortdesc = "D"},
      {.progid = "000900", .parent = "1", .name = "E", .sortdesc = "E"},
      {.progid = "001200", .parent = "1", .name = "C again", .sortdesc = "F"},
  });
  // Comparing with the row read just before would not be enough: 001100 returns after 001200, and
  // 001200 after 000900. Both have to be found among all the rows kept so far, which leaves four
  // of the six.
  Load();
  ASSERT_EQ(Items().Records(), 4u);
  EXPECT_EQ(Item("000900").MENUNAME, "E");
  EXPECT_EQ(Item("001000").MENUNAME, "A");
  EXPECT_EQ(Item("001100").MENUNAME, "B");
  EXPECT_EQ(Item("001200").MENUNAME, "C");
}

TEST_F(MenuLoader, FillsTheItemRowFromTheDefinition) {
  // The name has 50 + 11 = 61 characters, one more than MENUNAME keeps, so the final 9 is lost.
  // MENUNAMEDEF keeps the first 40.
  Define({{.progid = "001010",
           .parent = "001000",
           .name = std::string(50, 'n') + "&0123456789",
           .menutype = 3,
           .itempos = 4,
           .dllname = "qdcrm",
           .dllprocno = 17,
           .funcno = 99}});
  Execute("UPDATE sysconf SET kv_basic = 1, kv_personal = 2.5");
  Load();
  const ItemRow row = Item("001010");
  EXPECT_EQ(Field(row.MENUTYPE), 3);
  EXPECT_EQ(Field(row.ITEMPOS), 4);
  EXPECT_EQ(row.MENUNAME.str(), std::string(50, 'n') + "&012345678");
  EXPECT_EQ(row.MENUNAMEDEF.str(), std::string(40, 'n'));
  EXPECT_EQ(row.UPPERLEVELMENUID, "001000");
  EXPECT_EQ(Field(row.FUNCNO), 99);
  EXPECT_EQ(row.DLLNAME, "qdcrm");
  EXPECT_EQ(Field(row.DLLPROCNO), 17);
  EXPECT_EQ(Field(row.KV_BASIC), 1);
  EXPECT_EQ(Field(row.KV_PERSONAL), 2);
  // Loading makes no controls, so both numbers stay 0 until the menus are built.
  EXPECT_EQ(Field(row.ITEMFEQ), 0);
  EXPECT_EQ(Field(row.PARENTFEQ), 0);
  EXPECT_EQ(Field(row.ACTIVATE), 1);
}

TEST_F(MenuLoader, TranslatesTheNamesThroughTheUsersLanguageFile) {
  WriteSystemFile("anna.ini", "[Language]\nMenu=1\nMenuLanguageFile=menu_de.txt\n");
  // A value with a bar gives the text after it, as "&Datei" for 001100; one without a bar is the
  // translation as a whole, as "Datei" for 001000.
  WriteSystemFile("menu_de.txt",
                  "[Menu]\n001000=Datei\n001100=File|&Datei\n001200=File|\n001300=&Same\n001500=\n"
                  "001600=Edit|Bearbeiten|mehr\n");
  Define({
      {.progid = "001000", .parent = "1", .name = "&File"},
      {.progid = "001100", .parent = "1", .name = "&File"},
      {.progid = "001200", .parent = "1", .name = std::string(45, 'L')},
      {.progid = "001300", .parent = "1", .name = "&Same"},
      {.progid = "001400", .parent = "1", .name = "Not in the file"},
      {.progid = "001500", .parent = "1", .name = "Blank value"},
      {.progid = "001600", .parent = "1", .name = "Edit"},
  });
  Load();
  EXPECT_EQ(Item("001000").MENUNAME, "Datei");
  EXPECT_EQ(Item("001100").MENUNAME, "&Datei");
  // The 45 letters come back as 40, the length that MENUNAMEDEF keeps.
  EXPECT_EQ(Item("001200").MENUNAME.str(), std::string(40, 'L'))
      << "an empty translation gives the definition's name";
  EXPECT_EQ(Item("001300").MENUNAME, "&Same");
  EXPECT_EQ(Item("001400").MENUNAME, "Not in the file");
  EXPECT_EQ(Item("001500").MENUNAME, "Blank value");
  EXPECT_EQ(Item("001600").MENUNAME, "Bearbeiten|mehr") << "only the first bar separates";
  EXPECT_EQ(Item("001100").MENUNAMEDEF, "&File");
  EXPECT_TRUE(view_->Boxes().empty());
}

TEST_F(MenuLoader, AMissingLanguageFileIsReportedOnceAndTheNamesStay) {
  // Translation is on but no MenuLanguageFile is named, so the default menu_lang.txt is looked
  // for.
  WriteSystemFile("anna.ini", "[Language]\nMenu=1\n");
  Define({{.progid = "001000", .parent = "1", .name = "&File"}});
  Load();
  EXPECT_EQ(Item("001000").MENUNAME, "&File");
  const auto boxes = view_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Information Window");
  EXPECT_EQ(boxes[0].icon, korv::MessageIcon::Information);
  EXPECT_EQ(boxes[0].buttons, korv::BUTTON_OK);
  EXPECT_EQ(boxes[0].text, "Cannot find menu language file " + dataPath_ + "system" + kPathSeparator +
                               "menu_lang.txt\nDefault english language will be used.");

  // Translation off, or no settings file at all: no message.
  for (const std::string settings : {"[Language]\nMenu=0\n", ""}) {
    WriteSystemFile("anna.ini", settings);
    Load();
  }
  // The view collects boxes over all three loads, so a count of 1 means that the last two added
  // none.
  EXPECT_EQ(view_->Boxes().size(), 1u);
}

TEST_F(MenuLoader, AUserIdThatLeavesTheSystemFolderReadsNoSettings) {
  // A settings file beside the system folder that would switch translation on.
  std::ofstream(dataPath_ + "evil.ini") << "[Language]\nMenu=1\n";
  GV::CSYSTEM.SysUserId = "../evil";
  Define({{.progid = "001000", .parent = "1", .name = "&File"}});
  Load();
  // Had evil.ini been read, its Menu=1 would have led to a message about the missing
  // menu_lang.txt, as in the test above. The absence of a box therefore shows that the settings
  // were not used.
  EXPECT_TRUE(view_->Boxes().empty());
  EXPECT_EQ(Item("001000").MENUNAME, "&File");
}

TEST_F(MenuLoader, ALanguageFileNameThatLeavesTheSystemFolderIsNotRead) {
  std::ofstream(dataPath_ + "outside.txt") << "[Menu]\n001000=Datei\n";
  WriteSystemFile("anna.ini", "[Language]\nMenu=1\nMenuLanguageFile=../outside.txt\n");
  Define({{.progid = "001000", .parent = "1", .name = "&File"}});
  Load();
  EXPECT_EQ(Item("001000").MENUNAME, "&File");
  // A name that is refused is reported like a missing file, with one box.
  EXPECT_EQ(view_->Boxes().size(), 1u);
}

TEST_F(MenuLoader, TheMenuTemplateSwitchesEntriesOnAndOff) {
  Define({
      {.progid = "001000", .parent = "1", .name = "No template"},
      {.progid = "001100", .parent = "1", .name = "Off"},
      {.progid = "001200", .parent = "1", .name = "On"},
      {.progid = "001300", .parent = "1", .name = "Fraction"},
      {.progid = "12345678901234567890", .parent = "1", .name = "Long item number"},
  });
  // ACTIVATE takes the whole-number part of the template's value: 2 stays 2, and 0.5 becomes 0,
  // which switches the entry off. An entry without a template gets 1.
  Template("001100", "0");
  Template("001200", "2");
  Template("001300", "0.5");
  Template("123456789012345", "0");
  Load();
  EXPECT_EQ(Field(Item("001000").ACTIVATE), 1);
  EXPECT_EQ(Field(Item("001100").ACTIVATE), 0);
  EXPECT_EQ(Field(Item("001200").ACTIVATE), 2);
  EXPECT_EQ(Field(Item("001300").ACTIVATE), 0) << "whole numbers are truncated";
  EXPECT_EQ(Field(Item("12345678901234567890").ACTIVATE), 0)
      << "the template is found by the first 15 characters";
}

TEST_F(MenuLoader, AnUnreadableTemplateRowSwitchesOnlyItsOwnEntryOn) {
  Define({
      {.progid = "000500", .parent = "1", .name = "Damaged template"},
      {.progid = "001000", .parent = "1", .name = "Off after the damaged one"},
  });
  Execute("INSERT INTO sysdef (type, code, value) VALUES ('TPL', '000500', 'not a number')");
  Template("001000", "0");
  Load();
  // A value that is no number counts like a missing template, hence 1.
  EXPECT_EQ(Field(Item("000500").ACTIVATE), 1);
  EXPECT_EQ(Field(Item("001000").ACTIVATE), 0);
}

// Each entry is followed by everything below it before its next sibling: 001050 and its chain down
// to 001055 stand before 001100, though 001100 is defined earlier. 009000 and 009100 lead up to no
// top-level menu and are left out.
TEST_F(MenuLoader, ListsTheTreeDepthFirstWithItsColoursAndPlainTexts) {
  Define({
      {.progid = "001000", .parent = "1", .name = "&File", .menutype = 1},
      {.progid = "001100", .parent = "001000", .name = "&Print && Send"},
      {.progid = "001050", .parent = "001000", .name = "&Recent", .menutype = 1},
      {.progid = "001051", .parent = "001050", .name = "Level 3", .menutype = 1},
      {.progid = "001052", .parent = "001051", .name = "Level 4", .menutype = 1},
      {.progid = "001053", .parent = "001052", .name = "Level 5", .menutype = 1},
      {.progid = "001054", .parent = "001053", .name = "Level 6", .menutype = 1},
      {.progid = "001055", .parent = "001054", .name = "Level 7"},
      {.progid = "000500", .parent = "1", .name = "&Start", .menutype = 1},
      {.progid = "009000", .parent = "", .name = "No parent"},
      {.progid = "009100", .parent = "777777", .name = "Unknown parent"},
  });
  Load();
  // COLORNFG follows the level: 2 to 6 have colours of their own, while 1 and 7 are both 0x000000.
  // In DISPLAY_LINE a single & is dropped and a double one becomes one, so "&Print && Send" reads
  // "Print & Send".
  const struct {
    const char* itemNo;
    int level;
    std::int32_t color;
    const char* line;
  } expected[] = {
      {"000500", 1, 0x000000, "Start"},        {"001000", 1, 0x000000, "File"},
      {"001050", 2, 0xFF0000, "Recent"},       {"001051", 3, 0x000080, "Level 3"},
      {"001052", 4, 0x008000, "Level 4"},      {"001053", 5, 0xFF00FF, "Level 5"},
      {"001054", 6, 0x800080, "Level 6"},      {"001055", 7, 0x000000, "Level 7"},
      {"001100", 2, 0xFF0000, "Print & Send"},
  };
  const TreeQueue tree = Tree();
  ASSERT_EQ(tree.Records(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const TreeRow& row = tree.Get(i + 1);
    EXPECT_EQ(row.ITEMNO, expected[i].itemNo) << i;
    EXPECT_EQ(Field(row.TREELEVEL), expected[i].level) << i;
    EXPECT_EQ(Field(row.COLORNFG), expected[i].color) << i;
    EXPECT_EQ(row.DISPLAY_LINE, expected[i].line) << i;
    EXPECT_EQ(Field(row.COLORNBG), 0xFFFFFF);
    EXPECT_EQ(Field(row.COLORSFG), 0xFFFFFF);
    EXPECT_EQ(Field(row.COLORSBG), 0xFF0000);
    EXPECT_EQ(Field(row.ICON), 1);
  }
  EXPECT_EQ(tree.Get(9).MENUNAME, "&Print && Send") << "the tree keeps the marks in MENUNAME";
  EXPECT_EQ(Item("001100").MENUNAME, "&Print && Send") << "and so does ITEMQ";
  EXPECT_EQ(Items().Records(), 11u) << "entries outside the tree stay in ITEMQ";
}

// Top-level menus have parent 1, so a definition numbered 1 becomes the parent of them all. A
// chain ends where it would meet an item already on it: below 1@2 the tree lists 001000@3 and
// 001100@4 but not 002000, which stands above item 1.
TEST_F(MenuLoader, AChainThatLoopsThroughItemNumberOneEndsAndKeepsTheRestOfTheTree) {
  Define({
      {.progid = "001000", .parent = "1", .name = "File", .menutype = 1},
      {.progid = "001100", .parent = "001000", .name = "Open"},
      {.progid = "002000", .parent = "1", .name = "Edit", .menutype = 1},
      {.progid = "1", .parent = "002000", .name = "Loops back"},
  });
  Load();
  std::vector<std::string> listed;
  for (const TreeRow& row : Tree()) listed.push_back(row.ITEMNO.str() + "@" + std::to_string(row.TREELEVEL));
  EXPECT_EQ(listed,
            (std::vector<std::string>{"001000@1", "001100@2", "002000@1", "1@2", "001000@3", "001100@4"}));

  // The same when the looping definition is a top-level menu itself.
  Execute("UPDATE sysconf SET parentid = '1' WHERE progid = '1'");
  Load();
  listed.clear();
  for (const TreeRow& row : Tree()) listed.push_back(row.ITEMNO.str() + "@" + std::to_string(row.TREELEVEL));
  EXPECT_EQ(listed, (std::vector<std::string>{"001000@1", "001100@2", "002000@1", "1@1", "001000@2",
                                              "001100@3", "002000@2"}));
}

// 85 records give two yields, at the 40th and the 80th. At the 40th the latest text is that of
// record 38, since 39 is hidden; at the 80th it is that of 79. The figure counts records read, as
// a count of those kept would give 78. The empty text at the end clears the zone.
TEST_F(MenuLoader, ShowsItsProgressAndYieldsEveryFortyRecords) {
  std::vector<Definition> many;
  for (int i = 1; i <= 85; ++i)
    many.push_back(
        {.progid = std::to_string(100000 + i), .parent = "1", .name = "Menu " + std::to_string(i)});
  many[38].hidden = 1;  // the 39th record is read, counted and not kept
  Define(many);
  Load();
  const std::vector<std::string> shown = view_->StatusTexts(frame_.Id());
  EXPECT_EQ(shown,
            (std::vector<std::string>{"Loading menu item 38 Menu 38", "Loading menu item 79 Menu 79", ""}))
      << "each yield draws what the last record kept before it left in zone 1";
  EXPECT_EQ(frame_.StatusText(1), "");
}

}  // namespace
}  // namespace menu::test
