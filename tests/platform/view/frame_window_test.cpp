// The application frame as the Qt view draws it: run-time menus, the items'
// events and standard actions, the status zones, and the window's own state.
#include "platform/runtime/runtime.h"
#include "view_test_support.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>

namespace korv::test {
namespace {

using FrameWindowTest = QtViewTest;

// Creates the control under the parent, gives it text and action, and shows it last. Position 0
// puts it at the end; a higher number is its place counted from 1, with the entries from there on
// moving back. A failed assertion leaves this helper but not its caller.
void AddMenuControl(Window& window, ControlType type, ControlNumber number, ControlNumber parent,
                    int position, const std::string& text, StandardAction action = StandardAction::None) {
  ASSERT_EQ(window.CreateControl(type, number, parent, position), number);
  window.SetControlText(number, text);
  window.SetStandardAction(number, action);
  window.ShowControl(number);
}

// A separator is an ordinary item with an empty text and a switch set, so it takes up a position
// like other items. MenuEntries lists it as "---".
void AddSeparator(Window& window, ControlNumber number, ControlNumber parent, int position) {
  AddMenuControl(window, ControlType::Item, number, parent, position, "");
  window.SetSeparator(number, true);
}

template <class Object>
Object* Named(const QObject& parent, int control) {
  // Searches all levels below the parent by object name and gives null if there is no such widget
  // of the wanted type.
  return parent.findChild<Object*>(QStringLiteral("control%1").arg(control));
}

// Builds menus out of order and compares what the bar and the menus show with the places worked
// out from the positions, before and after a change to a menu that is already on screen.
TEST_F(FrameWindowTest, MenusAndItemsStandWhereTheirPositionsPutThem) {
  ThreadWindow frame(WindowKind::Frame, [](Window& window) {
    window.SetSize(309, 191);
    AddMenuControl(window, ControlType::Menu, 10, 0, 0, "&File");
    AddMenuControl(window, ControlType::Menu, 40, 0, 0, "&Help");
    // Position 2 puts Edit between File and Help, which were both appended.
    AddMenuControl(window, ControlType::Menu, 30, 0, 2, "&Edit");
    // The menu grows from Open to New, Open, then New, separator, Open. Exit is appended, and
    // Recent at position 4 moves in before it.
    AddMenuControl(window, ControlType::Item, 11, 10, 1, "&Open");
    AddMenuControl(window, ControlType::Item, 12, 10, 1, "&New");
    AddSeparator(window, 13, 10, 2);
    AddMenuControl(window, ControlType::Item, 14, 10, 0, "E&xit");
    AddMenuControl(window, ControlType::Menu, 15, 10, 4, "&Recent");
    AddMenuControl(window, ControlType::Item, 16, 15, 0, "report.txt");
  });
  QMainWindow* main = Shown<QMainWindow>(frame);
  ASSERT_NE(main, nullptr);

  const QList<QAction*> bar = main->menuBar()->actions();
  EXPECT_EQ(MenuEntries(*main->menuBar()), QStringList({"&File", "&Edit", "&Help"}));
  ASSERT_EQ(bar.size(), 3);
  EXPECT_EQ(QKeySequence::mnemonic(bar[0]->text()), QKeySequence(Qt::ALT | Qt::Key_F));
  QMenu* file = bar[0]->menu();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(MenuEntries(*file), QStringList({"&New", "---", "&Open", "&Recent", "E&xit"}));
  ASSERT_EQ(file->actions().size(), 5);
  ASSERT_NE(file->actions()[3]->menu(), nullptr);
  EXPECT_EQ(MenuEntries(*file->actions()[3]->menu()), QStringList({"report.txt"}));

  // A later batch inserts in the middle of a shown menu and destroys an item.
  ASSERT_TRUE(frame.RunOnOwner([](Window& window) {
    // Save takes place 3 and pushes Open to 4. Open is then destroyed, which leaves Recent
    // directly behind Save.
    AddMenuControl(window, ControlType::Item, 17, 10, 3, "&Save");
    window.DestroyControls(11, 11);
  }));
  // Read through the QMenu found earlier, so the change must be made in that object and not in a
  // newly built menu.
  const QStringList changed = {"&New", "---", "&Save", "&Recent", "E&xit"};
  EXPECT_TRUE(PumpUntil([&] { return MenuEntries(*file) == changed; }))
      << MenuEntries(*file).join(", ").toStdString();
}

// The expected order is taken from the model itself, so the test checks that the view follows the
// model through many insertions in one batch.
TEST_F(FrameWindowTest, ManyEntriesPutBetweenThoseOnAShownMenuBarStandInOrder) {
  ThreadWindow frame(WindowKind::Frame, [](Window& window) {
    window.SetSize(309, 191);
    AddMenuControl(window, ControlType::Menu, 10, 0, 0, "&File");
    AddMenuControl(window, ControlType::Menu, 20, 0, 0, "&Edit");
    AddMenuControl(window, ControlType::Menu, 30, 0, 0, "&Help");
  });
  QMainWindow* main = Shown<QMainWindow>(frame);
  ASSERT_NE(main, nullptr);
  const QList<QAction*> before = main->menuBar()->actions();
  ASSERT_EQ(before.size(), 3);

  // One batch puts a dozen entries on the bar, before, between and after the
  // menus, and destroys one menu.
  ASSERT_TRUE(frame.RunOnOwner([](Window& window) {
    for (int i = 0; i < 12; ++i) {
      // The positions run 0, 5, 3, 1, 6, 4, 2 and then start over. Entry 0 is appended as the
      // fourth, Entry 1 becomes the fifth, Entry 2 goes in before Help and Entry 3 before File.
      AddMenuControl(window, ControlType::Item, 100 + i, 0, (i * 5) % 7, "Entry " + std::to_string(i));
    }
    window.DestroyControls(20, 20);
  }));
  QStringList wanted;
  // Fills the list on the owning thread, where the model is used. The capture by reference works
  // because the test goes on after the function has run.
  ASSERT_TRUE(frame.RunOnOwner([&](Window& window) {
    for (const ControlNumber child : window.Children(0))
      wanted << QString::fromStdString(window.GetControl(child)->text);
  }));
  // Three menus and twelve entries, less the destroyed Edit, make 14.
  ASSERT_EQ(wanted.size(), 14);
  EXPECT_TRUE(PumpUntil([&] { return MenuEntries(*main->menuBar()) == wanted; }))
      << MenuEntries(*main->menuBar()).join(", ").toStdString();
  EXPECT_TRUE(main->menuBar()->isVisible());
  // The menus that stayed are the same entries as before.
  EXPECT_TRUE(main->menuBar()->actions().contains(before[0]));
  // Compares pointers, so a bar that was cleared and filled again with the same texts would fail.
  EXPECT_TRUE(main->menuBar()->actions().contains(before[2]));
}

// Keeps pointers to three entries and changes them batch by batch. Since the checks go through
// these same pointers, the view must alter the existing entries and not replace them.
TEST_F(FrameWindowTest, LaterBatchesChangeTheTextsSeparatorsAndVisibilityOfEntriesMadeBefore) {
  ThreadWindow frame(WindowKind::Frame, [](Window& window) {
    window.SetSize(309, 191);
    AddMenuControl(window, ControlType::Menu, 10, 0, 0, "&File");
    AddMenuControl(window, ControlType::Item, 11, 10, 0, "&Open");
    AddMenuControl(window, ControlType::Item, 12, 10, 0, "&Print");
    AddSeparator(window, 13, 10, 0);
    AddMenuControl(window, ControlType::Item, 14, 10, 0, "E&xit");
  });
  QMainWindow* main = Shown<QMainWindow>(frame);
  ASSERT_NE(main, nullptr);
  QAction* open = MenuEntry(frame, 11);
  QAction* print = MenuEntry(frame, 12);
  QAction* line = MenuEntry(frame, 13);
  ASSERT_TRUE(open && print && line);
  ASSERT_TRUE(line->isSeparator());

  // Makes one change on the owning thread and reports whether the view came to show it in time.
  // Running the steps one after another keeps each change in a batch of its own.
  const auto change = [&](const std::function<void(Window&)>& what, const std::function<bool()>& seen) {
    EXPECT_TRUE(frame.RunOnOwner(what));
    return PumpUntil(seen);
  };
  EXPECT_TRUE(change([](Window& window) { window.SetControlText(10, "&Datei"); },
                     [&] { return MenuEntries(*main->menuBar()) == QStringList({"&Datei"}); }));
  EXPECT_TRUE(change([](Window& window) { window.SetControlText(11, "&Open..."); },
                     [&] { return open->text() == QStringLiteral("&Open..."); }));
  EXPECT_TRUE(
      change([](Window& window) { window.ShowControl(12, false); }, [&] { return !print->isVisible(); }));
  EXPECT_TRUE(
      change([](Window& window) { window.ShowControl(12, true); }, [&] { return print->isVisible(); }));
  // An entry can stop being a separator and get its first visible text in the same batch; the step
  // after this goes the other way.
  EXPECT_TRUE(change(
      [](Window& window) {
        window.SetSeparator(13, false);
        window.SetControlText(13, "&Close");
      },
      [&] { return !line->isSeparator() && line->text() == QStringLiteral("&Close"); }));
  EXPECT_TRUE(
      change([](Window& window) { window.SetSeparator(11, true); }, [&] { return open->isSeparator(); }));
  EXPECT_EQ(print->text(), QStringLiteral("&Print")) << "an entry no batch changed keeps what it had";
}

// Covers the reuse of numbers: the view must drop what it knew of a destroyed menu, nested entries
// included, before the same numbers stand for new entries in other places.
TEST_F(FrameWindowTest, ADestroyedMenuTakesItsEntriesAlongAndNumbersMadeAgainShowAgain) {
  ThreadWindow frame(WindowKind::Frame, [](Window& window) {
    window.SetSize(309, 191);
    AddMenuControl(window, ControlType::Menu, 10, 0, 0, "&One");
    AddMenuControl(window, ControlType::Menu, 11, 10, 0, "&Deeper");
    AddMenuControl(window, ControlType::Item, 12, 11, 0, "&First");
    AddMenuControl(window, ControlType::Item, 13, 11, 0, "&Second");
    AddMenuControl(window, ControlType::Item, 14, 10, 0, "&Last");
    AddMenuControl(window, ControlType::Menu, 20, 0, 0, "&Two");
    AddMenuControl(window, ControlType::Item, 21, 20, 0, "&Stays");
  });
  QMainWindow* main = Shown<QMainWindow>(frame);
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(MenuEntries(*main->menuBar()), QStringList({"&One", "&Two"}));
  QAction* deeperEntry = MenuEntry(frame, 11);
  ASSERT_NE(deeperEntry, nullptr);
  // A QPointer turns null when its object is deleted, so it shows whether the old entries are
  // really gone or merely off the menu.
  const QPointer<QMenu> deeper = deeperEntry->menu();
  const QPointer<QAction> second = MenuEntry(frame, 13);
  const QPointer<QAction> last = MenuEntry(frame, 14);
  ASSERT_TRUE(deeper && second && last);

  // One batch: the whole first menu goes, and two of its numbers are made
  // again, one of them the item of a sub-menu that went.
  ASSERT_TRUE(frame.RunOnOwner([](Window& window) {
    // The range covers control 10 alone, yet 11 to 14 go with it because they stand below it.
    // Numbers 10 and 12 are free again for the next two lines.
    window.DestroyControls(10, 10);
    // Position 1 puts the new menu before Two, the one menu left on the bar.
    AddMenuControl(window, ControlType::Menu, 10, 0, 1, "&New");
    AddMenuControl(window, ControlType::Item, 12, 10, 0, "&Again");
  }));
  EXPECT_TRUE(PumpUntil([&] {
    return MenuEntries(*main->menuBar()) == QStringList({"&New", "&Two"});
  })) << MenuEntries(*main->menuBar()).join(", ").toStdString();
  EXPECT_TRUE(!deeper && !second && !last) << "the entries of the destroyed menu are deleted";
  QMenu* made = main->menuBar()->actions().value(0)->menu();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(MenuEntries(*made), QStringList({"&Again"}));
  QMenu* two = main->menuBar()->actions().value(1)->menu();
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(MenuEntries(*two), QStringList({"&Stays"}));

  QAction* again = MenuEntry(frame, 12);
  ASSERT_NE(again, nullptr);
  // Shows that the new entry is connected and not merely drawn: choosing it must post the reused
  // number 12.
  again->trigger();
  EXPECT_TRUE(PumpUntil([&] { return frame.Events().Find(EVENT_ACCEPTED, 12).has_value(); }));

  // Destroying every menu at once leaves an empty menu bar.
  ASSERT_TRUE(frame.RunOnOwner([](Window& window) { window.DestroyControls(1, window.HighestControl()); }));
  // The range runs from 1 to the highest number in use, so the children of menus destroyed on the
  // way are named in it as well.
  EXPECT_TRUE(PumpUntil([&] { return main->menuBar()->actions().isEmpty(); }));
  EXPECT_EQ(MenuEntry(frame, 21), nullptr);
}

// Tile and Cascade have to take effect in the view without an event, while a plain item is
// reported to the frame's thread.
TEST_F(FrameWindowTest, ItemsPostTheirNumberAndStandardActionsArrangeTheChildWindowsThemselves) {
  ThreadWindow frame(WindowKind::Frame, [](Window& window) {
    window.SetSize(309, 191);
    AddMenuControl(window, ControlType::Menu, 1, 0, 0, "&Window");
    AddMenuControl(window, ControlType::Item, 2, 1, 0, "&Tile", StandardAction::Tile);
    AddMenuControl(window, ControlType::Item, 3, 1, 0, "&Cascade", StandardAction::Cascade);
    AddMenuControl(window, ControlType::Item, 4, 1, 0, "&Refresh");
  });
  QMainWindow* main = Shown<QMainWindow>(frame);
  ASSERT_NE(main, nullptr);
  auto child = [](Window& window) { window.SetSize(60, 40); };
  ThreadWindow first(WindowKind::Child, child);
  ThreadWindow second(WindowKind::Child, child);
  QMdiSubWindow* a = Shown<QMdiSubWindow>(first);
  QMdiSubWindow* b = Shown<QMdiSubWindow>(second);
  ASSERT_TRUE(a && b);
  // Child windows have threads of their own but are drawn inside the frame's central area.
  EXPECT_EQ(a->mdiArea(), main->centralWidget());

  QAction* tile = MenuEntry(frame, 2);
  QAction* cascade = MenuEntry(frame, 3);
  QAction* refresh = MenuEntry(frame, 4);
  ASSERT_TRUE(tile && cascade && refresh);
  tile->trigger();
  // Checked straight after the trigger, without running the event loop, so the arranging must
  // happen within the call.
  EXPECT_FALSE(a->geometry().intersects(b->geometry())) << "tiled";
  cascade->trigger();
  EXPECT_TRUE(a->geometry().intersects(b->geometry())) << "cascaded";
  // Two windows lying exactly on each other would also overlap, so their positions must differ
  // too.
  EXPECT_NE(a->pos(), b->pos());

  refresh->trigger();
  // This item is chosen last. Once its event has been taken, events of the two standard actions
  // would have come before it, so finding none below means something.
  ASSERT_TRUE(PumpUntil([&] { return frame.Events().Find(EVENT_ACCEPTED, 4).has_value(); }));
  EXPECT_EQ(frame.Events().Find(EVENT_ACCEPTED, 4)->thread, frame.Thread());
  EXPECT_FALSE(frame.Events().Find(EVENT_ACCEPTED, 2)) << "a standard action troubles no thread";
  EXPECT_FALSE(frame.Events().Find(EVENT_ACCEPTED, 3));
}

// An accessibility client's "click" on a menu entry, as a screen reader or test tool sends it.
void PressThroughAccessibility(QAction* action, QWidget* container) {
  // Looks up the entry as a client would, through its container: the place in the container's
  // action list is used as the index of the accessible child. A failed assertion returns to the
  // test, whose count of events then does not match.
  QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(container);
  ASSERT_NE(shown, nullptr);
  const int index = container->actions().indexOf(action);
  ASSERT_GE(index, 0);
  QAccessibleInterface* entry = shown->child(index);
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->actionInterface(), nullptr);
  entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// An item nested in menus can be heard of at several levels, so a view listening at more than one
// would post it more than once. The test chooses three items by trigger, mouse, keyboard and
// accessibility, and counts after each choice.
TEST_F(FrameWindowTest, AnItemIsPostedOnceWhereverItStandsAndHoweverItIsChosen) {
  // Two items stand on the bar beside a menu whose last item is four deep.
  ThreadWindow frame(WindowKind::Frame, [](Window& window) {
    window.SetSize(309, 191);
    AddMenuControl(window, ControlType::Menu, 1, 0, 0, "&File");
    AddMenuControl(window, ControlType::Menu, 2, 1, 0, "&More");
    AddMenuControl(window, ControlType::Menu, 5, 2, 0, "&Further");
    AddMenuControl(window, ControlType::Menu, 6, 5, 0, "F&arthest");
    AddMenuControl(window, ControlType::Item, 3, 6, 0, "&Deep");
    AddMenuControl(window, ControlType::Item, 4, 0, 0, "&Quit");
    AddMenuControl(window, ControlType::Item, 7, 0, 0, "&Help");
  });
  QMainWindow* main = Shown<QMainWindow>(frame);
  ASSERT_NE(main, nullptr);
  QAction* file = MenuEntry(frame, 1);
  QAction* more = MenuEntry(frame, 2);
  QAction* further = MenuEntry(frame, 5);
  QAction* farthest = MenuEntry(frame, 6);
  QAction* deep = MenuEntry(frame, 3);
  QAction* quit = MenuEntry(frame, 4);
  QAction* help = MenuEntry(frame, 7);
  ASSERT_TRUE(file && more && further && farthest && deep && quit && help);
  QMenuBar* bar = main->menuBar();
  ASSERT_TRUE(PumpUntil([&] { return bar->actions().size() == 3; }));
  // Counts over all events taken since the frame was opened, so the numbers keep growing through
  // the test.
  const auto posted = [&](ControlNumber item) {
    int count = 0;
    for (const TakenEvent& taken : frame.Events().Taken()) {
      count += taken.event.code == EVENT_ACCEPTED && taken.event.control == item ? 1 : 0;
    }
    return count;
  };
  // Each way of choosing adds exactly one event for the item chosen, and none for the others.
  struct Counts {
    int deep = 0, quit = 0, help = 0;
  } expected;
  // Takes the counter to raise as a pointer to member, waits until the counts have at least
  // reached the expected ones, and then compares exactly. Going through the mouse, keyboard and
  // accessibility steps, the expected counts are never reset.
  const auto postedOnceMore = [&](int Counts::*chosen) {
    expected.*chosen += 1;
    const bool reached = PumpUntil([&] {
      return posted(3) >= expected.deep && posted(4) >= expected.quit && posted(7) >= expected.help;
    });
    // A duplicate may arrive just after the first event, so the thread is left to settle before
    // the exact comparison.
    const bool settled = PumpUntilSettled(frame.Thread());
    return reached && settled && posted(3) == expected.deep && posted(4) == expected.quit &&
           posted(7) == expected.help;
  };
  // For the failure messages: the counts of Deep, Quit and Help, in this order.
  const auto counts = [&] {
    return std::to_string(posted(3)) + " " + std::to_string(posted(4)) + " " + std::to_string(posted(7));
  };

  // As a shortcut would: every menu it stands in, and the bar, hear of it.
  deep->trigger();
  EXPECT_TRUE(postedOnceMore(&Counts::deep)) << counts();
  quit->trigger();
  EXPECT_TRUE(postedOnceMore(&Counts::quit)) << counts();
  help->trigger();
  EXPECT_TRUE(postedOnceMore(&Counts::help)) << counts();

  // With the mouse, from the bar through the menus, and on the bar itself.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
  ASSERT_TRUE(PumpUntil([&] { return file->menu()->isVisible(); }));
  QMenu* in = file->menu();
  // Goes down one menu per turn. Each sub-menu must be on screen before the next click, as the
  // click is aimed at the place its entry is drawn at.
  for (QAction* through : {more, further, farthest}) {
    QTest::mouseClick(in, Qt::LeftButton, {}, in->actionGeometry(through).center());
    ASSERT_TRUE(PumpUntil([&] { return through->menu()->isVisible(); }));
    in = through->menu();
  }
  QTest::mouseClick(in, Qt::LeftButton, {}, in->actionGeometry(deep).center());
  EXPECT_TRUE(postedOnceMore(&Counts::deep)) << counts();
  // A menu still open would receive the next click in place of the bar, so it must have closed
  // first.
  ASSERT_TRUE(PumpUntil([&] { return QApplication::activePopupWidget() == nullptr; }));
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(quit).center());
  EXPECT_TRUE(postedOnceMore(&Counts::quit)) << counts();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help).center());
  EXPECT_TRUE(postedOnceMore(&Counts::help)) << counts();

  // With the keyboard: the accelerator of an entry on the bar, and down through the menus.
  main->activateWindow();
  // The accelerators below need the frame to be the active window, so the test sets this itself
  // and waits for it.
  QApplication::setActiveWindow(main);
  ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == main; }));
  // Help is an item standing on the bar, not a menu, so Alt and H choose it at once and nothing
  // opens.
  QTest::keyClick(main, Qt::Key_H, Qt::AltModifier);
  EXPECT_TRUE(postedOnceMore(&Counts::help)) << counts();
  QTest::keyClick(main, Qt::Key_F, Qt::AltModifier);
  ASSERT_TRUE(PumpUntil([&] { return file->menu()->isVisible(); }));
  // M is the access key in "&More". The steps below open the next menus with Return and with the
  // right arrow key, so three ways of going down are covered.
  QTest::keyClick(file->menu(), Qt::Key_M);
  ASSERT_TRUE(PumpUntil([&] { return more->menu()->isVisible(); }));
  QTest::keyClick(more->menu(), Qt::Key_Return);
  ASSERT_TRUE(PumpUntil([&] { return further->menu()->isVisible(); }));
  QTest::keyClick(further->menu(), Qt::Key_Right);
  ASSERT_TRUE(PumpUntil([&] { return farthest->menu()->isVisible(); }));
  QTest::keyClick(farthest->menu(), Qt::Key_Return);
  EXPECT_TRUE(postedOnceMore(&Counts::deep)) << counts();
  ASSERT_TRUE(PumpUntil([&] { return QApplication::activePopupWidget() == nullptr; }));

  // Through the accessibility interface, on the bar and four deep.
  PressThroughAccessibility(quit, bar);
  EXPECT_TRUE(postedOnceMore(&Counts::quit)) << counts();
  PressThroughAccessibility(help, bar);
  EXPECT_TRUE(postedOnceMore(&Counts::help)) << counts();
  // The menu is closed at this point, so the entry must also answer a press while it is not on
  // screen.
  PressThroughAccessibility(deep, farthest->menu());
  EXPECT_TRUE(postedOnceMore(&Counts::deep)) << counts();
}

