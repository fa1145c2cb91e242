// Building the frame's menu bar: the three passes, what each menu type
// makes, where entries go, and the order ITEMQ is left in.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "menu/menu_progress.h"
#include "menu/menu_test_support.h"
#include "platform/runtime/runtime.h"
#include "support/packed_field.h"

using korv::testing::Field;

namespace menu::test {
namespace {

// Runs whole menu builds on a frame and checks the controls that come out against the definitions
// that went in. Most tests write rows with Define, switch some off with Template, call Build and
// then compare ITEMQ with the frame's controls. ITEMFEQ ties the two together: it holds the number
// of the control made for a row, or 0 when none was made. Parent number 0 is the menu bar.
class MenuBuilder : public MenuInstallationTest {
 protected:
  // The base set-up runs first, so the system text assigned here is the one each test starts with.
  void SetUp() override {
    MenuInstallationTest::SetUp();
    OsVersionText = "Debian GNU/Linux 12 (bookworm)";
  }

  korv::Control ControlOf(const std::string& itemNo) {
    const std::int32_t feq = Item(itemNo).ITEMFEQ;
    EXPECT_NE(feq, 0) << itemNo << " has no control";
    return frame_.GetControl(feq).value_or(korv::Control{});
  }
  // The texts under a parent control, in order; separators as "---".
  std::vector<std::string> Entries(korv::ControlNumber parent) {
    std::vector<std::string> entries;
    for (const korv::ControlNumber child : frame_.Children(parent)) {
      const korv::Control control = *frame_.GetControl(child);
      entries.push_back(control.separator ? "---" : control.text);
    }
    return entries;
  }
};

// The example definitions: two menus, a separator, an item and a sub-menu
// with an item of its own.
const std::vector<Definition> kExample = {
    {.progid = "001000", .parent = "1", .name = "&File", .menutype = 1, .itempos = 1},
    {.progid = "002000", .parent = "1", .name = "&Edit", .menutype = 1, .itempos = 2},
    {.progid = "001010", .parent = "001000", .name = "&Open", .menutype = 2, .itempos = 2},
    {.progid = "001005", .parent = "001000", .name = "", .menutype = 3, .itempos = 1},
    {.progid = "001020", .parent = "001000", .name = "&Recent", .menutype = 1, .itempos = 3},
    {.progid = "001021", .parent = "001020", .name = "report.txt", .menutype = 2, .itempos = 1},
};

// The levels depend on each other: "&Recent" is made as an entry of "&File" in the second pass and
// serves as the parent of "report.txt" in the third.
TEST_F(MenuBuilder, ThreePassesMakeMenusThenTheirEntriesThenDeeperEntries) {
  Define(kExample);
  Build();
  EXPECT_EQ(Entries(0), (std::vector<std::string>{"&File", "&Edit"}));
  const korv::Control file = ControlOf("001000");
  EXPECT_EQ(file.type, korv::ControlType::Menu);
  EXPECT_EQ(Entries(file.number), (std::vector<std::string>{"---", "&Open", "&Recent"}));
  const korv::Control recent = ControlOf("001020");
  EXPECT_EQ(recent.type, korv::ControlType::Menu);
  EXPECT_EQ(recent.parent, file.number);
  EXPECT_EQ(Entries(recent.number), (std::vector<std::string>{"report.txt"}));

  // Control numbers tell the order of creation: the menus in ITEMNO order,
  // the second pass by position, the third pass last.
  const std::vector<std::string> created = {"001000", "002000", "001005", "001010", "001020", "001021"};
  // Numbers are given from 1 upwards, hence the i + 1. 001005 is second in ITEMQ yet gets 3,
  // because 001000 and 002000 take 1 and 2 in the first pass.
  for (std::size_t i = 0; i < created.size(); ++i)
    EXPECT_EQ(Field(Item(created[i]).ITEMFEQ), static_cast<int>(i) + 1) << created[i];
  EXPECT_EQ(MenuManager.LASTFEQ, 6);
  const korv::Control separator = ControlOf("001005");
  EXPECT_TRUE(separator.separator);
  EXPECT_TRUE(separator.visible);
  EXPECT_TRUE(ControlOf("001021").visible);
  EXPECT_EQ(ItemNumbers(),
            (std::vector<std::string>{"001000", "001005", "001010", "001020", "001021", "002000"}))
      << "ITEMQ is back in ITEMNO order";
  EXPECT_EQ(frame_.StatusText(1), "");
}

// Definitions read in an order other than their item numbers' are sorted
// before the build, and every row keeps its own parent, position and type.
TEST_F(MenuBuilder, DefinitionsReadOutOfItemNumberOrderMakeTheSameMenus) {
  std::vector<Definition> reversed = kExample;
  // Subtracting from 999999 turns the reading order round and keeps six digits: 001000 gets 998999
  // and 002000 gets 997999, so 002000 is read first and 001000 last.
  for (Definition& d : reversed) d.sortdesc = std::to_string(999999 - std::stoi(d.progid));
  Define(reversed);
  Build();
  EXPECT_EQ(Entries(0), (std::vector<std::string>{"&File", "&Edit"}));
  EXPECT_EQ(Entries(ControlOf("001000").number), (std::vector<std::string>{"---", "&Open", "&Recent"}));
  EXPECT_EQ(ControlOf("001021").parent, ControlOf("001020").number);
  const std::vector<std::string> created = {"001000", "002000", "001005", "001010", "001020", "001021"};
  for (std::size_t i = 0; i < created.size(); ++i)
    EXPECT_EQ(Field(Item(created[i]).ITEMFEQ), static_cast<int>(i) + 1) << created[i];
  EXPECT_EQ(ItemNumbers(),
            (std::vector<std::string>{"001000", "001005", "001010", "001020", "001021", "002000"}));
}

TEST_F(MenuBuilder, EachMenuTypeMakesItsControlInTheRightPasses) {
  // The two flags tell at which level a type yields a control. Types 20, 21, 22, 25, 26 and 27 do
  // so only directly under a top-level menu, and type 4 at neither level.
  const struct {
    int menutype;
    bool second;  // made at the second level
    bool third;   // made at the third level
    korv::StandardAction action;
  } cases[] = {
      {1, true, true, korv::StandardAction::None},           {2, true, true, korv::StandardAction::None},
      {3, true, true, korv::StandardAction::None},           {20, true, false, korv::StandardAction::Cut},
      {21, true, false, korv::StandardAction::Copy},         {22, true, false, korv::StandardAction::Paste},
      {25, true, false, korv::StandardAction::Tile},         {26, true, false, korv::StandardAction::Cascade},
      {27, true, false, korv::StandardAction::ArrangeIcons}, {4, false, false, korv::StandardAction::None},
  };
  std::vector<Definition> definitions = {
      {.progid = "002000", .parent = "1", .name = "&Edit", .menutype = 1},
      {.progid = "002900", .parent = "002000", .name = "&More", .menutype = 1, .itempos = 99},
  };
  for (const auto& c : cases) {
    // The type is appended to a four-digit prefix, so type 20 becomes 002120 at the second level
    // and 002920 at the third. The results must all differ, because a repeated item number is
    // loaded only once.
    definitions.push_back({.progid = "0021" + std::to_string(c.menutype),
                           .parent = "002000",
                           .name = "Type " + std::to_string(c.menutype),
                           .menutype = c.menutype});
    definitions.push_back({.progid = "0029" + std::to_string(c.menutype),
                           .parent = "002900",
                           .name = "Type " + std::to_string(c.menutype),
                           .menutype = c.menutype});
  }
  Define(definitions);
  Build();
  for (const auto& c : cases) {
    const ItemRow second = Item("0021" + std::to_string(c.menutype));
    const ItemRow third = Item("0029" + std::to_string(c.menutype));
    EXPECT_EQ(second.ITEMFEQ != 0, c.second) << c.menutype;
    EXPECT_EQ(third.ITEMFEQ != 0, c.third) << c.menutype;
    if (second.ITEMFEQ != 0) {
      const korv::Control control = *frame_.GetControl(second.ITEMFEQ);
      EXPECT_EQ(control.action, c.action) << c.menutype;
      EXPECT_EQ(control.type, c.menutype == 1 ? korv::ControlType::Menu : korv::ControlType::Item);
      EXPECT_EQ(control.separator, c.menutype == 3);
      // The name in a separator's definition, "Type 3", is dropped.
      EXPECT_EQ(control.text, c.menutype == 3 ? "" : "Type " + std::to_string(c.menutype));
    }
  }
}

// A row with a loaded parent gets a control only if that parent got one. Switching off 001000
// therefore also removes 001210, two levels further down, though neither it nor 001200 has a
// template of its own. A type that makes nothing has the same effect on the rows below it.
TEST_F(MenuBuilder, ASwitchedOffMenuHasNoControlAndNeitherHasAnythingInIt) {
  Define({
      {.progid = "001000", .parent = "1", .name = "&File", .menutype = 1},
      {.progid = "001100", .parent = "001000", .name = "&Open"},
      {.progid = "001200", .parent = "001000", .name = "&Recent", .menutype = 1},
      {.progid = "001210", .parent = "001200", .name = "report.txt"},
      {.progid = "002000", .parent = "1", .name = "&Edit", .menutype = 1},
      {.progid = "002100", .parent = "002000", .name = "&Special", .menutype = 4},
      {.progid = "002110", .parent = "002100", .name = "Under a type that makes nothing"},
      {.progid = "002200", .parent = "002000", .name = "&Tools", .menutype = 1},
      {.progid = "002210", .parent = "002200", .name = "Switched off itself"},
  });
  Template("001000", "0");
  Template("002210", "0");
  Build();
  for (const std::string itemNo : {"001000", "001100", "001200", "001210", "002100", "002110", "002210"}) {
    EXPECT_EQ(Field(Item(itemNo).ITEMFEQ), 0) << itemNo;
  }
  // 0 is both the mark of a row without a control and the number of the menu bar. An entry below
  // such a row has to be skipped, since taking its parent's 0 as a parent number would put it on
  // the bar.
  EXPECT_EQ(Entries(0), (std::vector<std::string>{"&Edit"})) << "nothing lands on the menu bar instead";
  EXPECT_EQ(Entries(ControlOf("002000").number), (std::vector<std::string>{"&Tools"}));
  EXPECT_TRUE(Entries(ControlOf("002200").number).empty());
}

// Each link of the chain 001000, 001100, 001110, 001111 needs the control number of the one before
// it. 000001 sorts below its parent 001111, so going through the deep rows by item number would
// reach it before the parent has a control.
TEST_F(MenuBuilder, EntriesFourAndMoreLevelsDeepGoUnderTheirOwnParents) {
  Define({
      {.progid = "001000", .parent = "1", .name = "&File", .menutype = 1},
      {.progid = "001100", .parent = "001000", .name = "Level 2", .menutype = 1},
      {.progid = "001110", .parent = "001100", .name = "Level 3", .menutype = 1},
      {.progid = "001111", .parent = "001110", .name = "Level 4", .menutype = 1},
      {.progid = "001112", .parent = "001111", .name = "Level 5", .menutype = 2, .itempos = 2},
      {.progid = "001113", .parent = "001111", .name = "", .menutype = 3, .itempos = 1},
      {.progid = "000001", .parent = "001111", .name = "Level 5 too", .menutype = 2, .itempos = 3},
  });
  Build();
  EXPECT_EQ(Entries(0), (std::vector<std::string>{"&File"}));
  EXPECT_EQ(ControlOf("001110").parent, ControlOf("001100").number);
  EXPECT_EQ(ControlOf("001111").parent, ControlOf("001110").number);
  EXPECT_EQ(Entries(ControlOf("001111").number), (std::vector<std::string>{"---", "Level 5", "Level 5 too"}));
  EXPECT_EQ(MenuManager.LASTFEQ, ControlOf("000001").number);
  EXPECT_EQ(ItemNumbers().front(), "000001");
}

// Two kinds of row have no parent to follow: those with a blank parent, and 004321, whose parent
// 999999 is not among the definitions. 001234 has a loaded parent and goes under it, whatever
// range its own number falls in.
TEST_F(MenuBuilder, EntriesWithoutALoadedParentArePlacedByTheirRange) {
  Define({
      {.progid = "003100", .parent = "", .name = "Maintenance entry"},
      {.progid = "005600", .parent = "", .name = "Between ranges"},
      {.progid = "200000", .parent = "", .name = "Outside every range"},
      {.progid = "001000", .parent = "1", .name = "&File", .menutype = 1},
      {.progid = "001234", .parent = "001000", .name = "Sub", .menutype = 1},
      {.progid = "004321", .parent = "999999", .name = "Parent not loaded"},
  });
  Build();
  for (const std::string itemNo : {"003100", "005600", "200000", "004321"}) {
    EXPECT_EQ(ControlOf(itemNo).parent, 0) << itemNo << " goes on the menu bar while every anchor is 0";
  }
  // Rows are taken by parent first, which is why 004321 comes last: its parent 999999 sorts after
  // the blank parent of the other three.
  EXPECT_EQ(Entries(0), (std::vector<std::string>{"&File", "Maintenance entry", "Between ranges",
                                                  "Outside every range", "Parent not loaded"}));
}

TEST_F(MenuBuilder, RangePlacementTakesTheFirstRangeThatHoldsTheProgramId) {
  MenuManagerClass m;
  std::int32_t MenuManagerClass::*anchors[] = {
      &MenuManagerClass::FILEMENUFEQ,       &MenuManagerClass::EDITMENUFEQ,
      &MenuManagerClass::INQUIRYMENUFEQ,    &MenuManagerClass::MAINTENANCEMENUFEQ,
      &MenuManagerClass::TASKSMENUFEQ,      &MenuManagerClass::TASKSPURCHASEMENUFEQ,
      &MenuManagerClass::REPORTSMENUFEQ,    &MenuManagerClass::OPTIONSMENUFEQ,
      &MenuManagerClass::KV_FILEMENUFEQ,    &MenuManagerClass::KV_EDITMENUFEQ,
      &MenuManagerClass::KV_TASKSMENUFEQ,   &MenuManagerClass::KV_VIEWMENUFEQ,
      &MenuManagerClass::KV_REPORTSMENUFEQ, &MenuManagerClass::KV_TOOLSMENUFEQ,
  };
  // Distinct anchors, so the answer shows which one was taken.
  std::int32_t value = 100;
  // The value is raised before it is stored, so the 14 anchors get 101 to 114 in the order listed:
  // FILEMENUFEQ is 101 and KV_TOOLSMENUFEQ 114. None is 0, which leaves 0 to mean that no range
  // matched.
  for (auto anchor : anchors) m.*anchor = ++value;
  // The anchors must have their values by now, since the table copies them when it is initialised.
  const struct {
    const char* itemNo;
    std::int32_t parent;
  } cases[] = {
      {"001000", m.FILEMENUFEQ},
      {"001499", m.FILEMENUFEQ},
      {"001500", 0},
      {"002000", m.EDITMENUFEQ},
      {"002500", m.INQUIRYMENUFEQ},
      {"003499", m.MAINTENANCEMENUFEQ},
      {"004999", m.TASKSMENUFEQ},
      {"005000", m.TASKSPURCHASEMENUFEQ},
      {"005600", 0},
      {"023999", m.REPORTSMENUFEQ},
      {"040500", m.OPTIONSMENUFEQ},
      {"101000", m.KV_FILEMENUFEQ},
      {"102999", m.KV_EDITMENUFEQ},
      {"103500", m.KV_TASKSMENUFEQ},
      {"105999", m.KV_TASKSMENUFEQ},
      {"106000", m.KV_VIEWMENUFEQ},
      {"107000", m.KV_REPORTSMENUFEQ},
      {"108999", m.KV_TOOLSMENUFEQ},
      {"200000", 0},
      {"0014999", 0},  // text, not number: above "001499"
      {"00100", 0},
      {"", 0},
  };
  // The short number fails at the other end: "00100" is the beginning of "001000" and so sorts
  // before it as text.
  for (const auto& c : cases) EXPECT_EQ(m.ParentMenuFor(c.itemNo), c.parent) << c.itemNo;
}

TEST_F(MenuBuilder, OnSystemsCalledXpEachTopLevelMenuShowsInTheProgressWindow) {
  korv::SetResourceFolder(std::string(KORV_TEST_FIXTURES) + "/../../../resources");
  ASSERT_EQ(PrepareMenuProgressWindow(), "");
  Define(kExample);
  for (const char* system : {"Windows xp Professional", "Windows 7"}) {
    // A fresh view for each system, so batches recorded during the first build are not counted for
    // the second.
    view_ = std::make_shared<RecordingView>();
    korv::InstallView(view_);
    OsVersionText = system;
    Build();
    std::vector<std::string> shown;
    for (const korv::WindowChanges& batch : view_->Batches()) {
      if (batch.state.id == MenuProgressWindow()->Id()) {
        for (const korv::Control& control : batch.controls) {
          if (control.number == 1) shown.push_back(control.text);
        }
      }
    }
    if (std::string(system) == "Windows 7") {
      EXPECT_TRUE(shown.empty());
    } else {
      // The figure is the row's place by item number, not a count of menus: 001000 is row 1, and
      // the four rows from 001005 to 001021 put 002000 at row 6.
      EXPECT_EQ(shown, (std::vector<std::string>{"Creating menu  1 &File", "Creating menu  6 &Edit"}));
    }
    EXPECT_FALSE(MenuProgressWindow()->IsOpen());
  }
  ReleaseMenuProgressWindow();
}

TEST_F(MenuBuilder, HandsTheMenusToTheViewWhileItMakesThem) {
  std::vector<Definition> many;
  for (int menu = 0; menu < 3; ++menu) {
    const std::string menuNo = std::to_string(100000 + menu * 1000);
    many.push_back({.progid = menuNo, .parent = "1", .name = "Menu " + std::to_string(menu), .menutype = 1});
    for (int item = 1; item <= 150; ++item) {
      many.push_back({.progid = std::to_string(100000 + menu * 1000 + item),
                      .parent = menuNo,
                      .name = "Item " + std::to_string(item)});
    }
  }
  Define(many);
  Build();
  std::vector<std::size_t> made;  // controls in each batch for the frame
  for (const korv::WindowChanges& batch : view_->Batches()) {
    if (batch.state.id == frame_.Id() && !batch.controls.empty()) made.push_back(batch.controls.size());
  }
  EXPECT_GE(made.size(), 2u) << "every 200 entries made reach the view before the build ends";
  EXPECT_EQ(Items().Records(), 453u);
  // With them the progress text of the entry made last: the 200th and the
  // 400th, at their places among the rows ordered by parent and position.
  const std::vector<std::string> shown = view_->StatusTexts(frame_.Id());
  // The three menus come first and the entries follow menu by menu, 150 each. The 200th entry is
  // thus Item 50 of the second menu, at place 3 + 200, and the 400th is Item 100 of the third, at
  // place 403.
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Creating menu  203 Item 50"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Creating menu  403 Item 100"), shown.end());
}

