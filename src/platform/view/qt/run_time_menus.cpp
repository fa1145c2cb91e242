#include "platform/view/qt/run_time_menus.h"

#include "platform/view/qt/qt_convert.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace korv::qt {

RunTimeMenus::RunTimeMenus(QMainWindow& window, ItemChosen chosen) : window_(window), chosen_(std::move(chosen)) {}

namespace {

// Control numbers below this are kept in a vector; a frame's menus number a
// few tens of thousands at most.
constexpr ControlNumber kDenseNumbers = 1 << 18;

}  // namespace

RunTimeMenus::~RunTimeMenus() {
  const auto remove = [&](Entry& entry, bool topLevelOnly) {
    QObject* object = entry.menu ? static_cast<QObject*>(entry.menu.data()) : entry.action.data();
    if (object != nullptr && (!topLevelOnly || object->parent() == &window_)) delete object;
  };
  // The entries made in the window take everything made in them along;
  // whatever is left was made in a menu that is gone or not ours.
  for (const bool topLevelOnly : {true, false}) {
    for (Entry& entry : dense_) remove(entry, topLevelOnly);
    for (auto& [number, entry] : sparse_) remove(entry, topLevelOnly);
  }
}

RunTimeMenus::Entry& RunTimeMenus::Slot(ControlNumber number) {
  if (number <= 0 || number >= kDenseNumbers) return sparse_[number];
  const auto slot = static_cast<std::size_t>(number);
  if (slot >= dense_.size()) dense_.resize(std::max(slot + 1, dense_.size() * 2));
  return dense_[slot];
}

RunTimeMenus::Entry* RunTimeMenus::Find(ControlNumber number) {
  Entry* entry = nullptr;
  if (number > 0 && number < kDenseNumbers) {
    if (static_cast<std::size_t>(number) < dense_.size()) entry = &dense_[static_cast<std::size_t>(number)];
  } else if (auto it = sparse_.find(number); it != sparse_.end()) {
    entry = &it->second;
  }
  return entry != nullptr && entry->action ? entry : nullptr;
}

const RunTimeMenus::Entry* RunTimeMenus::Find(ControlNumber number) const {
  return const_cast<RunTimeMenus*>(this)->Find(number);
}

void RunTimeMenus::RemoveControl(ControlNumber number) {
  Entry* entry = Find(number);
  if (entry == nullptr) return;
  // Deleting a menu or action takes it out of every menu that shows it, and
  // a menu takes the entries made in it along.
  if (entry->menu) {
    delete entry->menu.data();
  } else {
    delete entry->action.data();
  }
  *entry = Entry{};
}

RunTimeMenus::Entry& RunTimeMenus::Make(const Control& now) {
  // Made in its own menu when that is there already; that is only the
  // owner, where it shows is the child order's business.
  QWidget* owner = &window_;
  if (const Entry* parent = Find(now.parent); parent != nullptr && parent->menu) owner = parent->menu.data();
  Entry& entry = Slot(now.number);
  if (entry.menu) {
    delete entry.menu.data();
  } else {
    delete entry.action.data();
  }
  entry = Entry{};
  const QString name = QLatin1String("control") + QString::number(now.number);
  if (now.type == ControlType::Menu) {
    entry.menu = new QMenu(owner);
    entry.menu->setObjectName(name);
    entry.action = entry.menu->menuAction();
  } else {
    entry.action = new QAction(owner);
    const ControlNumber number = now.number;
    QObject::connect(entry.action, &QAction::triggered, entry.action, [this, number] {
      if (const Entry* found = Find(number)) chosen_(number, found->standard);
    });
  }
  entry.action->setObjectName(name);
  return entry;
}

void RunTimeMenus::ApplyControl(const Control& now, const Control*) {
  if (!IsMenuControl(now.type)) return;
  Entry* found = Find(now.number);
  const bool made = found == nullptr || (now.type == ControlType::Menu) != !found->menu.isNull();
  if (made) found = &Make(now);
  Entry& entry = *found;
  entry.standard = now.action;
  if (made || entry.text != now.text) {
    if (entry.menu) {
      entry.menu->setTitle(ToQString(now.text));
    } else {
      entry.action->setText(ToQString(now.text));
    }
    entry.text = now.text;
  }
  const bool separator = now.separator && !entry.menu;
  if (entry.separator != separator) {
    entry.action->setSeparator(separator);
    entry.separator = separator;
  }
  if (entry.visible != now.visible) {
    entry.action->setVisible(now.visible);
    entry.visible = now.visible;
  }
}

QWidget* RunTimeMenus::Container(ControlNumber parent) const {
  if (parent == 0) return window_.menuBar();
  const Entry* entry = Find(parent);
  return entry == nullptr ? nullptr : entry->menu.data();
}

void RunTimeMenus::ApplyChildOrder(ControlNumber parent, const std::vector<ControlNumber>& children) {
  QWidget* container = Container(parent);
  if (!container) return;
  QList<QAction*> wanted;
  wanted.reserve(static_cast<qsizetype>(children.size()));
  for (ControlNumber child : children) {
    if (const Entry* entry = Find(child)) wanted.push_back(entry->action);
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
