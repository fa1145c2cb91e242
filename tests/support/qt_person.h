// What a person does with the real widgets of korvapp's windows, for the Qt
// input plugins that the tests load into an unchanged korvapp: find a window,
// the frame, a message box, a menu entry, a button; type into an entry; log
// in. Each runs on the GUI thread; one that finds nothing to act on yet
// returns null or false, and the plugin tries again at its next step.
#pragma once

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTest>

#include <algorithm>
#include <vector>

namespace korv::test::person {

inline constexpr const char* kLoginTitle = "Korvalin Professional - Login";

inline QString Plain(QString text) { return text.remove('&'); }

// The visible top-level window of that title.
inline QWidget* Window(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowTitle() == title) return widget;
  }
  return nullptr;
}

inline QWidget* LoginWindow() { return Window(kLoginTitle); }

// The frame once its first tick has finished the start-up.
inline QMainWindow* Frame() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* frame = qobject_cast<QMainWindow*>(widget);
    if (frame && frame->isVisible() && frame->windowTitle().startsWith("KORVALIN PRO - ") &&
        !frame->windowTitle().contains("[Wait")) {
      return frame;
    }
  }
  return nullptr;
}

inline QMessageBox* MessageBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
  }
  return nullptr;
}

// The visible entry of that text (without its & marks), in the menus under `container`.
inline QAction* FindAction(const QWidget* container, const QString& text) {
  for (QAction* action : container->actions()) {
    if (action->isVisible() && Plain(action->text()) == text) return action;
    if (action->menu()) {
      if (QAction* found = FindAction(action->menu(), text)) return found;
    }
  }
  return nullptr;
}

// The frame's menu entry of that text, while no message box is in the way.
inline QAction* MenuEntry(const QString& text) {
  QMainWindow* frame = Frame();
  if (!frame || MessageBox()) return nullptr;
  return FindAction(frame->menuBar(), text);
}

// The window's visible entries, top to bottom.
inline std::vector<QLineEdit*> Entries(QWidget* window) {
  std::vector<QLineEdit*> entries;
  for (QLineEdit* entry : window->findChildren<QLineEdit*>()) {
    if (entry->isVisible()) entries.push_back(entry);
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](QLineEdit* a, QLineEdit* b) { return a->y() < b->y(); });
  return entries;
}

// Typed, as a person would: the view hears of typed text only.
inline void Type(QLineEdit* entry, const QString& text) {
  entry->selectAll();
  entry->del();
  QTest::keyClicks(entry, text);
}

inline QPushButton* Button(QWidget* window, const QString& text) {
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    if (button->isVisible() && Plain(button->text()) == text) return button;
  }
  return nullptr;
}

// Types the user id, password and company into the log-in window and
// presses OK. False, and nothing typed, while there is no log-in window with
// its three entries, the frame is still up or a message box is open (the
// plugin reads and answers it first).
inline bool LogIn(const QString& user, const QString& password, const QString& company) {
  QWidget* login = LoginWindow();
  if (!login || Frame() || MessageBox()) return false;
  const std::vector<QLineEdit*> entries = Entries(login);
  QPushButton* ok = Button(login, "OK");
  if (entries.size() < 3 || !ok) return false;
  Type(entries[0], user);
  Type(entries[1], password);
  Type(entries[2], company);
  ok->click();
  return true;
}

}  // namespace korv::test::person
