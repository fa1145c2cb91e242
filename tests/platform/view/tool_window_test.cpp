// Tool windows as dock widgets of the frame: their buttons' clicks reach the
// tool window's own thread, the user's moves reach its model before its thread
// hears of them, and the model's dock state places them.
#include "view_test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QDockWidget>
#include <QFrame>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace korv::test {
namespace {

using ToolWindowTest = QtViewTest;

// No position is set here, so tests that compare screen places measure from the frame's corner or
// build the frame with a position themselves.
void BuildFrame(Window& window) { window.SetSize(309, 191); }

// A tool window `width` units wide: a panel at its left edge and buttons 2, 3, ... to its right.
ThreadWindow::Build ToolOf(std::int32_t width, int buttons, DockState dock = DockState::Top) {
  // The arguments are captured by copy because the returned function runs later, on the tool
  // window's own thread, when ToolOf has already returned.
  return [=](Window& window) {
    window.SetCaption("Tools");
    // The tests repeat this size: 50 by 23 units shows as 100 by 46 pixels, and the expected model
    // rectangles below end in 50, 23.
    window.SetSize(width, 23);
    window.SetDock(dock);
    window.CreateControl(ControlType::Panel, 1);
    window.SetControlRect(1, Rect{1, 1, 4, 20});
    window.ShowControl(1);
    for (int i = 0; i < buttons; ++i) {
      // Number 1 is the panel, so buttons start at 2. The tests look the widgets up by this
      // number, as "control2", "control3" and so on.
      const ControlNumber number = 2 + i;
      window.CreateControl(ControlType::Button, number);
      // Buttons start 22 units apart but are 24 wide, so neighbours overlap by 2. Button 3 (i = 1)
      // starts at 6 + 22 = 28 units, which is pixel 56.
      window.SetControlRect(number, Rect{6 + 22 * i, 0, 24, 22});
      window.SetButtonFlat(number, true);
      window.SetButtonIcon(number, "~contacts");
      window.SetTooltip(number, "Button " + std::to_string(number));
      window.ShowControl(number);
    }
  };
}

// Reads the place from Qt's side, to be compared with the model's. A dock in none of the four
// areas gives nullopt, which equals no DockState, so a comparison fails instead of passing by
// chance.
std::optional<DockState> PlaceOf(const QMainWindow& frame, QDockWidget& dock) {
  // Asked first because a floating dock widget can still have an area in the frame's layout, and
  // the switch would then report that edge.
  if (dock.isFloating()) return DockState::Floating;
  switch (frame.dockWidgetArea(&dock)) {
    case Qt::LeftDockWidgetArea:
      return DockState::Left;
    case Qt::TopDockWidgetArea:
      return DockState::Top;
    case Qt::RightDockWidgetArea:
      return DockState::Right;
    case Qt::BottomDockWidgetArea:
      return DockState::Bottom;
    default:
      return std::nullopt;
  }
}

// The reverse of PlaceOf for the four edges. Floating has no area and would come out as Top, so a
// caller handles it before asking.
Qt::DockWidgetArea AreaOf(DockState dock) {
  switch (dock) {
    case DockState::Left:
      return Qt::LeftDockWidgetArea;
    case DockState::Right:
      return Qt::RightDockWidgetArea;
    case DockState::Bottom:
      return Qt::BottomDockWidgetArea;
    default:
      return Qt::TopDockWidgetArea;
  }
}

TEST_F(ToolWindowTest, AButtonClickArrivesOnTheToolWindowsOwnThreadAsAccepted) {
  ThreadWindow frame(WindowKind::Frame, BuildFrame);
  QMainWindow* main = Shown<QMainWindow>(frame);
  ASSERT_NE(main, nullptr);
  ThreadWindow tool(WindowKind::Tool, ToolOf(50, 2));
  QDockWidget* dock = Shown<QDockWidget>(tool);
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(main->dockWidgetArea(dock), Qt::TopDockWidgetArea) << "docked in the frame";

  auto* panel = dock->findChild<QFrame*>(QStringLiteral("control1"));
  ASSERT_NE(panel, nullptr);
  // The panel's Rect{1, 1, 4, 20} with each number doubled.
  EXPECT_EQ(panel->geometry(), QRect(2, 2, 8, 40));
  auto* button = dock->findChild<QToolButton*>(QStringLiteral("control3"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->geometry(), QRect(56, 0, 48, 44)) << "the model's units times two";
  EXPECT_TRUE(button->autoRaise()) << "flat";
  EXPECT_EQ(button->toolTip(), QStringLiteral("Button 3"));
  EXPECT_FALSE(button->icon().isNull());

  // click() runs on the GUI thread while the event is taken on the tool's thread, so the test has
  // to pump until the log holds it.
  button->click();
  ASSERT_TRUE(PumpUntil([&] { return tool.Events().Find(EVENT_ACCEPTED, 3).has_value(); }));
  EXPECT_EQ(tool.Events().Find(EVENT_ACCEPTED, 3)->thread, tool.Thread());
  EXPECT_NE(tool.Thread(), frame.Thread());
  EXPECT_FALSE(frame.Events().Find(EVENT_ACCEPTED)) << "the frame's thread is not troubled";
}

TEST_F(ToolWindowTest, TwoDockedAlongTheTopSitSideBySideAtTheirOwnWidths) {
  ThreadWindow frame(WindowKind::Frame, BuildFrame);
  QMainWindow* main = Shown<QMainWindow>(frame);
  ASSERT_NE(main, nullptr);
  ThreadWindow narrow(WindowKind::Tool, ToolOf(50, 2));
  ThreadWindow wide(WindowKind::Tool, ToolOf(72, 3));
  QDockWidget* a = Shown<QDockWidget>(narrow);
  QDockWidget* b = Shown<QDockWidget>(wide);
  ASSERT_TRUE(a && b);
  // The result is not checked here: at the deadline the size checks below fail and print the
  // actual sizes.
  PumpUntil([&] { return a->widget()->width() == 100 && b->widget()->width() == 144; });

  EXPECT_EQ(a->widget()->size(), QSize(100, 46));
  EXPECT_EQ(b->widget()->size(), QSize(144, 46));
  EXPECT_EQ(a->y(), b->y()) << "one row";
  // Neither tool was given a position, so either may come first; what counts is that they do not
  // overlap.
  EXPECT_TRUE(a->geometry().right() < b->x() || b->geometry().right() < a->x()) << "side by side";
  // What the dock has in width beyond its content. Were one dock stretched over the row's spare
  // space around a content of fixed size, its difference would outgrow the other's.
  const int gripA = a->width() - a->widget()->width();
  const int gripB = b->width() - b->widget()->width();
  EXPECT_EQ(gripA, gripB) << "neither is stretched across the frame";
  EXPECT_LT(gripA, 40);
}

// The name becomes the end of the test's name, so within one suite it must be unique and made of
// letters, digits or underscores.
struct MoveCase {
  const char* name;
  DockState to;
};

// Joins the fixture that installs the view with the parameter that TEST_P reads through GetParam.
class ToolWindowMoveTest : public QtViewTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ToolWindowMoveTest, TheModelHoldsTheNewPlaceWhenItsThreadTakesTheMovedEvent) {
  ThreadWindow frame(WindowKind::Frame, BuildFrame);
  QMainWindow* main = Shown<QMainWindow>(frame);
  ASSERT_NE(main, nullptr);
  // What the owning thread reads from its model as it takes the moved event.
  struct Seen {
    std::mutex mutex;
    // Top is not among this suite's targets, so the starting value cannot be mistaken for a
    // finished move.
    DockState dock = DockState::Top;
    Rect rect;
  };
  // Held by shared pointer because the callback, kept by the tool window's thread, uses it as well
  // as the test body.
  auto seen = std::make_shared<Seen>();
  ThreadWindow tool(WindowKind::Tool, ToolOf(50, 2), [seen](Window& window, const Event& event) {
    if (event.code != EVENT_MOVED) return;
    // The callback writes on the tool window's thread and the test body reads on the GUI thread.
    std::lock_guard lock(seen->mutex);
    seen->dock = window.Dock();
    seen->rect = window.Geometry();
  });
  QDockWidget* dock = Shown<QDockWidget>(tool);
  ASSERT_NE(dock, nullptr);

