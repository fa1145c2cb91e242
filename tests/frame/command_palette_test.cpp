// Finding a function from the frame: "Find Function…" and "Customize
// Toolbar…" in the frame's View menu, the palette listing only what the user
// can choose, a palette choice running exactly what the click on its menu
// item runs, Escape running nothing, and the toolbar dialog arranging the
// user's own toolbar record.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "dispatcher/dispatcher.h"
#include "frame/command_palette.h"
#include "frame/customize_toolbar_dialog.h"
#include "frame/function_finder.h"
#include "frame/main_menu.h"
#include "menu/function_usage.h"
#include "menu/menu_test_support.h"
#include "modules/loader/module_loader.h"
#include "modules/qddf/gv.h"
#include "platform/classes/error_class.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/runtime.h"
#include "support/wait.h"
#include "toolbar/window_error_manager.h"

namespace frame {
namespace {

using korv::test::WaitUntil;

// One run of a module entry. The defaulted comparison includes the thread, so two calls are equal
// only when the same procedure of the same module ran on the same thread.
struct Call {
  std::string module;
  std::int16_t procedure;
  korv::ThreadNumber thread;
  bool operator==(const Call&) const = default;
};

// Entries run on the frame's thread while the test reads from its own, so every access to gCalls
// takes this lock.
std::mutex gCallsMutex;
std::vector<Call> gCalls;

// An entry is told the procedure number but not which module it was registered for, so the name is
// compiled in: each name gives a separate function to register. The argument must be an array with
// static storage, hence the constants kQdtx and kQdr1 rather than string literals.
template <const char* Name>
void Entry(const char*, const char*, std::int16_t procedure) {
  std::lock_guard lock(gCallsMutex);
  gCalls.push_back({Name, procedure, korv::CurrentThreadNumber()});
}
void NoInit(korv::ErrorClass*, korv::INIClass*) {}
void NoKill() {}
constexpr char kQdtx[] = "QDTX";
constexpr char kQdr1[] = "QDR1";

// Returns a copy and leaves the record as it is, so a wait can poll it repeatedly.
std::vector<Call> Calls() {
  std::lock_guard lock(gCallsMutex);
  return gCalls;
}
// Empties the record as it reads it; a later wait for one call then counts from here.
std::vector<Call> TakeCalls() {
  std::lock_guard lock(gCallsMutex);
  return std::exchange(gCalls, {});
}

class FindFunction : public menu::test::MenuInstallationTest {
 protected:
  // The loader is a function-local static, so it outlives every test of the suite and modules_
  // stays valid between them.
  static void SetUpTestSuite() {
    static korv::ModuleLoader modules("/nonexistent");
    modules.RegisterLinked("QDTX", &Entry<kQdtx>, &NoInit, &NoKill);
    modules.RegisterLinked("QDR1", &Entry<kQdr1>, &NoInit, &NoKill);
    modules_ = &modules;
  }
  void SetUp() override {
    MenuInstallationTest::SetUp();
    app::SetDispatchTable(modules_);
    toolbar::SetWindowErrorManager(&errors_);
    korv::SetResourceFolder(std::string(KORV_SOURCE_DIR) + "/resources");
    korv::Registry::SetRootForTesting(folder_.filePath("registry").toStdString());
    korv::SetClock(clock_);
    korv::SetApplicationProperty(0x7C26, std::int64_t{0});
    // gCalls outlives a test. A call left by the previous one would satisfy the wait in StartFrame
    // before this frame has opened.
    TakeCalls();
    // Only 003100 and 003200 are to reach the palette; each other entry has its own reason to be
    // left out. Only 003100 has defsetup, which makes "Customer List" alone the default toolbar.
    // The module names are in lower case here, while the recorded calls carry the registered
    // upper-case names.
    Define({
        {.progid = "003000",
         .parent = "1",
         .name = "&Maintenance",
         .menutype = menu::kMenuTypeMenu,
         .itempos = 1},
        {.progid = "003100",
         .parent = "003000",
         .name = "&Customer List",
         .itempos = 1,
         .toolbar = "1",
         .defsetup = "1",
         .dllname = "qdr1",
         .dllprocno = 70},
        {.progid = "003200",
         .parent = "003000",
         .name = "Price &Lists",
         .itempos = 2,
         .toolbar = "1",
         .dllname = "qdtx",
         .dllprocno = 12},
        {.progid = "003300",
         .parent = "003000",
         .name = "Secret Prices",
         .itempos = 3,
         .hidden = 1,
         .toolbar = "1",
         .dllname = "qdtx",
         .dllprocno = 13},
        {.progid = "003400",
         .parent = "003000",
         .name = "Other System Prices",
         .itempos = 4,
         .sysmask = "1000000",
         .dllname = "qdtx",
         .dllprocno = 14},
        {.progid = "003500",
         .parent = "003000",
         .name = "Switched Off Prices",
         .itempos = 5,
         .dllname = "qdtx",
         .dllprocno = 15},
        {.progid = "106000", .parent = "1", .name = "&View", .menutype = menu::kMenuTypeMenu, .itempos = 2},
        {.progid = "106010",
         .parent = "106000",
         .name = "&Tile",
         .menutype = menu::kMenuTypeTile,
         .itempos = 1},
    });
    // The row of 003500 has neither a hidden flag nor a system mask; this setting is what switches
    // it off.
    Template("003500", "0");
  }
  // The frame has to end first: its thread still uses the clock, the error manager and the
  // dispatch table that are taken away below, and its lambda holds this fixture. A test that
  // closed the frame itself skips the wait, as does one that never started it.
  void TearDown() override {
    if (frameThread_ != 0 && korv::IsThreadRunning(frameThread_)) {
      korv::Post(korv::EVENT_CLOSEWINDOW, frameThread_);
      EXPECT_TRUE(korv::WaitForThreadEnd(frameThread_, korv::test::kDeadline));
    }
    korv::SetClock(nullptr);
    toolbar::SetWindowErrorManager(nullptr);
    app::SetDispatchTable(nullptr);
    korv::SetBusyCursor(false);
    MenuInstallationTest::TearDown();
  }