#ifndef NDEBUG
// The invariants' check is what every test above relies on after a build:
// it must stop at rows the build could not have left.
TEST_F(MenuBuilder, TheInvariantsCheckStopsAtRowsTheBuildCannotLeave) {
  // In this style GoogleTest starts the test program afresh for each death check and runs this
  // test again up to that point, instead of carrying on in a forked copy of a process that may
  // have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Define(kExample);
  // With 002000 off, the build gives the numbers 1 to 5 and leaves this row with ITEMFEQ 0.
  Template("002000", "0");
  // Rows are read as copies and written back whole.
  const auto change = [](ItemQueue& rows, const char* itemNo, const std::function<void(ItemRow&)>& edit) {
    const std::size_t pos = rows.Find(&ItemRow::ITEMNO, FixedText<20>(itemNo));
    // A missing row ends the test program at once, so a mistyped item number cannot pass for a
    // change that was made.
    if (pos == korv::kNoPosition) std::abort();
    ItemRow item = rows.Get(pos);
    edit(item);
    rows.Put(pos, item);
  };
  // Swaps one number field of two rows; the field is named by a getter and
  // a setter, as a packed field can be bound neither to a reference nor to a
  // member pointer.
  const auto swapField = [](ItemQueue& rows, const char* one, const char* other, auto get, auto set) {
    const std::size_t first = rows.Find(&ItemRow::ITEMNO, FixedText<20>(one));
    const std::size_t second = rows.Find(&ItemRow::ITEMNO, FixedText<20>(other));
    if (first == korv::kNoPosition || second == korv::kNoPosition) std::abort();
    ItemRow a = rows.Get(first);
    ItemRow b = rows.Get(second);
    const std::int32_t held = get(a);
    set(a, get(b));
    set(b, held);
    rows.Put(first, a);
    rows.Put(second, b);
  };
  const auto feq = [](const ItemRow& r) -> std::int32_t { return r.ITEMFEQ; };
  const auto setFeq = [](ItemRow& r, std::int32_t v) { r.ITEMFEQ = v; };
  const auto position = [](const ItemRow& r) -> std::int32_t { return r.ITEMPOS; };
  const auto setPos = [](ItemRow& r, std::int32_t v) { r.ITEMPOS = v; };
  const struct {
    const char* broken;
    std::function<void(ItemQueue&)> change;
  } cases[] = {
      {"invariant 1",
       [](ItemQueue& rows) {
         // Rows are numbered from 1; exchanging 001000 and 001005 breaks the ITEMNO order.
         const ItemRow first = rows.Get(1);
         rows.Put(1, rows.Get(2));
         rows.Put(2, first);
       }},
      {"invariant 2", [&](ItemQueue& rows) { change(rows, "002000", [](ItemRow& r) { r.ITEMFEQ = 99; }); }},
      {"invariant 4", [&](ItemQueue& rows) { change(rows, "001021", [](ItemRow& r) { r.ITEMFEQ = 0; }); }},
      {"invariant 4", [&](ItemQueue& rows) { swapField(rows, "001010", "001021", feq, setFeq); }},
      {"invariant 7", [&](ItemQueue& rows) { swapField(rows, "001005", "001010", position, setPos); }},
  };
  for (const auto& c : cases) {
    // Built anew for each case, so that the damage of the case before is gone and only one thing
    // is wrong.
    Build();
    MenuManager.ITEMQ.Write(c.change);
    EXPECT_DEATH(MenuManager.AssertInvariants(frame_), c.broken);
  }
  Build();
  // Here the rows are as built and the limit is wrong: the numbers 2 to 5 now lie above LASTFEQ.
  MenuManager.LASTFEQ = 1;
  EXPECT_DEATH(MenuManager.AssertInvariants(frame_), "invariant 2");
}
#endif