// The standard edit actions work on whichever entry has the focus. The test moves the focus
// between two entries of a child window and triggers the frame's items directly, so that choosing
// them does not take the focus away.
TEST_F(FrameWindowTest, EditItemsCopyPasteAndCutInTheFocusedEntry) {
  ThreadWindow frame(WindowKind::Frame, [](Window& window) {
    window.SetSize(309, 191);
    AddMenuControl(window, ControlType::Menu, 1, 0, 0, "&Edit");
    AddMenuControl(window, ControlType::Item, 2, 1, 0, "Cu&t", StandardAction::Cut);
    AddMenuControl(window, ControlType::Item, 3, 1, 0, "&Copy", StandardAction::Copy);
    AddMenuControl(window, ControlType::Item, 4, 1, 0, "&Paste", StandardAction::Paste);
  });
  QMainWindow* main = Shown<QMainWindow>(frame);
  ASSERT_NE(main, nullptr);
  ThreadWindow notes(WindowKind::Child, [](Window& window) {
    window.SetSize(120, 40);
    for (ControlNumber entry : {1, 2}) {
      window.CreateControl(ControlType::Entry, entry);
      // Puts the first entry at height 4 and the second at 20, so the two do not overlap.
      window.SetControlRect(entry, Rect{4, 4 + 16 * (entry - 1), 100, 12});
      window.ShowControl(entry);
    }
    window.SetEntryValue(1, "Miller & Sons");
  });
  QMdiSubWindow* child = Shown<QMdiSubWindow>(notes);
  ASSERT_NE(child, nullptr);
  QLineEdit* from = Named<QLineEdit>(*child, 1);
  QLineEdit* to = Named<QLineEdit>(*child, 2);
  QAction* cut = MenuEntry(frame, 2);
  QAction* copy = MenuEntry(frame, 3);
  QAction* paste = MenuEntry(frame, 4);
  ASSERT_TRUE(from && to && cut && copy && paste);
  main->activateWindow();
  // An entry gets the keyboard focus when its window is active, so the focus changes below depend
  // on this wait.
  ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == main; }));

  from->setFocus();
  from->selectAll();
  copy->trigger();
  to->setFocus();
  paste->trigger();
  EXPECT_EQ(to->text(), QStringLiteral("Miller & Sons"));
  std::string pasted;
  // Reads the model right after the paste, with no event loop run in between, so the view must
  // have passed the new text on by then.
  Window::WithWindow(notes.Id(), [&](Window& window) { pasted = window.EntryValue(2); });
  EXPECT_EQ(pasted, "Miller & Sons") << "a paste is an edit the model hears of";

  from->setFocus();
  from->selectAll();
  // The text was selected again just before, as cutting removes the selection alone.
  cut->trigger();
  EXPECT_EQ(from->text(), QString());
}

