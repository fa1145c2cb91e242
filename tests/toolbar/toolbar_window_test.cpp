// What both floating toolbars do alike: their buttons and width, the width
// kept after a move, the saved dock state and position brought back inside
// the frame, the rebuild on a refresh, and the place saved when they close.
#include "toolbar_window_test_support.h"

#include <limits>
#include "support/packed_field.h"

using korv::testing::Field;

namespace toolbar::test {
namespace {

using korv::DockState;
using korv::Rect;

// Runs the real toolbar procedures on runtime threads and compares the window model with what the
// queue, the events and the dock store should give. A test fills the toolbar's queue, starts it
// with StartShown, drives it with posted events and reads the model through Look, polling with
// WaitUntil because the toolbar works on its own thread. Queue and thread number are shared
// globals, so a loop that starts a toolbar closes it and waits for its thread before the next
// pass. The table of saved positions needs no thread and calls RestoreDockAndPosition directly.
const ToolbarUnderTest* const kBothToolbars[] = {&kUserToolbarUnderTest, &kExtToolbarUnderTest};

class ToolbarWindows : public ToolbarWindowTest {
 protected:
  // The base has to run first: it sets userIni_, the path ShowExtToolbar writes the preference to,
  // and points GV::USERINI at the same file.
  void SetUp() override {
    ToolbarWindowTest::SetUp();
    ShowExtToolbar();
  }
};

// The first button starts at 6 and the next ones follow in steps of 22 (user) or 21 (external).
// The window ends one step after the last button's start, not at its right edge: 50 + 22 = 72,
// although the button is 24 wide.
TEST_F(ToolbarWindows, ButtonsFollowThePanelAndTheWindowEndsAfterTheLastStep) {
  const struct {
    const ToolbarUnderTest* toolbar;
    int rows;
    std::vector<std::int32_t> xs;
    std::int32_t buttonWidth, buttonHeight, windowWidth;
  } cases[] = {
      {&kUserToolbarUnderTest, 3, {6, 28, 50}, 24, 22, 72},
      {&kExtToolbarUnderTest, 3, {6, 27, 48}, 22, 21, 69},
      {&kUserToolbarUnderTest, 0, {}, 0, 0, 74},  // only the panel, at the definition's width
      {&kExtToolbarUnderTest, 0, {}, 0, 0, 74},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.toolbar->name) + " with " + std::to_string(c.rows) + " rows");
    std::vector<ToolbarRow> rows;
    for (int i = 1; i <= c.rows; ++i) rows.push_back(Entry("Tool " + std::to_string(i)));
    SetQueue(*c.toolbar, rows);
    korv::ThreadNumber thread = 0;
    const korv::WindowId id = StartShown(*c.toolbar, &thread);
    const Seen seen = Look(id);

    EXPECT_EQ(seen.state.rect.width, c.windowWidth);
    EXPECT_EQ(seen.state.rect.height, 23);
    EXPECT_EQ(seen.style, 1);
    // Has to stop the test on a mismatch, because the loop below indexes seen.buttons by the
    // expected count.
    ASSERT_EQ(seen.buttons.size(), c.xs.size());
    // Copied after the window is shown, since the toolbar writes the button numbers into the rows
    // while it builds.
    const ToolbarQueue queue = Queue(*c.toolbar);
    for (std::size_t i = 0; i < c.xs.size(); ++i) {
      const korv::Control& button = seen.buttons[i];
      // The panel is control 1, so button i of this zero-based loop has number 2 + i, while its
      // queue row is i + 1.
      EXPECT_EQ(button.number, static_cast<korv::ControlNumber>(2 + i))
          << "the first button follows the panel";
      EXPECT_EQ(button.Details().rect, (Rect{c.xs[i], 0, c.buttonWidth, c.buttonHeight}));
      EXPECT_TRUE(button.visible && button.Details().flat);
      EXPECT_EQ(button.Details().tooltip, "Tool " + std::to_string(i + 1));
      EXPECT_EQ(button.Details().icon, "~Tool " + std::to_string(i + 1) + ".ico");
      EXPECT_EQ(Field(queue.Get(i + 1).BTNFEQ), button.number) << "each row names its button";
    }
    // The next case may start the same toolbar again with another queue, so this one must have
    // ended by then.
    korv::Post(korv::EVENT_CLOSEWINDOW, thread);
    ASSERT_TRUE(korv::WaitForThreadEnd(thread, korv::test::kDeadline));
  }
}

