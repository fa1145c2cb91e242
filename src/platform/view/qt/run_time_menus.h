// The frame's menu bar as its model's Menu and Item controls describe it:
// a Menu control is a QMenu, an Item a QAction (a separator when the item says
// so), parent 0 is the menu bar itself. "&" in a text marks the keyboard
// accelerator, as Qt reads it anyway.
//
// Each menu and action is a child of the menu its control was made in (of
// the frame's main window for the menu bar's entries), so it goes with it:
// removing a whole menu bar, or a menu with thousands of entries, deletes
// each object once, from a short list of siblings, instead of searching the
// window's list of every entry. The order of each parent's entries is the
// model's child order, applied once per batch.
//
// What a frame of tens of thousands of entries costs is mostly Qt's own
// making of them; the view adds little to each: one connection per menu
// (an item chosen is reported by its menu; one on the bar by its action),
// no object name.
#pragma once

#include "platform/runtime/control.h"

#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

namespace korv::qt {

class RunTimeMenus {
 public:
  // Called when the user chooses an item, with the item's standard action.
  using ItemChosen = std::function<void(ControlNumber item, StandardAction action)>;

  RunTimeMenus(QMainWindow& window, ItemChosen chosen);
  ~RunTimeMenus();
  RunTimeMenus(const RunTimeMenus&) = delete;
  RunTimeMenus& operator=(const RunTimeMenus&) = delete;

  static bool IsMenuControl(ControlType type) {
    return type == ControlType::Menu || type == ControlType::Item;
  }

  void RemoveControl(ControlNumber number);
  // Applies what changed since the entry's last state, which it keeps
  // itself; `before` is not needed.
  void ApplyControl(const Control& now, const Control* before = nullptr);
  bool Has(ControlNumber number) const { return Find(number) != nullptr; }
  void ApplyChildOrder(ControlNumber parent, const std::vector<ControlNumber>& children);
  // The entry's action (a menu's own action for a menu); null when none.
  QAction* ActionOf(ControlNumber number) const;

 private:
  // 24 bytes an entry, as a frame has tens of thousands: one guarded
  // object (a menu's action is its menu's), the flags as last applied (the
  // text is the action's own), and a menu's entries apart.
  struct Entry {
    QPointer<QObject> object;  // the QMenu of a Menu control, the QAction of an Item
    StandardAction standard = StandardAction::None;
    bool isMenu = false;
    bool separator = false;
    bool visible = true;  // as a new action is

    QMenu* Menu() const;
    QAction* Action() const;
  };
  QWidget* Container(ControlNumber parent);
  static void Reorder(QWidget& container, const QList<QAction*>& current, const QList<QAction*>& wanted);
  QMenuBar* MenuBar();
  // Every menu says which item was chosen in it, and so do the menus it was
  // chosen through; an item on the bar says so itself.
  void ItemTriggered(ControlNumber container, const QAction* action);
  // `before`: the bar's entries before its new child order.
  void ConnectBarItems(const std::vector<ControlNumber>& before);
  Entry* Find(ControlNumber number);
  const Entry* Find(ControlNumber number) const;
  // The entry of `now`, made (again) when it has no widget: new, or deleted
  // with the menu it was made in.
  Entry& Make(const Control& now, const QString& text);
  // Deletes the entry's widget, and a menu's items with it, and empties it.
  void Discard(ControlNumber number, Entry& entry);

  QMainWindow& window_;
  ItemChosen chosen_;
  QMenuBar* bar_ = nullptr;  // the window's, once made
  std::vector<ControlNumber> barShown_;
  // Each menu's entries, as it shows them.
  std::unordered_map<ControlNumber, std::vector<ControlNumber>> shown_;
  // The items standing on the bar: their choice (see ConnectBarItems).
  std::unordered_map<ControlNumber, QMetaObject::Connection> onBar_;
  // By control number: numbers are mostly handed out densely from 1, and
  // those are slots of pages of 1,024, each made when a number first needs
  // it (so an entry never moves); the odd large number goes in the map. An
  // entry without an action is none.
  static constexpr std::size_t kPageShift = 10;
  static constexpr std::size_t kPageEntries = std::size_t{1} << kPageShift;
  using Page = std::array<Entry, kPageEntries>;
  std::vector<std::unique_ptr<Page>> pages_;
  std::unordered_map<ControlNumber, Entry> sparse_;
  Entry& Slot(ControlNumber number);
};

}  // namespace korv::qt