// BuildMenus makes the tree from the parents it has found for the passes,
// not through the loader's own index: the two must list the same rows.
TEST_F(MenuBuilder, LeavesTheTreeTheLoaderMakes) {
  // The rows cover the irregular shapes a tree can meet: an entry under a plain item, a loop
  // through item number 1, a blank parent, a blank item number and a parent that is not defined.
  const std::vector<Definition> shapes = {
      {.progid = "001000", .parent = "1", .name = "&File", .menutype = 1, .itempos = 1},
      {.progid = "001010", .parent = "001000", .name = "&Open", .itempos = 1},
      {.progid = "001020", .parent = "001000", .name = "&Recent", .menutype = 1, .itempos = 2},
      {.progid = "001021", .parent = "001020", .name = "report.txt"},
      {.progid = "001022", .parent = "001021", .name = "under an item"},
      {.progid = "002000", .parent = "1", .name = "&Edit", .menutype = 1, .itempos = 2},
      {.progid = "1", .parent = "002000", .name = "Loops back"},
      {.progid = "003100", .parent = "", .name = "No parent"},
      {.progid = "", .parent = "001000", .name = "No item number"},
      {.progid = "004000", .parent = "009999", .name = "Parent not loaded"},
      {.progid = "005000", .parent = "001020", .name = "Other system", .sysmask = "1000000"},
  };
  const auto listing = [](const TreeQueue& tree) {
    std::vector<std::string> rows;
    for (const TreeRow& row : tree) {
      // The raw bytes of the row are compared, so a difference in any field shows. The length is
      // given because a zero byte would otherwise end the text.
      rows.push_back(std::string(reinterpret_cast<const char*>(&row), sizeof row));
    }
    return rows;
  };
  Define(shapes);
  for (const bool loopIsTopLevel : {false, true}) {
    // Item 1 becomes its own parent and a top-level menu at once, since top-level rows are those
    // whose parent is 1.
    if (loopIsTopLevel) Execute("UPDATE sysconf SET parentid = '1' WHERE progid = '1'");
    Load();
    // Kept before Build, which makes the tree again.
    const TreeQueue loaded = Tree();
    ASSERT_GT(loaded.Records(), 8u);
    Build();
    EXPECT_EQ(listing(Tree()), listing(loaded)) << (loopIsTopLevel ? "with the loop at the top" : "");
  }
}

}  // namespace
}  // namespace menu::test