TEST_F(ToolbarWindows, ButtonsStopWhereTheToolbarsWidthCanNoLongerBeCounted) {
  // Widths are 16-bit numbers: 6 + 21 x 1560 = 32766 is the last that fits.
  std::vector<ToolbarRow> rows(1600, Entry("Program"));
  // 40 rows more than fit: a 1561st button would make the width 6 + 21 x 1561 = 32787, above the
  // 16-bit limit of 32767.
  SetQueue(kExtToolbarUnderTest, rows);
  // No thread number is kept here; TearDown closes the toolbar through started_.
  const korv::WindowId id = StartShown(kExtToolbarUnderTest);
  const Seen seen = Look(id);
  ASSERT_EQ(seen.buttons.size(), 1560u);
  // The last button starts at 32745, and one more step of 21 gives the window width of 32766.
  EXPECT_EQ(seen.buttons.back().Details().rect.x, 6 + 21 * 1559);
  EXPECT_EQ(seen.state.rect.width, 32766);
  EXPECT_EQ(Field(Queue(kExtToolbarUnderTest).Get(1561).BTNFEQ), 0) << "a row without a button names none";
}

TEST_F(ToolbarWindows, AMoveDockOrUndockSetsTheWidthBackToTheButtons) {
  for (const ToolbarUnderTest* toolbar : kBothToolbars) {
    SCOPED_TRACE(toolbar->name);
    SetQueue(*toolbar, {Entry("A"), Entry("B"), Entry("C")});
    korv::ThreadNumber thread = 0;
    const korv::WindowId id = StartShown(*toolbar, &thread);
    // The width to come back to: with three buttons 6 + 3 x 22 = 72 for the user toolbar and 6 + 3
    // x 21 = 69 for the external one.
    const std::int32_t width = Look(id).state.rect.width;

    // Move hands the rect to the window on this thread and then posts EVENT_MOVED; the width is
    // corrected later, on the toolbar's thread, which is why the next line polls.
    Move(thread, id, DockState::Floating, Rect{10, 20, 300, 40});
    ASSERT_TRUE(WaitUntil([&] { return Look(id).state.rect.width == width; }));
    EXPECT_EQ(Look(id).state.rect, (Rect{10, 20, width, 40}));
    EXPECT_EQ(Look(id).state.dock, DockState::Floating);

    // Docking at a side offers a narrow, tall rect, and the width still goes back to that of the
    // buttons.
    Move(thread, id, DockState::Left, Rect{0, 0, 23, 200});
    ASSERT_TRUE(WaitUntil([&] { return Look(id).state.rect.width == width; }));
    EXPECT_EQ(Look(id).state.dock, DockState::Left);
    korv::Post(korv::EVENT_CLOSEWINDOW, thread);
    ASSERT_TRUE(korv::WaitForThreadEnd(thread, korv::test::kDeadline));
  }
}

