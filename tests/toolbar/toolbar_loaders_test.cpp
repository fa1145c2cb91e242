// The toolbar loaders: the user's toolbar list ("KV2") resolved through the
// toolbar list, the default toolbar, the shortcut list ("KV3") resolved
// through the menu tree, and the external programs ("KV4") read in key order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "menu/menu_manager.h"
#include "menu/menu_test_support.h"
#include "modules/qddf/file.h"
#include "platform/runtime/thread.h"
#include "support/packed_field.h"
#include "support/wait.h"

using korv::testing::Field;

namespace menu::test {
namespace {

// One SYSDEF row as an administrator stores it.
struct UserDefinition {
  // A KV2 or KV3 list keeps its user in code; an external program keeps its user in desc and has a
  // code that is merely unique.
  std::string type = "";
  std::string code = "";
  std::string desc = "";
  int seq = 0;
  std::string name = "";
  std::string icon = "";
  // In a list this holds the program ids at fixed places; in an external program it is the source
  // of PROGEXE, which takes up to 255 characters of it.
  std::string text = "";
  std::string oid = "";
};

// A program-id list: slot number to program id, each id placed at its slot.
std::string ProgramIdList(const std::map<int, std::string>& ids) {
  // Slot n starts at offset 15 * (n - 1): slot 3 at 30, slot 60 at 885. Slots count from 1, and an
  // id longer than 15 characters would run into the next slot.
  std::string text(1000, ' ');
  // As many blanks are replaced as the id has characters, so the text stays 1000 long and a short
  // id keeps its blank tail.
  for (const auto& [number, id] : ids) text.replace(15 * (number - 1), id.size(), id);
  return text;
}

// The program-id list record of `type` for `user`.
UserDefinition List(const std::string& type, const std::string& user, std::string text) {
  return {.type = type, .code = user, .text = std::move(text)};
}

// An external-program record of `user`; its CODE only has to be unique.
UserDefinition External(const std::string& type, const std::string& user, int seq, const std::string& name,
                        const std::string& icon = "", const std::string& text = "",
                        const std::string& oid = "") {
  // The counter lives as long as the test program, so no two records made here share a code, even
  // with the same type, user and seq.
  static int records = 0;
  return {.type = type,
          .code = "EXT" + std::to_string(++records),
          .desc = user,
          .seq = seq,
          .name = name,
          .icon = icon,
          .text = text,
          .oid = oid};
}

// The fields carry values that are neither blank nor zero, so a test can tell a copied field from
// one left alone; SORTSEQ is left to the loader. A defsetup of 1 puts the function on the default
// toolbar.
ToolbarRow Function(const std::string& progid, std::int16_t defsetup = 0) {
  ToolbarRow row;
  row.PROGID = progid;
  row.MENUNAME = "Function " + progid;
  row.ICONNO = 40;
  row.ICONNAME = "~" + progid + ".ico";
  row.MENUDESC = "About " + progid;
  row.PROGEXE = "qdtx";
  row.PROGEXEPARAM = "12";
  row.DEFSETUP = defsetup;
  row.BTNFEQ = 77;  // left from an earlier toolbar window
  // Must not be blank: a listed function is expected to lose it, a default one to keep it.
  row.OID = "toolbar-list-row";
  return row;
}

// The two captions differ by the leading ampersand, which shows that a shortcut takes its name
// from DISPLAY_LINE. The procedure is a number here and comes back as text in PROGEXEPARAM.
TreeRow Program(const std::string& itemNo, const std::string& display, std::int32_t procedure) {
  TreeRow row;
  row.ITEMNO = itemNo;
  row.DISPLAY_LINE = display;
  row.MENUNAME = "&" + display;
  row.DLLNAME = "qdr1";
  row.DLLPROCNO = procedure;
  return row;
}

// (SORTSEQ, PROGID) of every row, in queue order.
std::vector<std::pair<int, std::string>> Entries(const ToolbarQueue& queue) {
  std::vector<std::pair<int, std::string>> entries;
  for (const ToolbarRow& row : queue) entries.emplace_back(Field(row.SORTSEQ), row.PROGID.str());
  return entries;
}

// Prepares what the loaders draw on: the SYSDEF table in the database file, and the toolbar list
// and menu tree held by MenuManager. A test fills these first, calls a loader, then looks at the
// user queue it has filled.
class ToolbarLoaders : public MenuInstallationTest {
 protected:
  // Writes through a connection of its own, closed again before the loader is called. No
  // transaction is opened, so each insert is committed by its own step. A failed ASSERT ends this
  // method only, not the test that called it.
  void Store(const std::vector<UserDefinition>& definitions) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "INSERT INTO sysdef (type, code, \"desc\", seq, name, icon, text, oid) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                 -1, &insert, nullptr),
              SQLITE_OK);
    for (const UserDefinition& d : definitions) {
      // SQLite counts parameters from 1, hence the increment before each use. The binding order
      // must be that of the column list: three texts, the number, four texts.
      int index = 0;
      for (const std::string* text : {&d.type, &d.code, &d.desc}) {
        // The length of -1 means up to the terminating zero, so trailing blanks such as those of
        // "anna " are stored too.
        sqlite3_bind_text(insert, ++index, text->c_str(), -1, SQLITE_TRANSIENT);
      }
      sqlite3_bind_int(insert, ++index, d.seq);
      for (const std::string* text : {&d.name, &d.icon, &d.text, &d.oid}) {
        sqlite3_bind_text(insert, ++index, text->c_str(), -1, SQLITE_TRANSIENT);
      }
      EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
      // The statement has to be reset before the next row can be bound to it. Old values survive a
      // reset, but all eight are bound anew for each row.
      sqlite3_reset(insert);
    }
    // The statement goes first, because sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }
  void ClearDefinitions() { Execute("DELETE FROM sysdef"); }

