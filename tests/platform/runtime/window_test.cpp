/*
 * Tests the window model without a screen: calls change a Window, and its getters and the batches
 * from TakeChanges are compared with what a view should receive. A batch covers what changed since
 * the previous TakeChanges, so many tests call it once after the setup to start from an empty one.
 * Control numbers, parents and child order are covered first, then batches and control details,
 * then values written back by the view and windows built from JSON. Each test makes its own
 * windows and starts no thread.
 */
#include "platform/runtime/window.h"
#include "platform/runtime/thread.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace korv {
namespace {

TEST(WindowModel, ControlsAreCreatedHiddenAtTheirPositionUnderTheirParent) {
  Window window(WindowKind::Frame);
  // The arguments are type, number, parent and position. Number 0 asks for a free number, parent 0
  // is the window itself, and positions count from 1, with 0 meaning at the end. A second control
  // at position 1 therefore pushes the first one back.
  const ControlNumber file = window.CreateControl(ControlType::Menu, 0, 0, 1);
  const ControlNumber edit = window.CreateControl(ControlType::Menu, 0, 0, 1);  // goes before File
  const ControlNumber open = window.CreateControl(ControlType::Item, 0, file, 0);
  const ControlNumber exit = window.CreateControl(ControlType::Item, 0, file, 0);
  const ControlNumber line = window.CreateControl(ControlType::Item, 0, file, 2);  // between Open and Exit
  const ControlNumber beyond = window.CreateControl(ControlType::Menu, 0, 0, 99);  // past the end: appended

  EXPECT_EQ(window.Children(0), (std::vector<ControlNumber>{edit, file, beyond}));
  EXPECT_EQ(window.Children(file), (std::vector<ControlNumber>{open, line, exit}));
  EXPECT_FALSE(window.GetControl(open)->visible);
  EXPECT_EQ(window.TypeOf(open), ControlType::Item);
  // Pins the numeric value of the type, so reordering the enumeration fails here.
  EXPECT_EQ(static_cast<int>(window.TypeOf(open)), 20);
  EXPECT_EQ(window.TypeOf(999), ControlType::None);
  EXPECT_EQ(window.HighestControl(), beyond);
}

TEST(WindowModel, ControlNumbersAskedForAreKeptAndATakenOneIsRefused) {
  Window window(WindowKind::Tool);
  EXPECT_EQ(window.CreateControl(ControlType::Panel, 1), 1);
  EXPECT_EQ(window.CreateControl(ControlType::Button, 5), 5);
  // A refusal returns 0 and uses up nothing: the next automatic number is still 6, one above the
  // highest in use.
  EXPECT_EQ(window.CreateControl(ControlType::Button, 5), 0);
  EXPECT_EQ(window.CreateControl(ControlType::Button), 6);
  EXPECT_EQ(window.CreateControl(ControlType::Item, 0, 4242), 7)
      << "an unknown parent means the window itself";
  EXPECT_EQ(window.GetControl(7)->parent, 0);
}

TEST(WindowModel, DestroyingARangeTakesTheControlsAndWhatIsUnderThem) {
  Window window(WindowKind::Frame);
  const ControlNumber menu = window.CreateControl(ControlType::Menu, 10);
  // Number 30 lies outside the range destroyed below but sits under menu 10, so it must go with
  // its parent.
  window.CreateControl(ControlType::Item, 30, menu);
  window.CreateControl(ControlType::Button, 11);
  window.CreateControl(ControlType::Button, 12);
  window.TakeChanges();

  window.DestroyControls(10, 11);
  EXPECT_EQ(window.TypeOf(10), ControlType::None);
  EXPECT_EQ(window.TypeOf(30), ControlType::None) << "the item went with its menu";
  EXPECT_EQ(window.TypeOf(11), ControlType::None);
  EXPECT_EQ(window.TypeOf(12), ControlType::Button);
  EXPECT_EQ(window.HighestControl(), 12);

  const WindowChanges changes = window.TakeChanges();
  // The list is in number order and includes the child from outside the range, so a view can
  // remove just what is named here.
  EXPECT_EQ(changes.removed, (std::vector<ControlNumber>{10, 11, 30}));
  // Key 0 is the window's own list of children, which is sent again because two of its members
  // went.
  EXPECT_EQ(changes.childOrder.at(0), (std::vector<ControlNumber>{12}));
}

TEST(WindowModel, NumbersFarApartAndBelowOneAreKeptInOrder) {
  Window window(WindowKind::Frame);
  constexpr ControlNumber kFar = 2'000'000'000;
  EXPECT_EQ(window.CreateControl(ControlType::Menu, -5), -5);
  EXPECT_EQ(window.CreateControl(ControlType::Menu, 300), 300);
  EXPECT_EQ(window.CreateControl(ControlType::Item, kFar, 300), kFar);
  EXPECT_EQ(window.CreateControl(ControlType::Item, kFar), 0) << "taken";
  EXPECT_EQ(window.HighestControl(), kFar);
  EXPECT_EQ(window.GetControl(kFar)->parent, 300);

  window.DestroyControls(kFar, kFar);
  EXPECT_EQ(window.HighestControl(), 300);
  // The highest number is looked up afresh after a removal: with kFar gone, 300 is the highest and
  // 301 comes next.
  EXPECT_EQ(window.CreateControl(ControlType::Item), 301);
  window.DestroyControls(300, 301);
  EXPECT_EQ(window.HighestControl(), -5) << "the only one left";
  EXPECT_EQ(window.TypeOf(-5), ControlType::Menu);
  // Highest plus one would be -4 here, but automatic numbers start at 1. Numbers below 1 are given
  // only on request.
  EXPECT_EQ(window.CreateControl(ControlType::Item), 1);
  window.TakeChanges();

  window.DestroyControls(-10, kFar);
  EXPECT_EQ(window.TypeOf(-5), ControlType::None);
  // The range spans more than two billion numbers, yet only the two controls that existed are
  // reported.
  EXPECT_EQ(window.TakeChanges().removed, (std::vector<ControlNumber>{-5, 1}));
}

// A control given the largest number there is (a window definition may ask
// for it) leaves no "highest plus one": a new control then takes the lowest
// free number, in one step or step by step, and finds the gaps left by
// destroyed controls.
TEST(WindowModel, NewControlsStillGetANumberWhenTheLargestOneIsTaken) {
  // Adding one to this value would overflow, which is signed overflow and undefined in C++.
  constexpr ControlNumber kLargest = std::numeric_limits<ControlNumber>::max();
  Window window(WindowKind::Frame);
  EXPECT_EQ(window.CreateControl(ControlType::Menu, 1), 1);
  EXPECT_EQ(window.CreateControl(ControlType::Menu, 3), 3);
  EXPECT_EQ(window.CreateControl(ControlType::Button, kLargest), kLargest);
  EXPECT_EQ(window.CreateControl(ControlType::Item, 0, 1), 2);
  // 1, 2 and 3 are taken by now, so the lowest free number is 4. Both ways of creating a control
  // have to follow the same rule.
  EXPECT_EQ(window.CreateShownEntry(ControlType::Item, 1, 0, "Open", false, StandardAction::None), 4);
  EXPECT_EQ(window.CreateControl(ControlType::Item), 5);
  window.DestroyControls(2, 3);
  EXPECT_EQ(window.CreateControl(ControlType::Item), 2);
  EXPECT_EQ(window.CreateControl(ControlType::Item), 3);
  // The gaps at 2 and 3 have been filled again and 4 and 5 are in use, so the search goes on to 6.
  EXPECT_EQ(window.CreateControl(ControlType::Item), 6);
  // The control that now has number 2 was made under the window; the earlier one under menu 1 was
  // destroyed, so nothing of its place is passed on.
  EXPECT_EQ(window.Children(1), (std::vector<ControlNumber>{4}));
  EXPECT_EQ(window.HighestControl(), kLargest);
  EXPECT_EQ(window.TypeOf(kLargest), ControlType::Button);
}

TEST(WindowModel, AnEntryMadeInOneStepIsTheEntryMadeStepByStep) {
  Window stepwise(WindowKind::Frame);
  Window atOnce(WindowKind::Frame);
  struct Case {
    ControlType type;
    // Parent 1 in the cases relies on the menu being created first and getting number 1 in both
    // windows.
    ControlNumber parent;
    std::int32_t position;
    std::string text;
    bool separator;
    StandardAction action;
  };
  // The cases include a separator placed before an existing item, whose text must be dropped, a
  // position past the end, and a parent that does not exist, which falls back to the window.
  const std::vector<Case> cases = {
      {ControlType::Menu, 0, 0, "&File", false, StandardAction::None},
      {ControlType::Item, 1, 0, "Cu&t", false, StandardAction::Cut},
      {ControlType::Item, 1, 1, "ignored", true, StandardAction::None},
      {ControlType::Item, 1, 9, "", false, StandardAction::None},
      {ControlType::Item, 77, 0, "no such parent", false, StandardAction::Tile},
  };
  for (const Case& c : cases) {
    const ControlNumber number = stepwise.CreateControl(c.type, 0, c.parent, c.position);
    if (c.separator) {
      stepwise.SetSeparator(number, true);
    } else {
      stepwise.SetControlText(number, c.text);
      if (c.action != StandardAction::None) stepwise.SetStandardAction(number, c.action);
    }
    stepwise.ShowControl(number);
    // The number must match at each step, since later cases refer to parents by number.
    EXPECT_EQ(atOnce.CreateShownEntry(c.type, c.parent, c.position, c.text, c.separator, c.action), number);
  }
  const WindowChanges expected = stepwise.TakeChanges();
  const WindowChanges made = atOnce.TakeChanges();
  // Stops the test on a difference in size, because the loop below indexes both lists by the same
  // counter.
  ASSERT_EQ(made.controls.size(), expected.controls.size());
  for (std::size_t i = 0; i < expected.controls.size(); ++i)
    EXPECT_EQ(made.controls[i], expected.controls[i]);
  EXPECT_EQ(made.childOrder, expected.childOrder);
  EXPECT_TRUE(made.controls[2].separator && made.controls[2].text.empty());
  EXPECT_TRUE(made.controls[0].visible);
}

TEST(WindowModel, ChangesAreCoalescedUntilTaken) {
  Window window(WindowKind::Frame);
  // Three zones are defined here; SetStatusText counts them from 1, so zone 1 is statusZones.at(0)
  // in the batch.
  window.SetStatusZones({-1, 90, 52});
  const ControlNumber item = window.CreateControl(ControlType::Item);
  window.TakeChanges();

  for (int i = 0; i < 10000; ++i) {
    window.SetStatusText(1, "Loading " + std::to_string(i));
    window.SetControlText(item, "Item " + std::to_string(i));
  }
  const WindowChanges batch = window.TakeChanges();
  EXPECT_TRUE(batch.stateChanged);
  EXPECT_EQ(batch.state.statusZones.at(0).text, "Loading 9999");
  // 10,000 changes leave one entry for the control with its last text, so a batch grows with the
  // number of controls changed and not with the number of calls.
  ASSERT_EQ(batch.controls.size(), 1u);
  EXPECT_EQ(batch.controls[0].text, "Item 9999");
  EXPECT_TRUE(window.TakeChanges().Empty()) << "nothing left once taken";

  window.SetStatusText(1, "Loading 9999");
  EXPECT_TRUE(window.TakeChanges().Empty()) << "setting the same text is no change";

  window.SetCaption("Accounts");
  window.SetDock(DockState::Left);
  EXPECT_TRUE(window.TakeChanges().stateChanged);
  window.SetCaption("Accounts");
  window.SetDock(DockState::Left);
  window.SetControlText(item, "Item 9999");
  EXPECT_TRUE(window.TakeChanges().Empty()) << "the window's own values set again are no change";
}

TEST(WindowModel, ABatchHoldsEachChangedControlOnceInNumberOrder) {
  Window window(WindowKind::Frame);
  for (ControlNumber number = 1; number <= 200; ++number) window.CreateControl(ControlType::Item, number);
  window.TakeChanges();

  // Falling and interleaved numbers, each changed many times; one destroyed
  // after its change, one destroyed and made again.
  for (int round = 0; round < 50; ++round) {
    for (ControlNumber number : {150, 7, 120, 3, 7, 199}) {
      window.SetControlText(number, "text " + std::to_string(round));
    }
  }
  window.DestroyControls(120, 120);
  window.DestroyControls(3, 3);
  window.CreateControl(ControlType::Menu, 3);
  const WindowChanges batch = window.TakeChanges();
  std::vector<ControlNumber> numbers;
  for (const Control& control : batch.controls) numbers.push_back(control.number);
  // 120 was changed and then destroyed, so it appears only under removed. 3 was destroyed and made
  // again, so it appears only here, as the new Menu. 7 is changed twice in each round and is still
  // listed once.
  EXPECT_EQ(numbers, (std::vector<ControlNumber>{3, 7, 150, 199}));
  EXPECT_EQ(batch.controls[0].type, ControlType::Menu);
  EXPECT_EQ(batch.controls[1].text, "text 49");
  EXPECT_EQ(batch.removed, (std::vector<ControlNumber>{120}));

  // Copies of a batch share its controls.
  const WindowChanges copy = batch;
  EXPECT_EQ(&copy.controls[0], &batch.controls[0]);
}

TEST(WindowModel, DetailsSetAndClearedAgainReachTheBatchAndNewOnesTakeNoRoom) {
  Window window(WindowKind::Dialog);
  const ControlNumber list = window.CreateControl(ControlType::List, 1);
  const ControlNumber entry = window.CreateControl(ControlType::Entry, 2);
  // Gets number 3, so the batches below list the list, the entry and the item at indexes 0, 1 and
  // 2.
  const ControlNumber item =
      window.CreateShownEntry(ControlType::Item, 0, 0, "Open", false, StandardAction::None);
  window.TakeChanges();
  EXPECT_FALSE(window.GetControl(item)->HasDetails()) << "a menu entry has no details";

  const std::vector<ListRow> rows = [] {
    std::vector<ListRow> made(2);
    made[0].text = "a";
    made[1].text = "b";
    return made;
  }();
  window.SetListRows(list, rows);
  window.SetListSelection(list, 2);
  window.SetControlRect(entry, Rect{1, 2, 3, 4});
  window.SetEntryValue(entry, "typed");
  window.SetShortcut(item, "Ctrl+O");
  const WindowChanges set = window.TakeChanges();
  // Stops here if a control is absent, as the lines below index up to 2.
  ASSERT_EQ(set.controls.size(), 3u);
  EXPECT_EQ(set.controls[0].Details().rows, rows);
  EXPECT_EQ(set.controls[0].Details().selected, 2);
  EXPECT_EQ(set.controls[1].Details().rect, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(set.controls[1].Details().value, "typed");
  EXPECT_EQ(set.controls[2].Details().shortcut, "Ctrl+O");
  EXPECT_EQ(set.controls[2].text, "Open");

  window.SetListRows(list, {});
  window.SetControlRect(entry, Rect{});
  window.SetEntryValue(entry, "");
  window.SetShortcut(item, "");
  const WindowChanges cleared = window.TakeChanges();
  ASSERT_EQ(cleared.controls.size(), 3u) << "clearing a detail is a change";
  for (const Control& control : cleared.controls) {
    EXPECT_EQ(control.Details(), ControlDetails{}) << control.number;
    // Setting a detail back to its default also drops the details, so the control ends as it was
    // before any were set.
    EXPECT_FALSE(window.GetControl(control.number)->HasDetails()) << control.number;
  }
  // The earlier batch was taken before the clearing, and later edits to the window must not reach
  // into it.
  EXPECT_EQ(set.controls[1].Details().value, "typed") << "a batch keeps its own copy";

  window.SetTooltip(entry, "");
  window.ApplyEntryFromView(entry, "");
  EXPECT_TRUE(window.TakeChanges().Empty()) << "a detail given its new value changes nothing";
  // Writing a default value must not create details either, or untouched controls would gradually
  // come to hold them.
  EXPECT_FALSE(window.GetControl(entry)->HasDetails());
  // Text typed by the user comes from the view, so it is stored for EntryValue but put in no
  // batch; the view already shows it.
  window.ApplyEntryFromView(entry, "from the user");
  EXPECT_EQ(window.EntryValue(entry), "from the user");
  EXPECT_TRUE(window.TakeChanges().Empty());

  Control made;
  // Creates details that hold only defaults. Equality compares what they say and not whether they
  // exist, and the first real value makes the two differ.
  made.EditDetails();
  EXPECT_EQ(made, Control{}) << "details as new read as none";
  made.EditDetails().tooltip = "tip";
  EXPECT_NE(made, Control{});
}

TEST(WindowModel, WhatTheViewWritesBackIsReadButNotSentBack) {
  Window window(WindowKind::Tool);
  window.SetDock(DockState::Top);
  window.TakeChanges();
  window.ApplyDockFromView(DockState::Left, Rect{0, 40, 72, 23});
  EXPECT_EQ(window.Dock(), DockState::Left);
  // Y comes from the second member of the rectangle, so the position is taken over along with the
  // dock state.
  EXPECT_EQ(window.Y(), 40);
  EXPECT_TRUE(window.TakeChanges().Empty());
}

TEST(WindowModel, TabBarFollowsItsProperty) {
  Window window(WindowKind::Frame);
  EXPECT_FALSE(window.TabBarVisible());
  window.SetProperty(PROP_TABBAR_VISIBLE, std::int64_t{1});
  EXPECT_TRUE(window.TabBarVisible());
  // A property other than the tab bar's is simply kept and read back. One that was not set gives
  // the caller's fallback, here -5.
  window.SetProperty(0x7A4C, std::int64_t{1});
  EXPECT_EQ(window.PropertyNumber(0x7A4C), 1);
  EXPECT_EQ(window.PropertyNumber(0x7901, -5), -5);
  window.SetProperty(PROP_TABBAR_VISIBLE, std::int64_t{0});
  EXPECT_FALSE(window.TabBarVisible());
}

TEST(WindowModel, DockStatesAreTheFiveKnownValues) {
  for (int value : {1, 2, 4, 8, 16}) EXPECT_TRUE(IsDockState(value)) << value;
  // The known values are single bits, so 3 and 5, which combine two of them, are refused along
  // with 0 and values out of range.
  for (int value : {0, 3, 5, 32, -2}) EXPECT_FALSE(IsDockState(value)) << value;
}

}  // namespace
}  // namespace korv