// Counts the batches that reach the view, and hands them on.
class CountingView final : public View {
 public:
  explicit CountingView(std::shared_ptr<View> inner) : inner_(std::move(inner)) {}
  bool Interactive() const override { return inner_->Interactive(); }
  // Counts a batch if it carries a change of the window's state, then hands it on; a batch that
  // was kept here would not be drawn. The counter is atomic because the test reads it while
  // windows of other threads may be sending.
  void Update(const WindowChanges& changes) override {
    if (changes.stateChanged) ++stateBatches_;
    inner_->Update(changes);
  }
  std::int32_t MessageBox(const MessageBoxRequest& request) override { return inner_->MessageBox(request); }
  void SetBusyCursor(bool busy) override { inner_->SetBusyCursor(busy); }
  int StateBatches() const { return stateBatches_.load(); }

 private:
  std::shared_ptr<View> inner_;
  std::atomic<int> stateBatches_{0};
};

// Checks the zones' places and widths first, then sends ten thousand texts in one go and counts
// both the batches that reach the view and the paints of the label.
TEST_F(FrameWindowTest, StatusBarHasTheModelsZonesAndDrawsOnlyTheLastOfManyTexts) {
  auto counting = std::make_shared<CountingView>(view_);
  // Installed before the frame is made, so the frame's batches pass through the counter from the
  // first one on.
  InstallView(counting);
  ThreadWindow frame(WindowKind::Frame, [](Window& window) {
    window.SetSize(309, 191);
    // -1 lets a zone take the room that is left. The others have fixed widths in model units, so
    // 90 and 52 are drawn 180 and 104 pixels wide.
    window.SetStatusZones({-1, 90, 52});
    window.SetStatusText(1, "Ready");
    window.SetStatusText(2, "Friday, 18.12.2026");
    window.SetStatusText(3, "MILLER");
  });
  QMainWindow* main = Shown<QMainWindow>(frame);
  ASSERT_NE(main, nullptr);
  auto zone = [&](int number) {
    return main->statusBar()->findChild<QLabel*>(QStringLiteral("zone%1").arg(number));
  };
  ASSERT_TRUE(zone(1) && zone(2) && zone(3));
  EXPECT_EQ(zone(1)->text(), QStringLiteral("Ready"));
  EXPECT_EQ(zone(2)->text(), QStringLiteral("Friday, 18.12.2026"));
  EXPECT_EQ(zone(3)->text(), QStringLiteral("MILLER"));
  EXPECT_EQ(zone(2)->width(), 180);
  EXPECT_EQ(zone(3)->width(), 104);
  EXPECT_LT(zone(1)->geometry().right(), zone(2)->x());
  EXPECT_LT(zone(2)->geometry().right(), zone(3)->x());
  // At a frame width of 618 pixels, zone 1 must be wider than 618 - 180 - 104 - 60 = 274. The 60
  // leaves room for margins and the grip.
  EXPECT_GT(zone(1)->width(), main->width() - 180 - 104 - 60) << "zone 1 takes what the others leave";

  int paints = 0;
  struct PaintCounter final : QObject {
    explicit PaintCounter(int& count) : count_(count) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++count_;
      // Returning false lets the label go on to paint itself; the filter merely counts.
      return false;
    }
    int& count_;
  } counter(paints);
  zone(1)->installEventFilter(&counter);
  const int batchesBefore = counting->StateBatches();
  ASSERT_TRUE(frame.RunOnOwner([](Window& window) {
    // The texts are set within one function on the owning thread. With no waiting between them,
    // they should collapse into a few batches.
    for (int row = 1; row <= 10000; ++row) window.SetStatusText(1, "Loading row " + std::to_string(row));
  }));
  EXPECT_TRUE(PumpUntil([&] { return zone(1)->text() == QStringLiteral("Loading row 10000"); }));
  // Paints and batches are compared after the thread has settled, so that late ones are counted
  // too.
  ASSERT_TRUE(PumpUntilSettled(frame.Thread())) << "the view has drawn all the thread sent";
  zone(1)->removeEventFilter(&counter);
  EXPECT_LE(counting->StateBatches() - batchesBefore, 3)
      << "the texts reach the view when the thread waits, not one by one";
  EXPECT_LE(paints, 3);
}

