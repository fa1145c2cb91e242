// The frame's menu bar as its model's Menu and Item controls describe it:
// a Menu control is a QMenu, an Item a QAction (a separator when the item says
// so), parent 0 is the menu bar itself. "&" in a text marks the keyboard
// accelerator, as Qt reads it anyway.
//
// Menus and actions are children of the frame's main window, so they go with
// it; the order of each parent's entries is the model's child order, applied
// once per batch.
#pragma once

#include "platform/runtime/control.h"

#include <QPointer>

#include <functional>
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

  static bool IsMenuControl(ControlType type) { return type == ControlType::Menu || type == ControlType::Item; }

  void RemoveControl(ControlNumber number);
  void ApplyControl(const Control& now, const Control* before);
  void ApplyChildOrder(ControlNumber parent, const std::vector<ControlNumber>& children);

private:
  struct Entry {
    QPointer<QMenu> menu;      // Menu controls
    QPointer<QAction> action;  // Item controls; for a menu, its menu action
    StandardAction standard = StandardAction::None;
  };
  QWidget* Container(ControlNumber parent) const;

  QMainWindow& window_;
  ItemChosen chosen_;
  std::unordered_map<ControlNumber, Entry> entries_;
};

}  // namespace korv::qt