  const DockState to = GetParam().to;
  // The move is made on the Qt widgets directly, as a person's would be. Going through SetDock on
  // the model would test the opposite direction.
  if (to == DockState::Floating) {
    dock->setFloating(true);
  } else {
    // Adding a dock widget that is already docked takes it out of its old area first, so this
    // moves it.
    main->addDockWidget(AreaOf(to), dock);
  }
  ASSERT_TRUE(PumpUntil([&] { return tool.Events().Find(EVENT_MOVED).has_value(); }));
  EXPECT_EQ(tool.Events().Find(EVENT_MOVED)->thread, tool.Thread());
  EXPECT_EQ(PlaceOf(*main, *dock), to);
  std::lock_guard lock(seen->mutex);
  EXPECT_EQ(seen->dock, to);
  // Docked, in the frame; floating, from the frame's top left corner.
  const QPoint place =
      dock->pos() - (to == DockState::Floating ? main->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0));
  // Pixels are halved and rounded, so y = 47 becomes 23.5 and then 24, while the size stays as
  // built. The parentheses around the Rect keep the macro from splitting it at its commas.
  EXPECT_EQ(seen->rect, (Rect{qRound(place.x() / 2.0), qRound(place.y() / 2.0), 50, 23}))
      << seen->rect.x << "," << seen->rect.y << " " << seen->rect.width << "x" << seen->rect.height;
}