// Here every text is a batch of its own, unlike in the test before, so the limit must come from
// the view's drawing and not from the thread's collecting.
TEST_F(FrameWindowTest, AStatusTextThatKeepsChangingIsDrawnAtMostTwentyFiveTimesASecond) {
  ThreadWindow frame(WindowKind::Frame, [](Window& window) {
    window.SetSize(309, 191);
    window.SetStatusZones({-1, 90});
    window.SetStatusText(1, "Ready");
  });
  QMainWindow* main = Shown<QMainWindow>(frame);
  ASSERT_NE(main, nullptr);
  QLabel* zone = main->statusBar()->findChild<QLabel*>(QStringLiteral("zone1"));
  ASSERT_NE(zone, nullptr);

  // A text per batch, as fast as the owning thread hands them over: one in
  // forty milliseconds is drawn at most, and the last one always.
  constexpr int kTexts = 60;
  const auto started = std::chrono::steady_clock::now();
  int changes = 0;
  QString shown = zone->text();
  for (int row = 1; row <= kTexts; ++row) {
    ASSERT_TRUE(frame.RunOnOwner(
        [row](Window& window) { window.SetStatusText(1, "Loading row " + std::to_string(row)); }));
    // Looks at the label once per round. Two drawings within a round count as one, so this may
    // count too few but not too many.
    if (zone->text() != shown) {
      ++changes;
      shown = zone->text();
    }
  }
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
          .count();
  EXPECT_TRUE(PumpUntil([&] { return zone->text() == QStringLiteral("Loading row %1").arg(kTexts); }))
      << "the last text is drawn";
  // One drawing in 40 ms is 25 a second. If the loop took 200 ms, 200 / 40 + 2 = 7 changes would
  // be allowed; the 2 leaves room for a drawing at either end.
  EXPECT_LE(changes, elapsed / 40 + 2) << changes << " texts drawn in " << elapsed << " ms";
}