  // Runs the frame on a thread of its own until its menus are there; its window id.
  korv::WindowId StartFrame() {
    frameThread_ = korv::StartThread(
        [this] {
          MainMenu(group_);
          qddf::CloseThreadFiles();
        },
        0);
    EXPECT_NE(frameThread_, 0);
    // The QDTX call of the opened frame comes after the menus and the finder's entries.
    EXPECT_TRUE(WaitUntil([] { return !Calls().empty(); }));
    // Drops the call made by opening the frame, so the tests can wait for exactly one call after a
    // click.
    TakeCalls();
    korv::WindowId frame = 0;
    // The condition keeps the id it finds, so the window that ended the wait is the one returned;
    // after a timeout the id is 0.
    EXPECT_TRUE(WaitUntil([&] { return (frame = WindowOf(korv::WindowKind::Frame, frameThread_)) != 0; }));
    return frame;
  }
  // Gives the first visible window of this kind on this thread, or 0 when no batch shows one.
  korv::WindowId WindowOf(korv::WindowKind kind, korv::ThreadNumber thread) const {
    for (const korv::WindowChanges& batch : view_->Batches()) {
      if (batch.state.kind == kind && batch.state.thread == thread && batch.state.visible)
        return batch.state.id;
    }
    return 0;
  }
  // The shown dialog with this caption, on any thread but the frame's: its id and thread.
  std::pair<korv::WindowId, korv::ThreadNumber> Dialog(const std::string& caption) const {
    std::pair<korv::WindowId, korv::ThreadNumber> found{0, 0};
    // A batch alone does not prove that the dialog is still there. WithWindow must also find the
    // window, which keeps a palette closed earlier in the test from being taken for the new one
    // with the same caption.
    EXPECT_TRUE(WaitUntil([&] {
      for (const korv::WindowChanges& batch : view_->Batches()) {
        if (batch.state.kind == korv::WindowKind::Dialog && batch.state.caption == caption &&
            batch.state.visible && !batch.closed &&
            korv::Window::WithWindow(batch.state.id, [](korv::Window&) {})) {
          found = {batch.state.id, batch.state.thread};
          return true;
        }
      }
      return false;
    })) << caption
        << " never showed";
    // Still {0, 0} after a timeout. A fatal assertion cannot be used in a function that returns a
    // value, so the test goes on with these zeros.
    return found;
  }
  // The frame's menu entry with this text.
  static korv::ControlNumber MenuEntry(korv::WindowId frame, const std::string& text) {
    // Control numbers may have gaps, so each lookup is checked. The text must match exactly,
    // ampersand included; with equal texts the highest number wins, and 0 means none was found.
    korv::ControlNumber found = 0;
    korv::Window::WithWindow(frame, [&](korv::Window& window) {
      for (korv::ControlNumber n = 1; n <= window.HighestControl(); ++n) {
        const auto control = window.GetControl(n);
        if (control && control->text == text) found = n;
      }
    });
    return found;
  }
  // Copies the control out while the window is held, so the caller can examine it afterwards
  // without racing the window's thread. The result is empty when the window or the control is
  // missing.
  static std::optional<korv::Control> ControlOf(korv::WindowId window, korv::ControlNumber number) {
    std::optional<korv::Control> control;
    korv::Window::WithWindow(window, [&](korv::Window& w) { control = w.GetControl(number); });
    return control;
  }
  // A missing window or list gives the same empty result as a list without rows, so a wait should
  // look for rows that are expected to be there.
  static std::vector<std::string> Rows(korv::WindowId window, korv::ControlNumber list) {
    std::vector<std::string> texts;
    if (auto control = ControlOf(window, list)) {
      for (const korv::ListRow& row : control->Details().rows) texts.push_back(row.text);
    }
    return texts;
  }
  // What a person does: choose a menu entry, type, press, select.
  void Choose(korv::WindowId frame, korv::ControlNumber entry) {
    // Posting returns before the frame has handled the event; callers must wait for the effect.
    korv::PostEvent(korv::Event{korv::EVENT_ACCEPTED, frame, entry}, frameThread_);
  }
  static void Type(std::pair<korv::WindowId, korv::ThreadNumber> dialog, korv::ControlNumber entry,
                   const std::string& text) {
    // The text goes into the control before the event is posted, because the dialog handles the
    // event on its own thread and could otherwise still read the old text.
    korv::Window::WithWindow(dialog.first,
                             [&](korv::Window& window) { window.ApplyEntryFromView(entry, text); });
    korv::PostEvent(korv::Event{korv::EVENT_CHANGED, dialog.first, entry}, dialog.second);
  }
  static void Press(std::pair<korv::WindowId, korv::ThreadNumber> dialog, korv::ControlNumber button) {
    korv::PostEvent(korv::Event{korv::EVENT_ACCEPTED, dialog.first, button}, dialog.second);
  }
  static void Select(std::pair<korv::WindowId, korv::ThreadNumber> dialog, korv::ControlNumber list,
                     std::int32_t row) {
    // As in Type, the state changes before the event that announces it. Rows count from 1.
    korv::Window::WithWindow(dialog.first,
                             [&](korv::Window& window) { window.ApplyListSelectionFromView(list, row); });
    korv::PostEvent(korv::Event{korv::EVENT_NEWSELECTION, dialog.first, list}, dialog.second);
  }