// Top is left out because ToolOf docks there to begin with, so it would be no move.
INSTANTIATE_TEST_SUITE_P(Edges, ToolWindowMoveTest,
                         ::testing::Values(MoveCase{"Left", DockState::Left},
                                           MoveCase{"Right", DockState::Right},
                                           MoveCase{"Bottom", DockState::Bottom},
                                           MoveCase{"Floating", DockState::Floating}),
                         [](const auto& info) { return std::string(info.param.name); });

// The opposite direction to the move test: here the model changes and the widget has to follow.
TEST_F(ToolWindowTest, TheModelsDockStatePlacesItWithoutAMovedEvent) {
  ThreadWindow frame(WindowKind::Frame, BuildFrame);
  QMainWindow* main = Shown<QMainWindow>(frame);
  ASSERT_NE(main, nullptr);
  ThreadWindow tool(WindowKind::Tool, ToolOf(50, 2, DockState::Right));
  QDockWidget* dock = Shown<QDockWidget>(tool);
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(PlaceOf(*main, *dock), DockState::Right);

  // Each place differs from the one before it, starting from Right, so every wait below needs a
  // real change to end.
  for (DockState place : {DockState::Left, DockState::Floating, DockState::Bottom, DockState::Top}) {
    // The model belongs to the tool's thread, so the change is made there; the widget follows once
    // the GUI thread has handled it, hence the wait on the next line.
    ASSERT_TRUE(tool.RunOnOwner([place](Window& window) { window.SetDock(place); }));
    EXPECT_TRUE(PumpUntil([&] { return PlaceOf(*main, *dock) == place; })) << static_cast<int>(place);
  }
  // An event still on its way would escape the check below, so both threads first run until
  // neither has anything left for the other.
  ASSERT_TRUE(PumpUntilSettled(tool.Thread()));
  EXPECT_FALSE(tool.Events().Find(EVENT_MOVED)) << "only a person's move is news to the owning thread";
}

// Where a tool window's model says it stands, read on its own thread.
Rect ModelPlace(ThreadWindow& tool) {
  Rect rect;
  // RunOnOwner pumps the GUI thread while it waits, so this is called from the GUI thread, also
  // from within the conditions given to PumpUntil.
  EXPECT_TRUE(tool.RunOnOwner([&rect](Window& window) { rect = window.Geometry(); }));
  return rect;
}

// The model's place of a widget at these pixels.
Rect UnitsOf(const QDockWidget& dock) { return Rect{qRound(dock.x() / 2.0), qRound(dock.y() / 2.0), 50, 23}; }