// Counts the paints of a widget that show something new (a widget may be
// painted more than once for one change), and what was last painted.
class PaintCounter final : public QObject {
 public:
  // Watches the widget through an event filter. Qt drops the filter when this object is destroyed,
  // so a counter may go before its widget.
  PaintCounter(QWidget& widget, std::function<int()> state) : state_(std::move(state)) {
    widget.installEventFilter(this);
  }
  int paints = 0;
  // -1 is a value no count of entries has, so the first paint counts as something new.
  int stateAtLastPaint = -1;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // A repaint with an unchanged state is left out, so exposure or a second pass for the same
    // change does not raise the number.
    if (event->type() == QEvent::Paint && state_() != stateAtLastPaint) {
      ++paints;
      stateAtLastPaint = state_();
    }
    return false;
  }

 private:
  std::function<int()> state_;
};

// The same limit applied to the whole frame: each batch adds a menu to the bar, and the paints
// that show a new number of menus are counted.
TEST_F(FrameWindowTest, WhileBatchesKeepComingTheFrameIsPaintedAtMostTwentyFiveTimesASecondAndLastAtTheEnd) {
  ThreadWindow frame(WindowKind::Frame, [](Window& window) {
    window.SetSize(618, 382);
    AddMenuControl(window, ControlType::Menu, 1, 0, 1, "&File");
  });
  QMainWindow* main = Shown<QMainWindow>(frame);
  ASSERT_NE(main, nullptr);
  QMenuBar* bar = main->menuBar();
  ASSERT_TRUE(PumpUntil([&] { return bar->actions().size() == 1 && bar->isVisible(); }));
  // Lets the paints that belong to opening the frame finish before counting starts.
  PumpFor(std::chrono::milliseconds(100));
  PaintCounter painted(*bar, [bar] { return static_cast<int>(bar->actions().size()); });

  // A menu on the bar per batch, as fast as the owning thread hands them over.
  constexpr int kBatches = 60;
  const auto started = std::chrono::steady_clock::now();
  for (int menu = 2; menu <= kBatches + 1; ++menu) {
    ASSERT_TRUE(frame.RunOnOwner([menu](Window& window) {
      // Each menu's position is its own number, which is the next place at the end: menu 2 stands
      // second, and the last one, 61, stands at 61.
      AddMenuControl(window, ControlType::Menu, menu, 0, menu, "M" + std::to_string(menu));
    }));
  }
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
          .count();
  // Taken before the event loop runs on, so the closing paint awaited below does not count against
  // the limit.
  const int during = painted.paints;
  EXPECT_LE(during, elapsed / 40 + 2) << during << " paints in " << elapsed << " ms";
  // The bar starts with one menu and gets 60 more, so the last paint must have seen 61.
  EXPECT_TRUE(PumpUntil([&] { return painted.stateAtLastPaint == kBatches + 1; }))
      << "the bar is painted with every menu once the batches stop";
}