#include "platform/runtime/window_definition.h"

namespace korv {
namespace {

TEST(WindowDefinition, MakesTheWindowAndItsControlsFromItsDescription) {
  // The raw string lets the JSON keep its quotes unescaped. Control 9 leaves a gap after 4 and
  // gives no position or text, so optional fields and numbers that do not follow on are covered
  // too.
  const DefinitionResult result = WindowFromDefinition(R"({
    "kind": "dialog", "caption": "Log in", "width": 200, "height": 90, "icon": "Korvalin.ico",
    "font": {"family": "Verdana", "points": 8},
    "controls": [
      {"number": 1, "type": "string", "x": 4, "y": 6, "width": 40, "height": 10, "text": "&User id:"},
      {"number": 2, "type": "entry", "x": 50, "y": 4, "width": 90, "height": 12},
      {"number": 3, "type": "entry", "x": 50, "y": 20, "width": 90, "height": 12, "password": true},
      {"number": 4, "type": "button", "x": 100, "y": 70, "width": 40, "height": 14, "text": "OK", "default": true},
      {"number": 9, "type": "panel", "hidden": true}
    ]})");
  // Must stop the test on failure, since the next line dereferences the window.
  ASSERT_TRUE(result.window) << result.error;
  const Window& window = *result.window;
  EXPECT_EQ(window.Kind(), WindowKind::Dialog);
  EXPECT_EQ(window.Caption(), "Log in");
  EXPECT_EQ(window.Width(), 200);
  // The description gives neither a position nor a word about centring, and the dialog comes out
  // centred.
  EXPECT_TRUE(window.State().centered);
  EXPECT_EQ(window.State().icon, "~Korvalin.ico") << "a definition's pictures are the program's own";
  EXPECT_FALSE(window.State().maximized);
  EXPECT_EQ(window.HighestControl(), 9);
  EXPECT_EQ(window.GetControl(1)->text, "&User id:");
  EXPECT_EQ(window.GetControl(2)->Details().rect, (Rect{50, 4, 90, 12}));
  EXPECT_TRUE(window.GetControl(3)->Details().password);
  EXPECT_TRUE(window.GetControl(4)->Details().defaultButton);
  // Unlike controls from CreateControl, those from a definition are visible unless they say
  // "hidden".
  EXPECT_TRUE(window.GetControl(4)->visible);
  EXPECT_FALSE(window.GetControl(9)->visible);
}

TEST(WindowDefinition, ABrokenDefinitionSaysWhy) {
  // The last two cases name no window kind and still get as far as the error in their controls, so
  // a kind is not required.
  const struct {
    const char* json;
    const char* reason;
  } cases[] = {
      {"{ not json", "not a window definition"},
      {R"({"kind": "balloon"})", "unknown window kind"},
      {R"({"controls": [{"type": "slider"}]})", "unknown control type \"slider\""},
      {R"({"controls": [{"number": 2, "type": "string"}, {"number": 2, "type": "entry"}]})", "used twice"},
  };
  for (const auto& c : cases) {
    const DefinitionResult result = WindowFromDefinition(c.json, "test.json");
    EXPECT_FALSE(result.window) << c.json;
    // Looks for a part of the message, so the wording around the reason can change without
    // breaking the test.
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the name passed in.
    EXPECT_EQ(result.error.rfind("test.json", 0), 0u) << result.error;
  }
}

}  // namespace
}  // namespace korv

namespace korv {
namespace {

TEST(WindowModel, DisplayBeforeOpenKeepsTheChangesForTheFirstBatch) {
  Window window(WindowKind::Dialog);
  window.CreateControl(ControlType::String, 1);
  // Display must leave the pending changes in place here. If it used them up, the control would be
  // missing from the first batch the view gets.
  window.Display();  // no view window exists yet to draw into
  const WindowChanges changes = window.TakeChanges();
  ASSERT_EQ(changes.controls.size(), 1u) << "the control reaches the view once the window is open";
}

}  // namespace
}  // namespace korv