// X and Y are judged separately: x must be above 0, y may be 0, and each plus 5 must stay below
// the frame's size. A coordinate that fails leaves the window's own value. The dock state is
// restored whatever the position is, and a value other than 1, 2, 4, 8 or 16 gives Top, so 3 is
// not read as a mix of 1 and 2.
TEST(ToolbarPosition, ASavedPlaceIsUsedOnlyInsideTheFrame) {
  // Adding 5 to the largest 32-bit value would overflow, so this row holds the bounds check to a
  // form that doesn't.
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // The window system has put the window at 30,40 before the saved place is applied.
  const struct {
    qdsub1::TOOLBARGROUP saved;
    DockState dock;
    std::int32_t x, y;
  } cases[] = {
      {{2, 0, 0}, DockState::Top, 30, 0},         // x 0 is not applied, y 0 is
      {{2, 794, 594}, DockState::Top, 794, 594},  // 794 + 5 < 800, 594 + 5 < 600
      {{2, 795, 595}, DockState::Top, 30, 40},    // 795 + 5 is not less than 800
      {{2, -5, -1}, DockState::Top, 30, 40},      {{2, 1, 1}, DockState::Top, 1, 1},
      {{2, kMax, kMax}, DockState::Top, 30, 40},  // a damaged store, no overflow
      {{1, 100, 50}, DockState::Left, 100, 50},   {{4, 100, 50}, DockState::Right, 100, 50},
      {{8, 100, 50}, DockState::Bottom, 100, 50}, {{16, 100, 50}, DockState::Floating, 100, 50},
      {{0, 100, 50}, DockState::Top, 100, 50},  // nothing stored yet
      {{3, 100, 50}, DockState::Top, 100, 50},    {{32, 100, 50}, DockState::Top, 100, 50},
      {{-1, 100, 50}, DockState::Top, 100, 50},
  };
  for (const auto& c : cases) {
    korv::Window window(korv::WindowKind::Tool);
    // Starts from Bottom so that a result of Top must have been set by the call and can't be a
    // leftover.
    window.SetDock(DockState::Bottom);
    window.SetPosition(30, 40);
    RestoreDockAndPosition(window, c.saved, kFrameWidth, kFrameHeight);
    EXPECT_EQ(window.Dock(), c.dock) << "DOCKED " << c.saved.DOCKED;
    EXPECT_EQ(window.X(), c.x) << "XPOS " << c.saved.XPOS;
    EXPECT_EQ(window.Y(), c.y) << "YPOS " << c.saved.YPOS;
  }
}

TEST_F(ToolbarWindows, EachToolbarComesBackWhereItWasClosed) {
  for (const ToolbarUnderTest* toolbar : kBothToolbars) {
    SCOPED_TRACE(toolbar->name);
    SetQueue(*toolbar, {Entry("A")});
    korv::ThreadNumber thread = 0;
    korv::WindowId id = StartShown(*toolbar, &thread);
    EXPECT_EQ(errors_.ProcedureName(), toolbar->name);
    // No wait is needed before the close: the position is handed to the window at once, and both
    // events go to the same thread in this order.
    Move(thread, id, DockState::Floating, Rect{120, 80, 28, 23});
    korv::Post(korv::EVENT_CLOSEWINDOW, thread);
    ASSERT_TRUE(korv::WaitForThreadEnd(thread, korv::test::kDeadline));

    const std::optional<qdsub1::TOOLBARGROUP> saved = Saved(toolbar->number);
    // Saved gives nullopt when the store can't be read, and the lines below dereference it.
    ASSERT_TRUE(saved);
    EXPECT_EQ(Field(saved->DOCKED), 16);
    EXPECT_EQ(Field(saved->XPOS), 120);
    EXPECT_EQ(Field(saved->YPOS), 80);
    // Start stored the number and nothing in the test clears it, so the 0 has to come from the
    // toolbar's own shutdown.
    EXPECT_EQ(toolbar->threadNumber->load(), 0) << "the toolbar no longer runs";
    EXPECT_EQ(errors_.ProcedureName(), "");

    // The second run gets no move, so dock state and position can come only from what the first
    // run saved.
    id = StartShown(*toolbar, &thread);
    const Seen seen = Look(id);
    EXPECT_EQ(seen.state.dock, DockState::Floating);
    EXPECT_EQ(seen.state.rect.x, 120);
    EXPECT_EQ(seen.state.rect.y, 80);
    korv::Post(korv::EVENT_CLOSEWINDOW, thread);
    ASSERT_TRUE(korv::WaitForThreadEnd(thread, korv::test::kDeadline));
  }
}