// A fixture of its own, because its cases differ from the move test's: Top is included and
// Floating is not.
class ToolWindowEdgeTest : public QtViewTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ToolWindowEdgeTest, OnOneEdgeTheyStandInTheOrderOfTheirPlacesAndTheModelKnowsWhereTheyStand) {
  const DockState edge = GetParam().to;
  // Top and bottom docks line up by x, left and right docks by y. This picks the coordinate that
  // is set, compared and split.
  const bool along = edge == DockState::Top || edge == DockState::Bottom;
  ThreadWindow frame(WindowKind::Frame, BuildFrame);
  QMainWindow* main = Shown<QMainWindow>(frame);
  ASSERT_NE(main, nullptr);
  // The one placed further along the edge comes first.
  const auto placedAt = [&](std::int32_t where) {
    return [=](Window& window) {
      // The position is set on top of what ToolOf builds, and the coordinate across the edge is
      // left without a value.
      ToolOf(50, 2, edge)(window);
      if (along) {
        window.SetPosition(where, std::nullopt);
      } else {
        window.SetPosition(std::nullopt, where);
      }
    };
  };
  // The further one opens first, so opening order and place order disagree; docks merely appended
  // as they arrive would fail.
  ThreadWindow further(WindowKind::Tool, placedAt(120));
  QDockWidget* b = Shown<QDockWidget>(further);
  ASSERT_NE(b, nullptr);
  ThreadWindow nearer(WindowKind::Tool, placedAt(10));
  QDockWidget* a = Shown<QDockWidget>(nearer);
  ASSERT_NE(a, nullptr);
  // Same row or column, and no overlap. QRect's right() is x + width - 1, so docks that touch
  // pass: one at x = 0 and 110 wide has right() 109, and the next may start at 110.
  const auto stands = [&](QDockWidget* first, QDockWidget* second) {
    return along ? first->y() == second->y() && first->geometry().right() < second->x()
                 : first->x() == second->x() && first->geometry().bottom() < second->y();
  };
  EXPECT_TRUE(PumpUntil([&] { return stands(a, b); }, std::chrono::seconds(5)))
      << "in the order of their places: " << a->x() << "," << a->y() << " " << b->x() << "," << b->y();
  // The places asked for, 120 and 10, only decide the order. The layout decides where the docks
  // really stand, and the models must take over those places.
  EXPECT_TRUE(
      PumpUntil([&] { return ModelPlace(nearer) == UnitsOf(*a) && ModelPlace(further) == UnitsOf(*b); },
                std::chrono::seconds(5)))
      << "the models hold where they stand: " << ModelPlace(nearer).x << "," << ModelPlace(nearer).y << " "
      << ModelPlace(further).x << "," << ModelPlace(further).y;

  // The person puts the first one after the other: both models follow.
  main->addDockWidget(AreaOf(edge), a, along ? Qt::Horizontal : Qt::Vertical);
  // Adding a dock again with an orientation takes it from its place and appends it in that
  // direction, so the order turns from a, b into b, a.
  EXPECT_TRUE(PumpUntil([&] { return stands(b, a); }, std::chrono::seconds(5)));
  EXPECT_TRUE(
      PumpUntil([&] { return ModelPlace(nearer) == UnitsOf(*a) && ModelPlace(further) == UnitsOf(*b); },
                std::chrono::seconds(5)))
      << "the models hold where the person left them";
  // Changing the order along an edge must not change the edge.
  EXPECT_EQ(PlaceOf(*main, *a), edge);
}

