// MenuManager's fields, overlays, row copy and life cycle, and the queues'
// protection when the frame and the toolbar threads use them at once.
#include "menu/menu_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "menu/menu_progress.h"
#include "platform/runtime/os_version.h"
#include "platform/runtime/thread.h"
#include "support/packed_field.h"
#include "support/wait.h"

using korv::testing::Field;

namespace menu {
namespace {

// Calls `fn` once for each of the twelve queues. The queues hold different row types, so `fn` has
// to be a generic lambda. A queue missing from this list would escape the existence checks below.
template <typename Fn>
void ForEachQueue(MenuManagerClass& m, Fn&& fn) {
  fn(m.SYSCCQ);
  fn(m.USERCCQ);
  fn(m.WORKCCQ);
  fn(m.TOOLBARQ);
  fn(m.USERTOOLBARQ);
  fn(m.USERSHORTCUTQ);
  fn(m.EXTPRGTBQ);
  fn(m.USEREXTPRGTBQ);
  fn(m.ITEMQ);
  fn(m.PROGMENUTREEQ);
  fn(m.USERSECDEFQ);
  fn(m.USERSECURITYQ);
}

TEST(MenuManager, ConstructMakesTwelveEmptyQueuesAndDestructRemovesThem) {
  MenuManagerClass m;
  int queues = 0;
  ForEachQueue(m, [&](auto& queue) { EXPECT_FALSE(queue.Exists()); });
  // Emptied first, so the comparison after Construct can only hold if Construct itself filled the
  // text in.
  OsVersionText.clear();
  m.Construct();
  ForEachQueue(m, [&](auto& queue) {
    EXPECT_TRUE(queue.Exists());
    EXPECT_EQ(queue.Records(), 0u);
    ++queues;
  });
  // Guards the helper's list as well: the counter rises once per call of the lambda, so a line
  // dropped from ForEachQueue fails here.
  EXPECT_EQ(queues, 12);
  EXPECT_EQ(OsVersionText, korv::FixedText<100>(korv::OsVersionText()));
  EXPECT_FALSE(OsVersionText.blank());

  // One row is left behind on purpose. The second Construct must then find ITEMQ empty, which
  // shows that Destruct discarded the contents too.
  m.ITEMQ.Write([](ItemQueue& items) { items.Add(ItemRow{}); });
  m.Destruct();
  ForEachQueue(m, [&](auto& queue) { EXPECT_FALSE(queue.Exists()); });
  m.Construct();
  EXPECT_EQ(m.ITEMQ.Records(), 0u) << "a new queue starts empty";
  m.Destruct();
}

TEST(MenuManager, AnOverlayEntryIsItsOwnCharactersOfTheField) {
  MenuManagerClass m;
  std::string all(1000, ' ');
  // The letters run on without a break, so a slice taken one character too early or too late
  // differs from the expected one.
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<char>('a' + i % 26);
  m.PROGIDSTR = all;

  EXPECT_EQ(m.PROGIDARRAY[2].get().view(), all.substr(15, 15)) << "entry 2 is characters 16 to 30";
  m.PROGIDARRAY[2] = "001000";
  std::string expected = all;
  // The six characters are padded with nine blanks to the entry's full fifteen, so none of the old
  // letters may remain behind the new value.
  expected.replace(15, 15, "001000         ");
  EXPECT_EQ(m.PROGIDSTR.view(), expected);

  // Entry n starts at offset (n - 1) * 15, so entry 60 starts at 885 and ends just before 900.
  m.PROGIDARRAY[60] = "LAST";
  EXPECT_EQ(m.PROGIDSTR.view().substr(885, 15), "LAST           ");
  EXPECT_EQ(m.PROGIDSTR.view().substr(900), all.substr(900)) << "characters 901 to 1000 belong to no entry";

  m.PROGSEQSTR = all;
  m.PROGSEQARRAY[2] = "X";
  // Entries here are three characters wide: entry 2 covers offsets 3 to 5, and the characters at 2
  // and 6 must survive. Entry 60 starts at 59 * 3 = 177.
  EXPECT_EQ(m.PROGSEQSTR.view().substr(0, 7), all.substr(0, 3) + "X  " + all.substr(6, 1));
  EXPECT_EQ(m.PROGSEQARRAY[60].get().view(), all.substr(177, 3));
}

TEST(MenuManager, CopyingAnItemRowIntoATreeRowCutsTheNameToForty) {
  ItemRow item;
  item.MENUTYPE = kMenuTypeMenu;
  item.ITEMNO = "001000";
  // The name changes letter exactly at the cut, so a copy that is one character too long ends in
  // an x.
  item.MENUNAME = std::string(40, 'N') + std::string(20, 'x');
  item.UPPERLEVELMENUID = "1";
  item.FUNCNO = 12;
  item.DLLNAME = "qdtx";
  item.DLLPROCNO = 43;
  item.DLLPROCPARAM2 = "second";
  item.KV_BASIC = 1;
  item.KV_PERSONAL = 2;
  TreeRow tree;
  tree.TREELEVEL = 4;
  CopyCommonFields(item, tree);
  EXPECT_EQ(tree.MENUNAME.str(), std::string(40, 'N'));
  EXPECT_EQ(Field(tree.MENUTYPE), kMenuTypeMenu);
  EXPECT_EQ(tree.ITEMNO, "001000");
  EXPECT_EQ(tree.UPPERLEVELMENUID, "1");
  EXPECT_EQ(Field(tree.FUNCNO), 12);
  EXPECT_EQ(tree.DLLNAME, "qdtx");
  EXPECT_EQ(Field(tree.DLLPROCNO), 43);
  EXPECT_EQ(tree.DLLPROCPARAM2, "second");
  EXPECT_EQ(Field(tree.KV_BASIC), 1);
  EXPECT_EQ(Field(tree.KV_PERSONAL), 2);
  EXPECT_EQ(Field(tree.TREELEVEL), 4) << "the tree's own fields are not touched";
}

// The frame reads ITEMQ while the first toolbar's thread reads it too and
// rebuilds USERTOOLBARQ from TOOLBARQ; no reader may see a half-written queue.
TEST(MenuManager, TheFrameAndAToolbarThreadUseTheQueuesAtOnce) {
  MenuManagerClass m;
  m.Construct();
  const korv::ThreadNumber frameThread = korv::AdoptCurrentThread();
  m.ITEMQ.Write([](ItemQueue& items) {
    for (int i = 1; i <= 200; ++i) {
      ItemRow row;
      // Item numbers run from 1001 to 1200 in ascending order and ITEMFEQ is the row's position,
      // so the searches below have known answers: "1150" is at position 150, and "1100" has
      // ITEMFEQ 100.
      row.ITEMNO = std::to_string(1000 + i);
      row.ITEMFEQ = i;
      items.Add(row);
    }
  });
  m.TOOLBARQ.Write([](ToolbarQueue& toolbar) {
    for (int i = 1; i <= 20; ++i) {
      ToolbarRow row;
      row.PROGID = std::to_string(1000 + i);
      toolbar.Add(row);
    }
  });

  std::atomic<korv::ThreadNumber> ranOn{0};
  std::atomic<bool> stop{false};
  std::atomic<int> rebuilds{0};
  const korv::ThreadNumber toolbarThread = korv::StartThread(
      [&] {
        ranOn = korv::CurrentThreadNumber();
        while (!stop) {
          // The toolbar copy and the item position are both fetched before the Write starts, so
          // the writing lambda works on local values and touches no other queue.
          const ToolbarQueue master = m.TOOLBARQ.Copy();
          const std::size_t found =
              m.ITEMQ.Read([](const ItemQueue& items) { return items.Find(&ItemRow::ITEMNO, "1150"); });
          m.USERTOOLBARQ.Write([&](ToolbarQueue& user) {
            // Emptying and refilling happen inside one Write. Split into several, a reader could
            // count, say, 7 rows.
            user.Free();
            for (std::size_t i = 1; i <= master.Records(); ++i) {
              ToolbarRow row = master.Get(i);
              row.SORTSEQ = static_cast<std::int16_t>(i);
              row.BTNFEQ = static_cast<std::int32_t>(found);
              user.Add(row, [](const ToolbarRow& r) { return r.SORTSEQ; });
            }
          });
          // Counted after the Write has returned, so a value above 0 means that one rebuild is
          // complete.
          ++rebuilds;
        }
      },
      0);
  ASSERT_NE(toolbarThread, 0);
  ASSERT_TRUE(korv::test::WaitUntil([&] { return rebuilds.load() > 0; }));
  for (int round = 0; round < 200; ++round) {
    const std::size_t rows = m.USERTOOLBARQ.Records();
    EXPECT_TRUE(rows == 0 || rows == 20) << rows;
    const std::int32_t feq = m.ITEMQ.Read(
        [](const ItemQueue& items) { return items.Get(items.FindSorted(&ItemRow::ITEMNO, "1100")).ITEMFEQ; });
    EXPECT_EQ(feq, 100);
  }
  // The thread's lambda refers to locals of this test and to the queues, so it must have ended
  // before the final checks, before Destruct and before the test returns.
  stop = true;
  ASSERT_TRUE(korv::WaitForThreadEnd(toolbarThread, korv::test::kDeadline));
  EXPECT_EQ(ranOn.load(), toolbarThread);
  EXPECT_NE(ranOn.load(), frameThread);
  EXPECT_EQ(m.USERTOOLBARQ.Records(), 20u);
  // BTNFEQ carries the position at which the thread found "1150", which is 1150 - 1000.
  EXPECT_EQ(m.USERTOOLBARQ.Read([](const ToolbarQueue& q) { return q.Get(1).BTNFEQ; }), 150);
  m.Destruct();
}

}  // namespace
}  // namespace menu