// The user's definitions behind a refresh: two user toolbar entries ("KV2")
// resolved through the toolbar list, or two external programs ("KV4").
class ToolbarRefresh : public ToolbarWindows {
 protected:
  void DefineTwoEntries(const ToolbarUnderTest& toolbar) {
    // Compares addresses: callers must pass one of the two global descriptions, not a copy.
    if (&toolbar == &kUserToolbarUnderTest) {
      ToolbarQueue list;
      for (const char* id : {"001000", "002000"}) {
        ToolbarRow row = Entry(std::string("Function ") + id, id);
        list.Add(std::move(row));
      }
      menu::MenuManager.TOOLBARQ.Replace(std::move(list));
      // Program ids sit in slots of 15 characters padded with blanks: the first at offset 0, the
      // second at offset 15.
      std::string ids(1000, ' ');
      ids.replace(0, 6, "001000");
      ids.replace(15, 6, "002000");
      StoreDefinition("KV2", "anna", "", 0, "", ids);
    } else {
      // Here the user stands in the description column and the sequence number gives the order,
      // whereas the KV2 record is found by the user as its code.
      StoreDefinition("KV4", "EXT1", "anna", 1, "Function 001000", "/usr/bin/one");
      StoreDefinition("KV4", "EXT2", "anna", 2, "Function 002000", "/usr/bin/two");
    }
  }
  static std::vector<std::string> Tooltips(const Seen& seen) {
    std::vector<std::string> tips;
    for (const korv::Control& button : seen.buttons) tips.push_back(button.Details().tooltip);
    return tips;
  }
};

TEST_F(ToolbarRefresh, ARefreshReplacesTheButtonsFromTheFirstButtonNumber) {
  for (const ToolbarUnderTest* toolbar : kBothToolbars) {
    SCOPED_TRACE(toolbar->name);
    // Removes the definitions the previous pass stored, so each toolbar reloads only its own two.
    Execute("DELETE FROM sysdef");
    SetQueue(*toolbar, {Entry("Old")});
    korv::ThreadNumber thread = 0;
    const korv::WindowId id = StartShown(*toolbar, &thread);
    ASSERT_EQ(Look(id).buttons.size(), 1u);
    // Stored after the window is up, so the old button is really there before the refresh replaces
    // it.
    DefineTwoEntries(*toolbar);

    korv::Post(toolbar->refreshEvent, thread);
    // The finished width is 6 + 2 x 22 = 50 for the user toolbar and 6 + 2 x 21 = 48 for the
    // external one.
    const std::int32_t step = toolbar == &kUserToolbarUnderTest ? 22 : 21;
    // The model is read while the toolbar's thread builds: wait for the whole
    // rebuild (both buttons and the width after the last), not its first half.
    ASSERT_TRUE(WaitUntil([&] {
      const Seen now = Look(id);
      return now.buttons.size() == 2 && now.state.rect.width == 6 + 2 * step;
    }));
    const Seen seen = Look(id);
    EXPECT_EQ(Tooltips(seen), (std::vector<std::string>{"Function 001000", "Function 002000"}))
        << "the old button is gone";
    EXPECT_EQ(seen.buttons[0].number, 2);
    EXPECT_EQ(seen.buttons[1].number, 3);
    const ToolbarQueue queue = Queue(*toolbar);
    ASSERT_EQ(queue.Records(), 2u);
    EXPECT_EQ(Field(queue.Get(1).BTNFEQ), 2);
    EXPECT_EQ(Field(queue.Get(2).BTNFEQ), 3);

    // A second refresh gives the same numbers again, not numbers after them.
    korv::Post(toolbar->refreshEvent, thread);
    // The width of 999 is wrong on purpose: without it the wait below could be met by the layout
    // the first refresh left.
    Move(thread, id, Look(id).state.dock, Rect{0, 0, 999, 23});
    // However the move falls against the rebuild, the toolbar ends with the
    // same two buttons, numbered from its first button number again, at its width.
    EXPECT_TRUE(WaitUntil([&] {
      const Seen now = Look(id);
      return now.buttons.size() == 2 && now.buttons.back().number == 3 &&
             now.state.rect.width == 6 + 2 * step;
    }));
    korv::Post(korv::EVENT_CLOSEWINDOW, thread);
    ASSERT_TRUE(korv::WaitForThreadEnd(thread, korv::test::kDeadline));
  }
}