INSTANTIATE_TEST_SUITE_P(Edges, ToolWindowEdgeTest,
                         ::testing::Values(MoveCase{"Top", DockState::Top},
                                           MoveCase{"Bottom", DockState::Bottom},
                                           MoveCase{"Left", DockState::Left},
                                           MoveCase{"Right", DockState::Right}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolWindowTest, FloatingItStandsWhereItStoodOrWhereItsModelSaysRelativeToTheFrame) {
  ThreadWindow frame(WindowKind::Frame, [](Window& window) {
    window.SetSize(309, 191);
    // Away from the screen's corner, so that a place counted from the screen differs from one
    // counted from the frame. 100, 80 units are the pixels 200, 160 awaited below.
    window.SetPosition(100, 80);
  });
  QMainWindow* main = Shown<QMainWindow>(frame);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return main->pos() == QPoint(200, 160); }));
  // Both points are in screen coordinates, so their difference is the offset from the frame's
  // corner. With the corner at (200, 160), a dock at (260, 240) gives (60, 80) pixels, or 30, 40
  // units.
  const auto fromFrame = [&](const QDockWidget& dock) {
    const QPoint at = dock.pos() - main->mapToGlobal(QPoint(0, 0));
    return Rect{qRound(at.x() / 2.0), qRound(at.y() / 2.0), 50, 23};
  };

  // The person floats a docked one (its title bar's button, a double click).
  ThreadWindow docked(WindowKind::Tool, ToolOf(50, 2));
  QDockWidget* dock = Shown<QDockWidget>(docked);
  ASSERT_NE(dock, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return main->dockWidgetArea(dock) == Qt::TopDockWidgetArea; }));
  ASSERT_TRUE(PumpUntilSettled(docked.Thread())) << "the dock has been laid out";
  // While docked, pos() counts from the frame, so the place is mapped to the screen to compare
  // with pos() once it floats.
  const QPoint stood = dock->mapToGlobal(QPoint(0, 0));
  dock->setFloating(true);
  ASSERT_TRUE(PumpUntil([&] { return docked.Events().Find(EVENT_MOVED).has_value(); }));
  ASSERT_TRUE(PumpUntilSettled(docked.Thread()));
  EXPECT_TRUE(dock->isFloating());
  // The horizontal and vertical shifts together may come to 40 pixels.
  EXPECT_LE((dock->pos() - stood).manhattanLength(), 40)
      << "floats where it stood: " << dock->x() << "," << dock->y() << " stood at " << stood.x() << ","
      << stood.y();
  EXPECT_EQ(ModelPlace(docked), fromFrame(*dock))
      << "its model holds its place from the frame's top left corner";

  // Floated by its model at a place of its own: that far from the frame's top left corner.
  ThreadWindow placed(WindowKind::Tool, [](Window& window) {
    ToolOf(50, 2, DockState::Floating)(window);
    window.SetPosition(30, 40);
  });
  QDockWidget* there = Shown<QDockWidget>(placed);
  ASSERT_NE(there, nullptr);
  // 30, 40 units are 60, 80 pixels from the frame's corner.
  EXPECT_TRUE(
      PumpUntil([&] { return there->pos() == main->mapToGlobal(QPoint(60, 80)); }, std::chrono::seconds(5)))
      << there->x() << "," << there->y();

  // Floated by its model with no place of its own: over the client area, near its top left corner.
  ThreadWindow floated(WindowKind::Tool, ToolOf(50, 2, DockState::Floating));
  QDockWidget* other = Shown<QDockWidget>(floated);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(PumpUntilSettled(floated.Thread())) << "the floating one has been placed";
  // The client area in screen coordinates, since the floating dock's pos() is in those too.
  const QRect client(main->centralWidget()->mapToGlobal(QPoint(0, 0)), main->centralWidget()->size());
  EXPECT_TRUE(other->isFloating());
  EXPECT_TRUE(client.contains(other->pos()))
      << other->x() << "," << other->y() << " client area at " << client.x() << "," << client.y();
  EXPECT_LT((other->pos() - client.topLeft()).manhattanLength(), 200);
}

TEST_F(ToolWindowTest, TheWindowManagersCloseOfAFloatingOneIsRefused) {
  ThreadWindow frame(WindowKind::Frame, BuildFrame);
  ASSERT_NE(Shown<QMainWindow>(frame), nullptr);
  ThreadWindow tool(WindowKind::Tool, ToolOf(50, 2, DockState::Floating));
  // A QPointer turns null if the widget is deleted, so the check after the close can tell a
  // deleted dock from a hidden one.
  QPointer<QDockWidget> dock = Shown<QDockWidget>(tool);
  ASSERT_NE(dock, nullptr);
  ASSERT_TRUE(dock->isFloating());

  // Alt+F4, or the close of the window manager's own menu.
  EXPECT_FALSE(dock->close());
  // Gives a close that was passed on or delayed the time to show before the three checks that
  // nothing happened.
  ASSERT_TRUE(PumpUntilSettled(tool.Thread()));
  EXPECT_TRUE(dock && dock->isVisible());
  EXPECT_FALSE(tool.Events().Find(EVENT_CLOSEWINDOW)) << "the toolbar stays for the session";
}