// Two threads take turns through the counters in Steps. The frame's thread builds and yields,
// while the test decides when the view draws, and so sees which changes were handed over and which
// were held back.
TEST_F(FrameWindowTest, YieldsWhileTheViewIsBehindKeepTheirChangesUntilTheViewCanTakeThemAndNoneIsLost) {
  // The frame's thread builds while the GUI thread draws only when told to.
  struct Steps {
    // Stored by the frame's thread before it sets reached to 1, so the test reads a valid number
    // once that step is reported.
    std::atomic<WindowId> id{0};
    std::atomic<int> allowed{0};  // the GUI thread's go-ahead for the thread's next step
    std::atomic<int> reached{0};
  };
  auto steps = std::make_shared<Steps>();
  constexpr int kEntries = 300;
  const ThreadNumber thread = StartThread(
      [steps] {
        // Gives up after a time limit and returns false. The thread then ends by itself instead of
        // hanging when the test has failed early.
        const auto allowed = [&](int n) { return WaitUntil([&] { return steps->allowed.load() >= n; }); };
        Window frame(WindowKind::Frame);
        frame.Open();
        frame.Show();
        frame.Display();
        steps->id = frame.Id();
        // The frame's first control, which the checks below look up as number 1. The first 300
        // entries then have the numbers 2 to 301, and the second 300 go up to 601.
        const ControlNumber menu =
            frame.CreateShownEntry(ControlType::Menu, 0, 0, "&File", false, StandardAction::None);
        for (int i = 0; i < kEntries; ++i) {
          frame.CreateShownEntry(ControlType::Item, menu, 0, "Entry", false, StandardAction::None);
          // The view has not drawn the opening batch yet, so each of these yields must keep its
          // changes in the model.
          Yield();
        }
        steps->reached = 1;
        if (!allowed(1)) return;
        Yield();  // the view has caught up: this one hands all of them over
        for (int i = 0; i < kEntries; ++i) {
          frame.CreateShownEntry(ControlType::Item, menu, 0, "More", false, StandardAction::None);
          Yield();
        }
        steps->reached = 2;
        if (!allowed(2)) return;
        frame.Close();  // mid-build, with changes the yields kept back
      },
      0);
  const WindowId id = [&] {
    // Waits without running the GUI loop. Pumping here would let the view draw and catch up, and
    // the case under test would not arise.
    WaitUntil([&] { return steps->reached.load() == 1; });
    return steps->id.load();
  }();
  ASSERT_EQ(steps->reached.load(), 1);
  EXPECT_TRUE(view_->Behind(id)) << "the opening batch is not drawn yet";
  view_->DrawPending();
  EXPECT_FALSE(view_->Behind(id));
  EXPECT_NE(view_->WidgetFor(id), nullptr);
  // Drawing everything handed over so far brings the window but not even the menu, number 1, so
  // the batches of the 300 yields were really held back.
  EXPECT_EQ(view_->MenuEntryFor(id, 1), nullptr)
      << "no yield handed the entries over while the view was behind";

  // Now that the view has caught up, the thread's next yield may hand over the first 300 entries.
  // That puts the view behind again, so the yields after it keep the second 300 back.
  steps->allowed = 1;
  ASSERT_TRUE(WaitUntil([&] { return steps->reached.load() == 2; }));
  view_->DrawPending();
  // Number 301 is the last entry of the first round. Number 601, checked next, is the last of the
  // second and must not be there yet.
  EXPECT_NE(view_->MenuEntryFor(id, kEntries + 1), nullptr)
      << "the first yield after the view caught up handed them all over";
  EXPECT_EQ(view_->MenuEntryFor(id, 2 * kEntries + 1), nullptr);

  steps->allowed = 2;
  ASSERT_TRUE(WaitForThreadEnd(thread, kDeadline));
  // A close must not be held back as the entries are, for the thread ends and there is no later
  // yield to send it.
  EXPECT_TRUE(view_->Behind(id)) << "the close is handed over whatever the view is behind with";
  view_->DrawPending();
  // The entries still kept back when the frame closed have no window left to be drawn in.
  EXPECT_EQ(view_->WidgetFor(id), nullptr) << "the frame has gone from the screen";
  EXPECT_FALSE(view_->Behind(id));
}

