// The command palette as a person uses it with the real Qt view
// (offscreen): Ctrl+K over the demo frame, typing with a dropped letter,
// the arrow keys moving the list's selection from the text field, Enter
// running the function exactly as the click on its menu item does (the same
// journal line), Escape closing with nothing run, and what assistive
// technology reads of it.
#include <QAccessible>
#include <QListWidget>
#include <QScreen>

#include "frame_view_support.h"

namespace {

using namespace korv::test;

QDialog* Palette() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog && dialog->isVisible() && dialog->windowTitle() == "Find Function") return dialog;
  }
  return nullptr;
}

QAction* Entry(QWidget* container, const QStringList& path) {
  QAction* action = nullptr;
  for (const QString& text : path) {
    action = MenuAction(container, text);
    if (!action) return nullptr;
    container = action->menu();
  }
  return action;
}

class PaletteAsAPerson : public DemoInstallationTest {};

TEST_F(PaletteAsAPerson, CtrlKFindsAFunctionAndEnterRunsItAsTheMenuDoes) {
  StartProgram();
  ASSERT_TRUE(PumpUntil([] { return LoginWindow() != nullptr; }));
  LogIn(LoginWindow(), {"DEMO", "demo", "DEMO01"});
  QMainWindow* frame = FrameStarted();
  ASSERT_NE(frame, nullptr);

  // The menu's own way to Volume Promotions (QDTX5 216), four menus deep.
  QAction* volume = Entry(frame->menuBar(), {"&Maintenance", "Pr&ice Lists", "Special P&rices", "P&romotions",
                                             "&Volume Promotions..."});
  ASSERT_NE(volume, nullptr);
  volume->trigger();
  ASSERT_TRUE(PumpUntil([&] { return Calls("QDTX5", 216).size() == 1; }))
      << Journal().join('\n').toStdString();

  frame->activateWindow();
  QApplication::setActiveWindow(frame);
  ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == frame; }));
  QTest::keyClick(frame, Qt::Key_K, Qt::ControlModifier);
  ASSERT_TRUE(PumpUntil([] { return Palette() != nullptr; })) << "Ctrl+K opened no palette";
  QDialog* palette = Palette();
  QLineEdit* field = palette->findChild<QLineEdit*>();
  auto* list = palette->findChild<QListWidget*>();
  ASSERT_NE(field, nullptr);
  ASSERT_NE(list, nullptr);
  // Before anything is typed every function is listed; the arrow keys work from the field.
  ASSERT_TRUE(PumpUntil([&] { return list->count() > 1 && list->currentRow() == 0; }));
  QTest::keyClick(field, Qt::Key_Down);
  EXPECT_EQ(list->currentRow(), 1);
  QTest::keyClick(field, Qt::Key_Up);
  EXPECT_EQ(list->currentRow(), 0);

  QTest::keyClicks(field, "volme promo");
  ASSERT_TRUE(PumpUntil([&] { return list->count() > 0 && list->item(0)->text() == "Volume Promotions..."; }))
      << (list->count() ? list->item(0)->text().toStdString() : "empty");
  EXPECT_EQ(list->currentRow(), 0);

  // What assistive technology reads: the field and the list by name, the
  // row with its place in the menus and its keys, and which row is selected.
  QAccessibleInterface* fieldAccess = QAccessible::queryAccessibleInterface(field);
  ASSERT_NE(fieldAccess, nullptr);
  EXPECT_EQ(fieldAccess->role(), QAccessible::EditableText);
  EXPECT_EQ(fieldAccess->text(QAccessible::Name), "Find a function");
  QAccessibleInterface* listAccess = QAccessible::queryAccessibleInterface(list);
  ASSERT_NE(listAccess, nullptr);
  EXPECT_EQ(listAccess->role(), QAccessible::List);
  EXPECT_EQ(listAccess->text(QAccessible::Name), "Functions");
  ASSERT_GT(listAccess->childCount(), 0);
  QAccessibleInterface* first = listAccess->child(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->role(), QAccessible::ListItem);
  EXPECT_EQ(first->text(QAccessible::Name).toStdString(),
            "Volume Promotions..., Maintenance \u203A Price Lists \u203A Special Prices \u203A Promotions, "
            "Alt+M, I, R, R, V");
  EXPECT_TRUE(first->state().selected);

  // The README's picture (taken under Xvfb): the palette with a few matches.
  if (const char* picture = std::getenv("KORVALIN_PALETTE_SCREENSHOT")) {
    field->clear();
    QTest::keyClicks(field, "price list");
    ASSERT_TRUE(PumpUntil([&] { return list->count() > 3; }));
    PumpFor(std::chrono::milliseconds(500));
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(picture));
    field->clear();
    QTest::keyClicks(field, "volme promo");
    ASSERT_TRUE(
        PumpUntil([&] { return list->count() > 0 && list->item(0)->text() == "Volume Promotions..."; }));
  }

  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(PumpUntil([] { return Palette() == nullptr; })) << "the palette stayed open";
  ASSERT_TRUE(PumpUntil([&] { return Calls("QDTX5", 216).size() == 2; }))
      << Journal().join('\n').toStdString();
  const QStringList calls = Calls("QDTX5", 216);
  EXPECT_EQ(calls[0], calls[1]) << "the palette's call is the menu's call";
  EXPECT_TRUE(calls[1].endsWith(OnTheFramesThread()));

  // A click on a row runs it too.
  frame->activateWindow();
  QApplication::setActiveWindow(frame);
  ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == frame; }));
  QTest::keyClick(frame, Qt::Key_K, Qt::ControlModifier);
  ASSERT_TRUE(PumpUntil([] { return Palette() != nullptr; }));
  list = Palette()->findChild<QListWidget*>();
  QTest::keyClicks(Palette()->findChild<QLineEdit*>(), "volume promotions");
  ASSERT_TRUE(
      PumpUntil([&] { return list->count() > 0 && list->item(0)->text() == "Volume Promotions..."; }));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
  ASSERT_TRUE(PumpUntil([] { return Palette() == nullptr; })) << "a click left the palette open";
  ASSERT_TRUE(PumpUntil([&] { return Calls("QDTX5", 216).size() == 3; }))
      << Journal().join('\n').toStdString();

  // F3 opens it too; Escape closes it and runs nothing. What the palette
  // could run is a module procedure: the toolbars' threads may still be
  // reading their settings (service lines), and the frame's timer may check
  // for mail (QDMAIL 203) on a slow run; neither is the palette's doing.
  const auto procedureCalls = [&] {
    QStringList calls = Journal().filter("\"procedure\":");
    calls.removeIf(
        [](const QString& line) { return line.contains("\"module\":\"QDMAIL\",\"procedure\":203,"); });
    return calls;
  };
  const QStringList before = procedureCalls();
  frame->activateWindow();
  QApplication::setActiveWindow(frame);
  ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == frame; }));
  QTest::keyClick(frame, Qt::Key_F3);
  ASSERT_TRUE(PumpUntil([] { return Palette() != nullptr; })) << "F3 opened no palette";
  QTest::keyClicks(Palette()->findChild<QLineEdit*>(), "volume");
  QTest::keyClick(Palette()->findChild<QLineEdit*>(), Qt::Key_Escape);
  ASSERT_TRUE(PumpUntil([] { return Palette() == nullptr; })) << "Escape left the palette open";
  ASSERT_TRUE(PumpUntilSettled(body_)) << "the frame's thread has taken what the palette sent";
  const QStringList after = procedureCalls();
  EXPECT_EQ(after, before) << after.mid(before.size()).join('\n').toStdString();
}

}  // namespace