TEST_F(ToolWindowTest, IconButtonsAreNamedByTheirFunctionForAssistiveTechnology) {
  ThreadWindow frame(WindowKind::Frame, BuildFrame);
  ASSERT_NE(Shown<QMainWindow>(frame), nullptr);
  ThreadWindow tool(WindowKind::Tool, [](Window& window) {
    ToolOf(50, 2)(window);
    // Replaces the "Button 2" that ToolOf set. The ampersand marks a mnemonic, and the name read
    // out must come without it.
    window.SetTooltip(2, "&New Customer...");
  });
  QDockWidget* dock = Shown<QDockWidget>(tool);
  ASSERT_NE(dock, nullptr);
  auto* button = dock->findChild<QToolButton*>(QStringLiteral("control2"));
  ASSERT_NE(button, nullptr);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), "New Customer...");
  EXPECT_EQ(accessible->text(QAccessible::Description).toStdString(), "New Customer...");
  // Button 3 keeps ToolOf's tooltip, so the name follows each button's own text.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(dock->findChild<QToolButton*>(QStringLiteral("control3")))
                ->text(QAccessible::Name)
                .toStdString(),
            "Button 3");
}

TEST_F(ToolWindowTest, WithoutAMouseF6ReachesEachToolbarArrowsMoveAndEnterOrSpacePress) {
  // The frame needs a menu, since the menu bar is one of the stops that F6 is expected to make.
  ThreadWindow frame(WindowKind::Frame, [](Window& window) {
    BuildFrame(window);
    window.CreateControl(ControlType::Menu, 50, 0, 0);
    window.SetControlText(50, "&File");
    window.ShowControl(50);
  });
  QMainWindow* main = Shown<QMainWindow>(frame);
  ASSERT_NE(main, nullptr);
  ThreadWindow first(WindowKind::Tool, ToolOf(72, 3));
  ThreadWindow second(WindowKind::Tool, [](Window& window) {
    ToolOf(50, 2)(window);
    // Places this toolbar after the first one, which fixes the order in which F6 should reach
    // them.
    window.SetPosition(200, std::nullopt);
  });
  QDockWidget* a = Shown<QDockWidget>(first);
  QDockWidget* b = Shown<QDockWidget>(second);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(PumpUntil([&] { return a->geometry().right() < b->x(); }));
  main->activateWindow();
  // Tells Qt directly that the frame is active, since the window system may not grant
  // activateWindow; focusWidget and the key presses depend on it.
  QApplication::setActiveWindow(main);
  ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == main; }));
  // Each key takes effect at once; a short deadline ends a failing test sooner.
  constexpr std::chrono::seconds kShort{5};
  const auto focused = [](const QDockWidget* dock, int control) {
    return QApplication::focusWidget() ==
           dock->findChild<QToolButton*>(QStringLiteral("control%1").arg(control));
  };
  // The target is looked up anew at each press, so a key goes to wherever the previous one left
  // the focus, a floating toolbar's window included.
  const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyClick(to, static_cast<Qt::Key>(key), modifiers);
  };

  // The round starts in the client area: on activation Qt may have given a
  // toolbar button the focus, and F6 there goes on to the next toolbar.
  const auto inClientArea = [&] {
    // isAncestorOf does not count the widget itself, so focus on the central widget and focus
    // inside it are asked separately.
    return QApplication::focusWidget() == main->centralWidget() ||
           main->centralWidget()->isAncestorOf(QApplication::focusWidget());
  };
  main->centralWidget()->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(PumpUntil(inClientArea));
  press(Qt::Key_F6);
  EXPECT_TRUE(PumpUntil([&] { return main->menuBar()->activeAction() != nullptr; }, kShort))
      << "F6: the menu bar";
  // F6 may highlight an entry of the menu bar but must not open its menu.
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu opened";
  press(Qt::Key_F6);
  EXPECT_TRUE(PumpUntil([&] { return focused(a, 2); }, kShort)) << "F6: the first toolbar's first button";
  press(Qt::Key_Right);
  EXPECT_TRUE(PumpUntil([&] { return focused(a, 3); }, kShort)) << "Right: the next button";
  press(Qt::Key_Return);
  EXPECT_TRUE(PumpUntil([&] { return first.Events().Find(EVENT_ACCEPTED, 3).has_value(); }, kShort))
      << "Enter presses it";
  // Moves from button 3 to button 4. Space then goes to the newly focused button, so event 4
  // proves both the move and the press.
  press(Qt::Key_Right);
  press(Qt::Key_Space);
  EXPECT_TRUE(PumpUntil([&] { return first.Events().Find(EVENT_ACCEPTED, 4).has_value(); }, kShort))
      << "Space presses it";
  // Pressed on the first toolbar's last button: F6 goes on by toolbar and lands on the next one's
  // first button.
  press(Qt::Key_F6);
  EXPECT_TRUE(PumpUntil([&] { return focused(b, 2); }, kShort)) << "F6: the second toolbar";
  press(Qt::Key_F6);
  EXPECT_TRUE(PumpUntil(
      [&] {
        return main->centralWidget()->isAncestorOf(QApplication::focusWidget()) ||
               QApplication::focusWidget() == main->centralWidget();
      },
      kShort))
      << "F6: the client area";
  press(Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_TRUE(PumpUntil([&] { return focused(b, 2); }, kShort)) << "Shift+F6: back to the second toolbar";

  // Floating, the toolbar is a window of its own, the last part, and F6 still goes on from it.
  ASSERT_TRUE(second.RunOnOwner([](Window& window) { window.SetDock(DockState::Floating); }));
  ASSERT_TRUE(PumpUntil([&] { return b->isFloating(); }));
  main->activateWindow();
  QApplication::setActiveWindow(main);
  // Floating may have moved the focus, so the backward step starts from the client area again.
  main->centralWidget()->setFocus();
  ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == main->centralWidget(); }, kShort));
  press(Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_TRUE(PumpUntil([&] { return focused(b, 2); }, kShort))
      << "Shift+F6 from the client area: the floating toolbar";
  // Checks the way forward as well: the round must not end in a window separate from the frame.
  press(Qt::Key_F6);
  EXPECT_TRUE(PumpUntil(
      [&] {
        return main->centralWidget()->isAncestorOf(QApplication::focusWidget()) ||
               QApplication::focusWidget() == main->centralWidget();
      },
      kShort))
      << "F6 from the floating toolbar: the client area";
}