  static korv::ModuleLoader* modules_;
  korv::ErrorClass errors_;
  std::shared_ptr<korv::FakeClock> clock_ = std::make_shared<korv::FakeClock>(korv::MakeDate(2024, 1, 10), 0);
  qdsub1::COMMANDLINEGROUP group_{};
  korv::ThreadNumber frameThread_ = 0;
};

korv::ModuleLoader* FindFunction::modules_ = nullptr;

TEST_F(FindFunction, TheViewMenuOffersThePaletteWithItsKeysAndTheToolbarDialog) {
  const korv::WindowId frame = StartFrame();
  const korv::ControlNumber find = MenuEntry(frame, "&Find Function\u2026");
  const korv::ControlNumber customize = MenuEntry(frame, "C&ustomize Toolbar\u2026");
  ASSERT_NE(find, 0);
  ASSERT_NE(customize, 0);
  // ITEMFEQ holds the control number the item was given in the frame, so it can be compared with
  // the parent of the two entries.
  const korv::ControlNumber view = menu::MenuManager.ITEMQ.Read([](const menu::ItemQueue& items) {
    return items.Get(items.Find(&menu::ItemRow::ITEMNO, "106000")).ITEMFEQ;
  });
  EXPECT_EQ(ControlOf(frame, find)->parent, view);
  EXPECT_EQ(ControlOf(frame, customize)->parent, view);
  EXPECT_EQ(ControlOf(frame, find)->Details().shortcut, "Ctrl+K; F3");
  EXPECT_TRUE(ControlOf(frame, find)->visible);
}

TEST_F(FindFunction, APaletteChoiceRunsWhatTheClickRunsAndEscapeRunsNothing) {
  const korv::WindowId frame = StartFrame();
  // The click on the menu item, as the reference.
  const korv::ControlNumber customers = MenuEntry(frame, "&Customer List");
  ASSERT_NE(customers, 0);
  Choose(frame, customers);
  ASSERT_TRUE(WaitUntil([] { return Calls().size() == 1; }));
  // Kept whole, with its thread, so that the comparison further down also shows that the palette's
  // choice ran on the frame's thread and not on the palette's.
  const std::vector<Call> clicked = TakeCalls();

  // The same function from the palette: typed with a dropped letter, then Enter (Open).
  Choose(frame, MenuEntry(frame, "&Find Function\u2026"));
  auto palette = Dialog("Find Function");
  EXPECT_NE(palette.second, frameThread_) << "the palette has a thread of its own";
  // Everything the user can choose, and nothing else: not the hidden, the
  // other system's, the switched-off, the standard Tile item or the finder's own.
  EXPECT_TRUE(WaitUntil([&] { return Rows(palette.first, kPaletteList).size() == 2; }));
  // This is not the menu order, where "Customer List" stands first. Once that function has been
  // used the expected order is reversed, so the later check cannot pass on the starting order.
  EXPECT_EQ(Rows(palette.first, kPaletteList), (std::vector<std::string>{"Price Lists", "Customer List"}));
  // "custmr" is "customer" without its o and e. The remaining letters still occur in order in
  // "Customer List", while "Price Lists" has no u.
  Type(palette, kPaletteQuery, "custmr");
  ASSERT_TRUE(WaitUntil(
      [&] { return Rows(palette.first, kPaletteList) == std::vector<std::string>{"Customer List"}; }));
  const korv::ListRow row = ControlOf(palette.first, kPaletteList)->Details().rows[0];
  EXPECT_EQ(row.detail, "Maintenance");
  // The keys come from the ampersands along the path: "&Maintenance" gives Alt+M and "&Customer
  // List" gives C.
  EXPECT_EQ(row.keys, "Alt+M, C");
  // No row was selected by the test: the first match is selected by itself, which is what lets
  // Open run it straight after typing.
  EXPECT_EQ(ControlOf(palette.first, kPaletteList)->Details().selected, 1);
  Press(palette, kPaletteOpen);
  ASSERT_TRUE(korv::WaitForThreadEnd(palette.second, korv::test::kDeadline))
      << "the palette closes after a choice";
  ASSERT_TRUE(WaitUntil([] { return Calls().size() == 1; }));
  EXPECT_EQ(TakeCalls(), clicked);
  EXPECT_EQ(clicked[0], (Call{"QDR1", 70, frameThread_}));
  // The choice is counted for the user.
  const menu::FunctionUsage usage = menu::FunctionUsage::Load("anna");
  ASSERT_EQ(usage.Uses().size(), 1u);
  EXPECT_EQ(usage.Uses()[0].itemNo, "003100");

  // Next time the function chosen comes first; Escape closes with nothing run.
  Choose(frame, MenuEntry(frame, "&Find Function\u2026"));
  palette = Dialog("Find Function");
  EXPECT_TRUE(WaitUntil([&] {
    return Rows(palette.first, kPaletteList) == std::vector<std::string>{"Customer List", "Price Lists"};
  }));
  // A close request stands in for the Escape key here.
  korv::Window::WithWindow(palette.first, [](korv::Window& window) { window.PostClose(); });
  ASSERT_TRUE(korv::WaitForThreadEnd(palette.second, korv::test::kDeadline));
  // The frame still takes events, and nothing more was run.
  Choose(frame, MenuEntry(frame, "Price &Lists"));
  ASSERT_TRUE(WaitUntil([] { return !Calls().empty(); }));
  // Comparing the whole list matters: a call caused by closing the palette would stand beside this
  // one and fail the test.
  EXPECT_EQ(TakeCalls(), (std::vector<Call>{{"QDTX", 12, frameThread_}}));
}

TEST_F(FindFunction, ThePaletteAndTheToolbarDialogArrangeTheUsersToolbar) {
  const korv::WindowId frame = StartFrame();
  Choose(frame, MenuEntry(frame, "&Find Function\u2026"));
  const auto palette = Dialog("Find Function");
  Type(palette, kPaletteQuery, "price");
  ASSERT_TRUE(WaitUntil(
      [&] { return Rows(palette.first, kPaletteList) == std::vector<std::string>{"Price Lists"}; }));
  Press(palette, kPaletteAddToToolbar);  // Ctrl+Enter
  ASSERT_TRUE(WaitUntil([&] {
    // Waiting for the message makes sure the function has been added before the palette is closed.
    return ControlOf(palette.first, kPaletteStatus)->text == "\u201CPrice Lists\u201D is on My Toolbar.";
  }));
  korv::Window::WithWindow(palette.first, [](korv::Window& window) { window.PostClose(); });
  ASSERT_TRUE(korv::WaitForThreadEnd(palette.second, korv::test::kDeadline));

  Choose(frame, MenuEntry(frame, "C&ustomize Toolbar\u2026"));
  const auto dialog = Dialog("Customize Toolbar");
  // The default toolbar's function, then the one just added.
  ASSERT_TRUE(WaitUntil([&] {
    return Rows(dialog.first, kCustomizeToolbar) == std::vector<std::string>{"Customer List", "Price Lists"};
  }));
  EXPECT_EQ(Rows(dialog.first, kCustomizeFunctions),
            (std::vector<std::string>{"Customer List", "Price Lists"}));
  // Row 2 is "Price Lists"; moving it up makes it row 1, and the selection has to follow it there.
  Select(dialog, kCustomizeToolbar, 2);
  Press(dialog, kCustomizeUp);
  ASSERT_TRUE(WaitUntil([&] {
    return Rows(dialog.first, kCustomizeToolbar) == std::vector<std::string>{"Price Lists", "Customer List"};
  }));
  EXPECT_EQ(ControlOf(dialog.first, kCustomizeToolbar)->Details().selected, 1)
      << "the moved function stays selected";
  // Reads the toolbar back from the user's stored record. The new order must therefore have been
  // saved by the move itself, while the dialog is still open.
  menu::MenuManager.LoadUserToolbar("anna", "KV2");
  EXPECT_EQ(menu::MenuManager.USERTOOLBARQ.Copy().Get(1).PROGID, "003200");

  // After the move, row 2 is "Customer List", so removing it leaves only "Price Lists".
  Select(dialog, kCustomizeToolbar, 2);
  Press(dialog, kCustomizeRemove);
  ASSERT_TRUE(WaitUntil(
      [&] { return Rows(dialog.first, kCustomizeToolbar) == std::vector<std::string>{"Price Lists"}; }));
  // Found by typing, then added with a double click.
  Type(dialog, kCustomizeQuery, "cust lst");
  ASSERT_TRUE(WaitUntil(
      [&] { return Rows(dialog.first, kCustomizeFunctions) == std::vector<std::string>{"Customer List"}; }));
  // An accepted event on the list itself, not on a button, is the double click. The function is
  // added at the end of the toolbar.
  Press(dialog, kCustomizeFunctions);
  ASSERT_TRUE(WaitUntil([&] {
    return Rows(dialog.first, kCustomizeToolbar) == std::vector<std::string>{"Price Lists", "Customer List"};
  }));
  Press(dialog, kCustomizeReset);
  ASSERT_TRUE(WaitUntil(
      [&] { return ControlOf(dialog.first, kCustomizeStatus)->text == "The default toolbar is back."; }));
  // Read without a further wait, so the dialog must have refilled the list by the time it shows
  // the message. What comes back is the one function marked with defsetup.
  EXPECT_EQ(Rows(dialog.first, kCustomizeToolbar), std::vector<std::string>{"Customer List"});
  Press(dialog, kCustomizeClose);
  ASSERT_TRUE(korv::WaitForThreadEnd(dialog.second, korv::test::kDeadline));
  EXPECT_TRUE(Calls().empty()) << "arranging the toolbar runs no function";
}

TEST_F(FindFunction, ClosingTheFrameClosesAnOpenPalette) {
  const korv::WindowId frame = StartFrame();
  Choose(frame, MenuEntry(frame, "&Find Function\u2026"));
  const auto palette = Dialog("Find Function");
  korv::Post(korv::EVENT_CLOSEWINDOW, frameThread_);
  ASSERT_TRUE(korv::WaitForThreadEnd(frameThread_, korv::test::kDeadline));
  // Only the frame's thread was waited for. The palette must already be gone when that thread
  // ends, so the frame may not finish while its palette is still running.
  EXPECT_FALSE(korv::IsThreadRunning(palette.second));
}

}  // namespace
}  // namespace frame
