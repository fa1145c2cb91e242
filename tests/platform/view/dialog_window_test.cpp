// Dialogs: what is typed reaches the model before any event, and Enter and
// Escape do what the window's buttons and model say.
#include "view_test_support.h"

#include <QAccessible>
#include <QClipboard>
#include <QDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace korv::test {
namespace {

using DialogWindowTest = QtViewTest;

// Makes an entry, places it in model units and shows it. Its widget can later be found as
// "control" followed by the number, which is how the tests look it up.
void AddEntry(Window& window, ControlNumber number, Rect rect) {
  window.CreateControl(ControlType::Entry, number);
  window.SetControlRect(number, rect);
  window.ShowControl(number);
}

void AddButton(Window& window, ControlNumber number, Rect rect, const std::string& text) {
  window.CreateControl(ControlType::Button, number);
  window.SetControlRect(number, rect);
  window.SetControlText(number, text);
  window.ShowControl(number);
}

// Sends press and release straight to the widget, so both have been handled when this returns. Qt
// passes a key that an entry ignores on to its parents, and that is how Enter and Escape reach the
// dialog.
void PressKey(QWidget& widget, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(&widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(&widget, &release);
}

// The line edit inserts the text an event carries, so the key code may stay unknown. "s3cret"
// becomes six presses and six releases.
void Type(QWidget& widget, const QString& text) {
  for (QChar character : text) PressKey(widget, Qt::Key_unknown, QString(character));
}

// The events a person caused, in the order the owning thread took them.
std::vector<std::pair<std::int32_t, ControlNumber>> UserEvents(const ThreadWindow& window) {
  std::vector<std::pair<std::int32_t, ControlNumber>> events;
  for (const TakenEvent& taken : window.Events().Taken()) {
    // Opening a window brings this event without anyone touching it. Other codes stay in the list,
    // so an event no test expects makes the exact comparisons fail.
    if (taken.event.code != EVENT_OPENWINDOW) events.emplace_back(taken.event.code, taken.event.control);
  }
  return events;
}

// Enter in the entry has to complete the entry and then press the default button. The handler
// reads the model while it handles the button's event, so text that arrived later would be missed.
TEST_F(DialogWindowTest, TypedTextIsInTheModelWhenTheDefaultButtonsEventIsTaken) {
  // The handler and the test run on different threads and share this string under the mutex. Both
  // hold it by shared pointer, so it lives as long as either needs it.
  auto seen = std::make_shared<std::string>();
  auto seenMutex = std::make_shared<std::mutex>();
  ThreadWindow dialog(
      WindowKind::Dialog,
      [](Window& window) {
        window.SetSize(120, 60);
        AddEntry(window, 1, Rect{10, 10, 100, 12});
        window.SetPassword(1, true);
        AddButton(window, 2, Rect{10, 36, 45, 14}, "OK");
        window.SetDefaultButton(2, true);
        AddButton(window, 3, Rect{65, 36, 45, 14}, "Cancel");
        window.SetCancelButton(3, true);
      },
      [seen, seenMutex](Window& window, const Event& event) {
        // The entry's own EVENT_ACCEPTED comes first and is passed over; the model is read at the
        // button's event.
        if (event.code != EVENT_ACCEPTED || event.control != 2) return;
        std::lock_guard lock(*seenMutex);
        *seen = window.EntryValue(1);
      });
  QDialog* widget = Shown<QDialog>(dialog);
  ASSERT_NE(widget, nullptr);
  // The view draws two pixels per model unit, so 120 by 60 becomes 240 by 120.
  EXPECT_EQ(widget->size(), QSize(240, 120));
  EXPECT_FALSE(widget->isModal()) << "the owning thread's accept loop is what waits";
  auto* entry = widget->findChild<QLineEdit*>(QStringLiteral("control1"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->echoMode(), QLineEdit::Password);

  Type(*entry, QStringLiteral("s3cret"));
  PressKey(*entry, Qt::Key_Return);
  // The event has to travel to the owning thread and be taken there, so the GUI loop is kept
  // running until it is recorded.
  ASSERT_TRUE(PumpUntil([&] { return dialog.Events().Find(EVENT_ACCEPTED, 2).has_value(); }));
  // Declared after the dialog, so the lock is released before the dialog is destroyed.
  std::lock_guard lock(*seenMutex);
  EXPECT_EQ(*seen, "s3cret");
  EXPECT_EQ(UserEvents(dialog),
            (std::vector<std::pair<std::int32_t, ControlNumber>>{{EVENT_ACCEPTED, 1}, {EVENT_ACCEPTED, 2}}))
      << "the completed entry, then the default button";
}

// How a text gets into an entry other than by typing it.
struct TextCase {
  // Becomes part of the test's name, so it may hold nothing but letters, digits and underscores.
  const char* name;
  std::function<void(QLineEdit&)> put;  // leaves "Anna Berg" in the entry
};
// GoogleTest finds this by argument lookup and prints the name when a case fails, instead of the
// raw bytes of the struct.
void PrintTo(const TextCase& text, std::ostream* out) { *out << text.name; }

class DialogEntryTextTest : public QtViewTest, public ::testing::WithParamInterface<TextCase> {};

// The entry starts with "Anna", the parameter's way turns it into "Anna Berg", and a click on the
// default button makes the handler note what the model holds. A second round changes the text from
// the model's side and checks that the view does not write something else back.
TEST_P(DialogEntryTextTest, EveryChangeOfAnEntrysTextReachesTheModelButNotTheModelsOwn) {
  // A list rather than one string, so that its size tells how many clicks have been handled.
  auto seen = std::make_shared<std::vector<std::string>>();
  auto seenMutex = std::make_shared<std::mutex>();
  ThreadWindow dialog(
      WindowKind::Dialog,
      [](Window& window) {
        window.SetSize(120, 60);
        AddEntry(window, 1, Rect{10, 10, 100, 12});
        window.SetEntryValue(1, "Anna");
        AddButton(window, 2, Rect{10, 36, 45, 14}, "OK");
        window.SetDefaultButton(2, true);
      },
      [seen, seenMutex](Window& window, const Event& event) {
        if (event.code != EVENT_ACCEPTED || event.control != 2) return;
        std::lock_guard lock(*seenMutex);
        seen->push_back(window.EntryValue(1));
      });
  QDialog* widget = Shown<QDialog>(dialog);
  ASSERT_NE(widget, nullptr);
  auto* entry = widget->findChild<QLineEdit*>(QStringLiteral("control1"));
  auto* ok = widget->findChild<QPushButton*>(QStringLiteral("control2"));
  ASSERT_TRUE(entry && ok);
  // The ways that insert do so at position 4, so the four letters must be in the widget first.
  ASSERT_TRUE(PumpUntil([&] { return entry->text() == "Anna"; })) << "the model's text is shown";

  GetParam().put(*entry);
  ASSERT_EQ(entry->text(), QStringLiteral("Anna Berg"));
  // Clicked without running the event loop after the edit: the model must already have the new
  // text when the button's event is posted.
  ok->click();
  ASSERT_TRUE(PumpUntil([&] { return dialog.Events().Find(EVENT_ACCEPTED, 2).has_value(); }));
  {
    // The block ends the lock here. The handler needs the same mutex for the second click, and
    // holding it any longer would block the owning thread.
    std::lock_guard lock(*seenMutex);
    EXPECT_EQ(*seen, std::vector<std::string>{"Anna Berg"});
  }

  // The model's own change is shown, and the model keeps it.
  ASSERT_TRUE(dialog.RunOnOwner([](Window& window) { window.SetEntryValue(1, "Carl"); }));
  ASSERT_TRUE(PumpUntil([&] { return entry->text() == "Carl"; }));
  ok->click();
  // Looking for an event of button 2 would be met by the first click already, so the wait counts
  // the handler's results instead.
  ASSERT_TRUE(PumpUntil([&] {
    std::lock_guard lock(*seenMutex);
    return seen->size() == 2;
  }));
  std::lock_guard lock(*seenMutex);
  EXPECT_EQ(seen->back(), "Carl");
}

// Qt keeps ownership of the interface it returns, so callers must not delete it.
QAccessibleInterface* Accessible(QLineEdit& entry) { return QAccessible::queryAccessibleInterface(&entry); }

INSTANTIATE_TEST_SUITE_P(Ways, DialogEntryTextTest,
                         ::testing::Values(TextCase{"AccessibilitySetsTheText",
                                                    [](QLineEdit& entry) {
                                                      Accessible(entry)->setText(QAccessible::Value,
                                                                                 QStringLiteral("Anna Berg"));
                                                    }},
                                           TextCase{"AccessibilityInsertsText",
                                                    [](QLineEdit& entry) {
                                                      // Offset 4 lies just behind "Anna", so inserting "
                                                      // Berg" with its leading space gives "Anna Berg".
                                                      Accessible(entry)->editableTextInterface()->insertText(
                                                          4, QStringLiteral(" Berg"));
                                                    }},
                                           TextCase{"AnInputMethodCommitsText",
                                                    [](QLineEdit& entry) {
                                                      // A commit string goes in at the cursor, which must
                                                      // therefore stand at the end of "Anna" first.
                                                      entry.setCursorPosition(4);
                                                      QInputMethodEvent commit;
                                                      commit.setCommitString(QStringLiteral(" Berg"));
                                                      QApplication::sendEvent(&entry, &commit);
                                                    }},
                                           TextCase{"Pasted",
                                                    [](QLineEdit& entry) {
                                                      // Replaces the clipboard's content for the whole
                                                      // program, so a later test must not count on what
                                                      // was there before.
                                                      QApplication::clipboard()->setText(
                                                          QStringLiteral(" Berg"));
                                                      entry.setCursorPosition(4);
                                                      entry.paste();
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two batches change the same four details, first setting and then clearing them. This catches a
// view that applies a value when it appears but leaves it standing when it goes.
TEST_F(DialogWindowTest, DetailsSetAndClearedAgainAreDrawnEachTime) {
  ThreadWindow dialog(WindowKind::Dialog, [](Window& window) {
    window.SetSize(120, 60);
    AddEntry(window, 1, Rect{10, 10, 100, 12});
    AddButton(window, 2, Rect{10, 36, 45, 14}, "OK");
  });
  QDialog* widget = Shown<QDialog>(dialog);
  ASSERT_NE(widget, nullptr);
  auto* entry = widget->findChild<QLineEdit*>(QStringLiteral("control1"));
  auto* ok = widget->findChild<QPushButton*>(QStringLiteral("control2"));
  ASSERT_TRUE(entry && ok);

  ASSERT_TRUE(dialog.RunOnOwner([](Window& window) {
    window.SetPassword(1, true);
    // The ampersand marks an access key and is not part of the tooltip, which is expected to read
    // "Saves the record".
    window.SetTooltip(2, "Saves the &record");
    window.SetShortcut(2, "F5");
    window.SetDefaultButton(2, true);
  }));
  // Waiting for the echo mode is enough: the four changes were made in one go on the owning
  // thread, and the view is expected to have drawn them together.
  ASSERT_TRUE(PumpUntil([&] { return entry->echoMode() == QLineEdit::Password; }));
  EXPECT_EQ(ok->toolTip(), QStringLiteral("Saves the record"));
  EXPECT_EQ(ok->shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_TRUE(ok->isDefault());

  ASSERT_TRUE(dialog.RunOnOwner([](Window& window) {
    window.SetPassword(1, false);
    // An empty text takes the tooltip away, and the same holds for the shortcut below.
    window.SetTooltip(2, "");
    window.SetShortcut(2, "");
    window.SetDefaultButton(2, false);
  }));
  ASSERT_TRUE(PumpUntil([&] { return entry->echoMode() == QLineEdit::Normal; }));
  EXPECT_TRUE(ok->toolTip().isEmpty());
  EXPECT_TRUE(ok->shortcut().isEmpty());
  EXPECT_FALSE(ok->isDefault());
}

struct EscapeCase {
  const char* name;
  bool cancelButton;
  bool escapeCloses;
  // The complete list of events Escape may cause. An empty list sends the test down the branch
  // that has no event to wait for.
  std::vector<std::pair<std::int32_t, ControlNumber>> expected;
};

class DialogEscapeTest : public QtViewTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(DialogEscapeTest, EscapePressesTheCancelButtonOrClosesWhenTheModelSaysSo) {
  const EscapeCase& escape = GetParam();
  ThreadWindow dialog(WindowKind::Dialog, [&escape](Window& window) {
    window.SetSize(120, 60);
    AddEntry(window, 1, Rect{10, 10, 100, 12});
    AddButton(window, 2, Rect{10, 36, 45, 14}, "Save");
    if (escape.cancelButton) {
      AddButton(window, 3, Rect{65, 36, 45, 14}, "Cancel");
      window.SetCancelButton(3, true);
    }
    window.SetEscapeCloses(escape.escapeCloses);
  });
  QDialog* widget = Shown<QDialog>(dialog);
  ASSERT_NE(widget, nullptr);
  auto* entry = widget->findChild<QLineEdit*>(QStringLiteral("control1"));
  ASSERT_NE(entry, nullptr);

  // Sent to the entry and not to the dialog, because that is where the focus would be while
  // someone types.
  PressKey(*entry, Qt::Key_Escape);
  if (escape.expected.empty()) {
    // Nothing to wait for: a later click shows that Escape was not taken.
    auto* save = widget->findChild<QPushButton*>(QStringLiteral("control2"));
    ASSERT_NE(save, nullptr);
    // Had Escape posted anything, it would stand before this click's event and the exact
    // comparison below would fail.
    save->click();
    ASSERT_TRUE(PumpUntil([&] { return dialog.Events().Find(EVENT_ACCEPTED, 2).has_value(); }));
    EXPECT_EQ(UserEvents(dialog), (std::vector<std::pair<std::int32_t, ControlNumber>>{{EVENT_ACCEPTED, 2}}));
    EXPECT_TRUE(widget->isVisible());
  } else {
    ASSERT_TRUE(PumpUntil([&] { return !UserEvents(dialog).empty(); }));
    // Lets a late second event arrive before the list is compared, so that a cancel press followed
    // by a close does not pass.
    ASSERT_TRUE(PumpUntilSettled(dialog.Thread()));
    EXPECT_EQ(UserEvents(dialog), escape.expected);
  }
}

// The first case sets both switches and expects button 3 alone, so a cancel button goes before
// closing. Control 0 in the second case means that the event belongs to the window and not to a
// control.
INSTANTIATE_TEST_SUITE_P(Cases, DialogEscapeTest,
                         ::testing::Values(EscapeCase{"CancelButton", true, true, {{EVENT_ACCEPTED, 3}}},
                                           EscapeCase{"EscapeCloses", false, true, {{EVENT_CLOSEWINDOW, 0}}},
                                           EscapeCase{"NeitherDoesNothing", false, false, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korv::test
