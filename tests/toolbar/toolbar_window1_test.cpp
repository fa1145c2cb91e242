// The user toolbar's buttons run the menu program behind them, found in
// ITEMQ by program id, through the module dispatcher on the toolbar's own
// thread.
#include "toolbar_window_test_support.h"

namespace toolbar::test {
namespace {

menu::ItemRow Program(const std::string& itemNo, const std::string& module, std::int32_t procedure) {
  menu::ItemRow row;
  row.MENUTYPE = menu::kMenuTypeItem;
  row.ITEMNO = itemNo;
  row.DLLNAME = module;
  row.DLLPROCNO = procedure;
  return row;
}

class UserToolbar : public ToolbarWindowTest {};

TEST_F(UserToolbar, AButtonRunsItsProgramOnTheToolbarsThread) {
  menu::ItemQueue items;
  items.Add(Program("000500", "qdtx", 5));
  items.Add(Program("001000", "qdtx", 12));
  items.Add(Program("001000", "qdtx", 99));  // a later row of the same id is never reached
  menu::MenuManager.ITEMQ.Replace(std::move(items));
  // The button of 009999 names no program of the menu and does nothing.
  SetQueue(kUserToolbarUnderTest,
           {Entry("Unknown", "009999"), Entry("Orders", "001000"), Entry("Start", "000500")});
  korv::ThreadNumber thread = 0;
  const korv::WindowId id = StartShown(kUserToolbarUnderTest, &thread);

  Press(thread, id, 2);
  Press(thread, id, 3);
  Press(thread, id, 1);  // the panel is no button
  Press(thread, id, 4);
  ASSERT_TRUE(WaitUntil([&] { return Calls().size() == 2; }));
  const std::vector<ModuleCall> calls = Calls();
  EXPECT_EQ(calls[0].module, "QDTX");
  EXPECT_EQ(calls[0].procedure, 12);
  EXPECT_EQ(calls[1].procedure, 5);
  for (const ModuleCall& call : calls) {
    EXPECT_EQ(call.thread, thread) << "runs on the toolbar's thread";
    EXPECT_NE(call.thread, korv::CurrentThreadNumber());
  }
}

TEST_F(UserToolbar, AfterARefreshAButtonRunsTheProgramOfItsNewRow) {
  menu::ItemQueue items;
  items.Add(Program("001000", "qdtx", 12));
  items.Add(Program("002000", "qdtx", 20));
  menu::MenuManager.ITEMQ.Replace(std::move(items));
  ToolbarQueue list;
  list.Add(Entry("Invoices", "002000"));
  menu::MenuManager.TOOLBARQ.Replace(std::move(list));
  StoreDefinition("KV2", "anna", "", 0, "", "002000");
  SetQueue(kUserToolbarUnderTest, {Entry("Orders", "001000")});
  korv::ThreadNumber thread = 0;
  const korv::WindowId id = StartShown(kUserToolbarUnderTest, &thread);

  korv::Post(EVT_REFRESH_USER_TOOLBAR, thread);
  Press(thread, id, 2);
  ASSERT_TRUE(WaitUntil([&] { return Calls().size() == 1; }));
  EXPECT_EQ(Calls()[0].procedure, 20);
}

}  // namespace
}  // namespace toolbar::test