TEST_F(ToolWindowTest, WithoutAFrameItFloatsJoinsTheFrameThatOpensAndOutlivesIt) {
  ThreadWindow tool(WindowKind::Tool, ToolOf(50, 2, DockState::Left));
  // Watches the widget through the frame's end: the pointer would turn null if the dock were
  // deleted along with the frame.
  QPointer<QDockWidget> dock = Shown<QDockWidget>(tool);
  ASSERT_NE(dock, nullptr);
  EXPECT_TRUE(dock->isWindow()) << "a window of its own while there is no frame";

  // The optional lets the test end the frame while the tool lives on. It is built in place because
  // a ThreadWindow cannot be copied or moved.
  std::optional<ThreadWindow> frame(std::in_place, WindowKind::Frame, BuildFrame);
  QMainWindow* main = Shown<QMainWindow>(*frame);
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(PumpUntil([&] {
    return !dock->isWindow() && main->dockWidgetArea(dock) == Qt::LeftDockWidgetArea;
  })) << "docked where its model says";

  // Close waits until the frame's thread has ended, so the destructor run by reset finds nothing
  // left to close.
  ASSERT_TRUE(frame->Close());
  frame.reset();
  // A QMainWindow deletes its child widgets, so the dock must have left it in time. The view must
  // still show the tool in this same widget, now a window of its own.
  ASSERT_TRUE(PumpUntil([&] { return view_->WidgetFor(tool.Id()) == dock && dock->isWindow(); }));
  EXPECT_TRUE(dock->isVisible()) << "its own thread still runs it";
  auto* button = dock->findChild<QToolButton*>(QStringLiteral("control2"));
  ASSERT_NE(button, nullptr);
  // A click that still arrives shows that the link from widget to thread outlived the frame.
  button->click();
  EXPECT_TRUE(PumpUntil([&] { return tool.Events().Find(EVENT_ACCEPTED, 2).has_value(); }));
}

}  // namespace
}  // namespace korv::test
