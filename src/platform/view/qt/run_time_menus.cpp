#include "platform/view/qt/run_time_menus.h"

#include "platform/view/qt/qt_convert.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace korv::qt {

RunTimeMenus::RunTimeMenus(QMainWindow& window, ItemChosen chosen) : window_(window), chosen_(std::move(chosen)) {}

RunTimeMenus::~RunTimeMenus() {
  for (auto& [number, entry] : entries_) {
    if (entry.menu) {
      delete entry.menu.data();  // its menu action goes with it
    } else {
      delete entry.action.data();
    }
  }
}

void RunTimeMenus::RemoveControl(ControlNumber number) {
  auto it = entries_.find(number);
  if (it == entries_.end()) return;
  // Deleting a menu or action takes it out of every menu that shows it.
  if (it->second.menu) {
    delete it->second.menu.data();
  } else {
    delete it->second.action.data();
  }
  entries_.erase(it);
}

void RunTimeMenus::ApplyControl(const Control& now, const Control* before) {
  if (!IsMenuControl(now.type)) return;
  auto it = entries_.find(now.number);
  if (it == entries_.end()) {
    Entry entry;
    const QString name = QLatin1String("control") + QString::number(now.number);
    if (now.type == ControlType::Menu) {
      entry.menu = new QMenu(&window_);
      entry.menu->setObjectName(name);
      entry.action = entry.menu->menuAction();
    } else {
      entry.action = new QAction(&window_);
      const ControlNumber number = now.number;
      QObject::connect(entry.action, &QAction::triggered, entry.action, [this, number] {
        if (auto found = entries_.find(number); found != entries_.end()) chosen_(number, found->second.standard);
      });
    }
    entry.action->setObjectName(name);
    it = entries_.emplace(now.number, entry).first;
    before = nullptr;
  }
  Entry& entry = it->second;
  entry.standard = now.action;
  if (!entry.action) return;
  if (!before || before->text != now.text) {
    if (entry.menu) {
      entry.menu->setTitle(ToQString(now.text));
    } else {
      entry.action->setText(ToQString(now.text));
    }
  }
  if (!before || before->separator != now.separator) entry.action->setSeparator(now.separator && !entry.menu);
  if (!before || before->visible != now.visible) entry.action->setVisible(now.visible);
}

QWidget* RunTimeMenus::Container(ControlNumber parent) const {
  if (parent == 0) return window_.menuBar();
  auto it = entries_.find(parent);
  return it == entries_.end() ? nullptr : it->second.menu.data();
}

void RunTimeMenus::ApplyChildOrder(ControlNumber parent, const std::vector<ControlNumber>& children) {
  QWidget* container = Container(parent);
  if (!container) return;
  QList<QAction*> wanted;
  wanted.reserve(static_cast<qsizetype>(children.size()));
  for (ControlNumber child : children) {
    auto it = entries_.find(child);
    if (it != entries_.end() && it->second.action) wanted.push_back(it->second.action);
  }
  const QList<QAction*> current = container->actions();
  if (current == wanted) return;
  // Menus are mostly built by appending: keep what is already in place.
  const bool appended = current.size() < wanted.size() && std::equal(current.begin(), current.end(), wanted.begin());
  if (!appended) {
    for (auto it = current.rbegin(); it != current.rend(); ++it) container->removeAction(*it);
  }
  container->addActions(wanted.mid(appended ? current.size() : 0));
}

}  // namespace korv::qt