// Points the program's resources at a folder for one test.
class ResourceFolderScope {
 public:
  // Notes the current folder before setting the new one, so that the destructor can put it back
  // even if an assertion ends the test early.
  explicit ResourceFolderScope(const QString& folder) : saved_(ResourceFolder()) {
    SetResourceFolder(folder.toStdString());
  }
  ~ResourceFolderScope() { SetResourceFolder(saved_); }

 private:
  std::string saved_;
};

TEST_F(FrameWindowTest, CaptionSizeWallpaperTabBarAndMaximisedComeFromTheModel) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QImage tile(8, 8, QImage::Format_RGB32);
  tile.fill(QColor(0, 0, 255));
  ASSERT_TRUE(tile.save(folder.filePath(QStringLiteral("tile.png"))));
  // Declared after the temporary folder and therefore destroyed before it, so the program's
  // resources do not point at a deleted folder.
  ResourceFolderScope resources(folder.path());

  ThreadWindow frame(WindowKind::Frame, [](Window& window) {
    window.SetCaption("Accounts");
    window.SetSize(309, 191);
    // The name after the tilde is found as tile.png in the resource folder, although the model
    // gives neither folder nor ending.
    window.SetWallpaper("~tile");
  });
  QMainWindow* main = Shown<QMainWindow>(frame);
  ASSERT_NE(main, nullptr);
  auto* area = qobject_cast<QMdiArea*>(main->centralWidget());
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(main->windowTitle(), QStringLiteral("Accounts"));
  EXPECT_EQ(main->size(), QSize(618, 382));
  EXPECT_EQ(area->background().style(), Qt::TexturePattern) << "tiled over the client area";
  EXPECT_EQ(area->background().texture().toImage().pixelColor(0, 0), QColor(0, 0, 255));
  EXPECT_EQ(area->viewMode(), QMdiArea::SubWindowView);

  ASSERT_TRUE(frame.RunOnOwner([](Window& window) {
    window.SetWallpaper("~missing");
    window.SetProperty(PROP_TABBAR_VISIBLE, std::int64_t{1});
    window.SetMaximized(true);
  }));
  // The three changes were made in one go, so once the tabs are shown the background and the
  // maximised state can be checked without a further wait.
  EXPECT_TRUE(PumpUntil([&] { return area->viewMode() == QMdiArea::TabbedView; }));
  EXPECT_EQ(area->background(), QBrush(Qt::white)) << "a wallpaper that is not there leaves the area white";
  EXPECT_TRUE(main->isMaximized());
}