  // The rows keep the order given, which matters twice: the first row of an id wins, and a default
  // function gets its position in this list as its slot.
  void SetToolbarList(std::vector<ToolbarRow> rows) {
    ToolbarQueue queue;
    for (ToolbarRow& row : rows) queue.Add(std::move(row));
    MenuManager.TOOLBARQ.Replace(std::move(queue));
  }
  void SetTree(std::vector<TreeRow> rows) {
    TreeQueue queue;
    for (TreeRow& row : rows) queue.Add(std::move(row));
    MenuManager.PROGMENUTREEQ.Replace(std::move(queue));
  }
};

TEST_F(ToolbarLoaders, UserToolbarTakesTheListedFunctionsAtTheirSlots) {
  // 001200 stands here twice, and only its first row has DEFSETUP 1. The default toolbar is
  // therefore positions 2 and 3, without a third entry for position 4.
  SetToolbarList({Function("001100"), Function("001200", 1), Function("001300", 1), Function("001200")});
  const std::vector<std::pair<int, std::string>> defaults = {{2, "001200"}, {3, "001300"}};
  // The defaults are expected whenever no slot of the user's list resolves, be it missing, another
  // user's or full of unknown ids. One resolved slot is enough to keep them out. In the case after
  // the 60 slots, the id starts at offset 900, where slot 61 would be.
  const struct {
    const char* what;
    std::vector<UserDefinition> stored;
    std::vector<std::pair<int, std::string>> rows;
  } cases[] = {
      {"slots 3 and 7",
       {List("KV2", "anna", ProgramIdList({{3, "001100"}, {7, "001300"}}))},
       {{3, "001100"}, {7, "001300"}}},
      {"one id in two slots",
       {List("KV2", "anna", ProgramIdList({{9, "001100"}, {4, "001100"}}))},
       {{4, "001100"}, {9, "001100"}}},
      {"an unknown id drops its slot only",
       {List("KV2", "anna", ProgramIdList({{2, "001300"}, {5, "999999"}, {60, "001100"}}))},
       {{2, "001300"}, {60, "001100"}}},
      {"an id after the 60 slots is not read",
       {List("KV2", "anna", std::string(900, ' ') + "001100")},
       defaults},
      {"only unknown ids", {List("KV2", "anna", ProgramIdList({{1, "999999"}}))}, defaults},
      {"a leading blank is part of the id", {List("KV2", "anna", ProgramIdList({{1, " 001100"}}))}, defaults},
      {"no record", {}, defaults},
      {"the list of another user", {List("KV2", "annabel", ProgramIdList({{1, "001100"}}))}, defaults},
      {"the list of another type", {List("KV3", "anna", ProgramIdList({{1, "001100"}}))}, defaults},
  };
  for (const auto& c : cases) {
    // Without this the list of the case before would still be stored, and "no record" would find
    // one.
    ClearDefinitions();
    Store(c.stored);
    MenuManager.LoadUserToolbar("anna", "KV2");
    EXPECT_EQ(Entries(MenuManager.USERTOOLBARQ.Copy()), c.rows) << c.what;
  }
}

TEST_F(ToolbarLoaders, AListedFunctionIsCopiedFromItsFirstToolbarListRowWithoutItsButton) {
  // Differs from the first row in name and DEFSETUP, so both show which of the two was copied.
  ToolbarRow later = Function("001100", 1);
  later.MENUNAME = "Later row";
  SetToolbarList({Function("001100"), later});
  Store({List("KV2", "anna", ProgramIdList({{6, "001100"}}))});
  MenuManager.LoadUserToolbar("anna", "KV2");

  const ToolbarQueue rows = MenuManager.USERTOOLBARQ.Copy();
  ASSERT_EQ(rows.Records(), 1u);
  const ToolbarRow& row = rows.Get(1);
  EXPECT_EQ(row.MENUNAME, "Function 001100");
  EXPECT_EQ(Field(row.ICONNO), 40);
  EXPECT_EQ(row.ICONNAME, "~001100.ico");
  EXPECT_EQ(row.MENUDESC, "About 001100");
  EXPECT_EQ(row.PROGEXE, "qdtx");
  EXPECT_EQ(row.PROGEXEPARAM, "12");
  EXPECT_EQ(Field(row.DEFSETUP), 0);
  EXPECT_EQ(Field(row.BTNFEQ), 0) << "the button is made later, by the toolbar window";
  EXPECT_TRUE(row.OID.blank());
  // The slot in the user's list, not the row's position 1 in the toolbar list.
  EXPECT_EQ(Field(row.SORTSEQ), 6);
}

TEST_F(ToolbarLoaders, TheDefaultToolbarCopiesWholeRowsAndIsEmptyWithoutDefaultFunctions) {
  SetToolbarList({Function("001100"), Function("001200", 1)});
  MenuManager.LoadUserToolbar("anna", "KV2");
  const ToolbarQueue rows = MenuManager.USERTOOLBARQ.Copy();
  ASSERT_EQ(rows.Records(), 1u);
  ToolbarRow expected = Function("001200", 1);
  expected.SORTSEQ = 2;
  // A comparison of bytes also covers BTNFEQ 77 and the OID, which a function taken from a user's
  // list does not get.
  EXPECT_EQ(std::memcmp(&rows.Get(1), &expected, sizeof(ToolbarRow)), 0)
      << "every field but SORTSEQ is copied";

  // No row has DEFSETUP 1 now, so the row loaded above must disappear as well.
  SetToolbarList({Function("001100"), Function("001200")});
  MenuManager.LoadUserToolbar("anna", "KV2");
  EXPECT_EQ(MenuManager.USERTOOLBARQ.Records(), 0u);
}

TEST_F(ToolbarLoaders, ShortcutsResolveTheirSlotsThroughTheMenuTree) {
  const std::string display50 = "Customers and their contacts, sorted by their name";
  ASSERT_EQ(display50.size(), 50u);
  // The longer number comes first on purpose: its first 15 characters equal the slot's id, so a
  // comparison of those alone would stop at it. 001100 is there twice to show that the first row
  // counts.
  SetTree({Program("001200000000000XXXXX", "Longer number", 1), Program("001100", display50, 305),
           Program("001200000000000", "Fifteen characters", 7), Program("001100", "Second row", 9)});
  // Slot 8 names no row of the tree and is dropped; the other two come out in slot order, 2 before
  // 5.
  Store({List("KV3", "anna", ProgramIdList({{8, "777777"}, {5, "001100"}, {2, "001200000000000"}}))});
  MenuManager.LoadUserShortcuts("anna", "KV3");

  const ToolbarQueue rows = MenuManager.USERSHORTCUTQ.Copy();
  EXPECT_EQ(Entries(rows), (std::vector<std::pair<int, std::string>>{{2, "001200000000000"}, {5, "001100"}}));
  ASSERT_EQ(rows.Records(), 2u);
  EXPECT_EQ(rows.Get(1).MENUNAME, "Fifteen characters")
      << "a 15-character slot matches the 20-character number with a blank tail, not the longer one";
  const ToolbarRow& customers = rows.Get(2);
  // The name has room for 40 characters, so the last 10 of the 50 are cut off.
  EXPECT_EQ(customers.MENUNAME, display50.substr(0, 40));
  EXPECT_EQ(customers.PROGEXE, "qdr1");
  EXPECT_EQ(customers.PROGEXEPARAM, "305") << "the first tree row of the number";
  // The tree supplies the id, name, program and parameter; the fields from here on stay blank or
  // zero.
  EXPECT_EQ(Field(customers.ICONNO), 0);
  EXPECT_TRUE(customers.ICONNAME.blank());
  EXPECT_TRUE(customers.MENUDESC.blank());
  EXPECT_EQ(Field(customers.DEFSETUP), 0);
  EXPECT_TRUE(customers.OID.blank());

  ClearDefinitions();
  MenuManager.LoadUserShortcuts("anna", "KV3");
  EXPECT_EQ(MenuManager.USERSHORTCUTQ.Records(), 0u)
      << "without a list there are no shortcuts, not the last ones";
}

TEST_F(ToolbarLoaders, ExternalProgramsAreTheUsersOwnRecordsInButtonOrder) {
  // 300 characters, 45 more than PROGEXE can take.
  const std::string longText = "https://example.org/" + std::string(280, 'a');
  const std::string oid(32, 'f');
  // The records around the wanted ones are near misses on both sides: users ann and annb, types
  // KV3 and KV5. They show that reading starts and stops at the exact type and user. The seq
  // values are stored out of order, with 5 used twice.
  Store({
      External("KV4", "ann", 1, "Before the user"),
      External("KV4", "anna", 5, "Notepad", "notepad.ico", longText, oid),
      External("KV4", "anna", -2, "Web", "web.ico", "https://example.org"),
      External("KV4", "anna", 5, "Second at five"),
      External("KV4", "annb", 0, "Next user"),
      // Stored with a trailing blank: the same user, and read once, not over and over.
      External("KV4", "anna ", 0, "Same user, trailing blank"),
      External("KV5", "anna", 1, "Next type"),
      External("KV3", "anna", 1, "Type before"),
  });
  MenuManager.LoadExtProgToolbar("anna", "KV4");

  const ToolbarQueue rows = MenuManager.USEREXTPRGTBQ.Copy();
  std::vector<std::pair<int, std::string>> names;
  for (const ToolbarRow& row : rows) names.emplace_back(Field(row.SORTSEQ), row.MENUNAME.str());
  EXPECT_EQ(names,
            (std::vector<std::pair<int, std::string>>{
                {-2, "Web"}, {0, "Same user, trailing blank"}, {5, "Notepad"}, {5, "Second at five"}}));
  ASSERT_EQ(rows.Records(), 4u);
  EXPECT_EQ(Field(rows.Get(1).ICONNO), -2) << "the button position widened with its sign";
  const ToolbarRow& notepad = rows.Get(3);
  EXPECT_EQ(Field(notepad.ICONNO), 5);
  EXPECT_EQ(notepad.ICONNAME, "notepad.ico");
  EXPECT_EQ(notepad.PROGEXE.str(), longText.substr(0, 255));
  // The field is one character wider than the 32 of the id, hence the blank at the end.
  EXPECT_EQ(notepad.OID.view(), oid + " ");
  EXPECT_TRUE(notepad.PROGID.blank());
  EXPECT_TRUE(notepad.PROGEXEPARAM.blank());
  EXPECT_TRUE(notepad.MENUDESC.blank());
  EXPECT_EQ(Field(notepad.DEFSETUP), 0);
  EXPECT_EQ(Field(notepad.BTNFEQ), 0);

  // A user without records gets an empty queue, not the rows loaded for anna.
  MenuManager.LoadExtProgToolbar("nobody", "KV4");
  EXPECT_EQ(MenuManager.USEREXTPRGTBQ.Records(), 0u);
}

TEST_F(ToolbarLoaders, AToolbarThreadReloadsThroughItsOwnFiles) {
  Store({External("KV4", "anna", 3, "Calculator")});
  const korv::ThreadNumber mainThread = korv::CurrentThreadNumber();
  // Written on the toolbar thread and read on this one. It starts at 0, so it equals the thread's
  // number only if the load returned.
  std::atomic<korv::ThreadNumber> loadedOn{0};
  // The thread uses locals of this test by reference, so the test has to see it end before they go
  // out of scope.
  const korv::ThreadNumber toolbar = korv::StartThread(
      [&] {
        MenuManager.LoadExtProgToolbar("anna", "KV4");
        loadedOn = korv::CurrentThreadNumber();
        qddf::CloseThreadFiles();
      },
      0);
  ASSERT_NE(toolbar, 0);
  // The frame goes on reading the queue while the toolbar reloads it.
  EXPECT_TRUE(korv::test::WaitUntil([&] {
    // The queue holds no row before the load and one after it; a reader must never meet more.
    EXPECT_LE(MenuManager.USEREXTPRGTBQ.Records(), 1u);
    return !korv::IsThreadRunning(toolbar);
  }));
  ASSERT_TRUE(korv::WaitForThreadEnd(toolbar, std::chrono::seconds(10)));
  EXPECT_EQ(loadedOn.load(), toolbar);
  EXPECT_NE(loadedOn.load(), mainThread);
  const ToolbarQueue rows = MenuManager.USEREXTPRGTBQ.Copy();
  ASSERT_EQ(rows.Records(), 1u);
  EXPECT_EQ(rows.Get(1).MENUNAME, "Calculator");
}

}  // namespace
}  // namespace menu::test