TEST_F(ToolbarRefresh, ARefreshThatLoadsNothingLeavesNoButtonsAndTheWidth) {
  // Nothing for the external toolbar; for the user toolbar a list naming no
  // known function and a toolbar list without default entries.
  StoreDefinition("KV2", "anna", "", 0, "", "999999");
  menu::MenuManager.TOOLBARQ.Replace(ToolbarQueue{});
  for (const ToolbarUnderTest* toolbar : kBothToolbars) {
    SCOPED_TRACE(toolbar->name);
    SetQueue(*toolbar, {Entry("A"), Entry("B")});
    korv::ThreadNumber thread = 0;
    const korv::WindowId id = StartShown(*toolbar, &thread);
    const std::int32_t width = Look(id).state.rect.width;

    korv::Post(toolbar->refreshEvent, thread);
    // Waits for both halves, the buttons gone from the window and the rows gone from the queue.
    ASSERT_TRUE(WaitUntil([&] { return Look(id).buttons.empty() && Queue(*toolbar).Records() == 0; }));
    EXPECT_EQ(Look(id).state.rect.width, width);

    // The width kept after a move is still the last one.
    Move(thread, id, DockState::Floating, Rect{5, 5, 999, 23});
    // Waits for any width but 999, so that a wrong result shows up in the comparison below and not
    // as a timeout.
    ASSERT_TRUE(WaitUntil([&] { return Look(id).state.rect.width != 999; }));
    EXPECT_EQ(Look(id).state.rect.width, width);
    korv::Post(korv::EVENT_CLOSEWINDOW, thread);
    ASSERT_TRUE(korv::WaitForThreadEnd(thread, korv::test::kDeadline));
  }
}

TEST_F(ToolbarRefresh, EachToolbarTakesOnlyItsOwnRefresh) {
  SetQueue(kUserToolbarUnderTest, {Entry("A")});
  SetQueue(kExtToolbarUnderTest, {Entry("B")});
  korv::ThreadNumber user = 0, ext = 0;
  const korv::WindowId userId = StartShown(kUserToolbarUnderTest, &user);
  const korv::WindowId extId = StartShown(kExtToolbarUnderTest, &ext);

  // Each thread gets the other toolbar's refresh and then a move. Events are taken in the order
  // posted, so once the width is no longer 999 the refresh before it has been dealt with, and the
  // checks below don't run too early.
  korv::Post(EVT_REFRESH_EXT_TOOLBAR, user);
  korv::Post(EVT_REFRESH_USER_TOOLBAR, ext);
  Move(user, userId, DockState::Top, Rect{0, 0, 999, 23});
  Move(ext, extId, DockState::Top, Rect{0, 0, 999, 23});
  ASSERT_TRUE(
      WaitUntil([&] { return Look(userId).state.rect.width != 999 && Look(extId).state.rect.width != 999; }));
  EXPECT_EQ(Look(userId).buttons.size(), 1u);
  EXPECT_EQ(Look(extId).buttons.size(), 1u);
  EXPECT_EQ(Queue(kUserToolbarUnderTest).Get(1).MENUNAME, "A") << "nothing was reloaded";
  EXPECT_EQ(Queue(kExtToolbarUnderTest).Get(1).MENUNAME, "B");
}

}  // namespace
}  // namespace toolbar::test