struct CloseCase {
  const char* name;
  WindowKind kind;
};

class ClosingWindowTest : public QtViewTest, public ::testing::WithParamInterface<CloseCase> {};

// Closing a widget is merely a request: the view posts EVENT_CLOSEWINDOW, the owning thread closes
// the model, and the widget is removed after that. The test follows these steps for each kind of
// window.
TEST_P(ClosingWindowTest, TheCloseBoxAsksTheOwningThreadAndTheWidgetGoesWithTheModel) {
  auto sized = [](Window& window) { window.SetSize(120, 60); };
  ThreadWindow frame(WindowKind::Frame, [](Window& window) { window.SetSize(309, 191); });
  ASSERT_NE(Shown<QMainWindow>(frame), nullptr);
  // A frame is open in all cases. For a dialog or child a second window is made and closed, while
  // the Frame case closes the frame itself.
  std::optional<ThreadWindow> other;
  if (GetParam().kind != WindowKind::Frame) other.emplace(GetParam().kind, sized);
  ThreadWindow& closing = other ? *other : frame;
  // The widget is deleted by the view during the test, and the QPointer shows this by turning null
  // where a plain pointer would dangle.
  QPointer<QWidget> widget = Shown<QWidget>(closing);
  ASSERT_NE(widget, nullptr);

  widget->close();
  // Checked before any event loop runs, so the widget must have refused to close within the call.
  EXPECT_TRUE(widget->isVisible()) << "the widget stays until its model has closed";
  ASSERT_TRUE(PumpUntil([&] { return closing.Events().Find(EVENT_CLOSEWINDOW).has_value(); }));
  EXPECT_EQ(closing.Events().Find(EVENT_CLOSEWINDOW)->thread, closing.Thread());
  EXPECT_TRUE(PumpUntil([&] { return widget.isNull(); }))
      << "removed once the owning thread closed the model";
  // The view must also forget the window's number, not just delete the widget.
  EXPECT_EQ(view_->WidgetFor(closing.Id()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ClosingWindowTest,
                         ::testing::Values(CloseCase{"Frame", WindowKind::Frame},
                                           CloseCase{"Dialog", WindowKind::Dialog},
                                           CloseCase{"Child", WindowKind::Child}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korv::test
