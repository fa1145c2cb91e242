#include "platform/view/qt/run_time_menus.h"

#include "platform/view/qt/qt_convert.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

#include <algorithm>
#include <unordered_set>

namespace korv::qt {
namespace {

// Entries added to or removed from a shown menu bar in one change above which
// the bar is hidden while it changes (see ApplyChildOrder).
constexpr qsizetype kBarEntriesWorthHiding = 8;

// Control numbers below this are kept in pages; a frame's menus number a
// few tens of thousands at most.
constexpr ControlNumber kDenseNumbers = 1 << 18;

}  // namespace

RunTimeMenus::RunTimeMenus(QMainWindow& window, ItemChosen chosen)
    : window_(window), chosen_(std::move(chosen)) {}

QMenuBar* RunTimeMenus::MenuBar() {
  // Made with the first entry: a bar made with the window, shown with it,
  // would lay itself out again for each entry of the first batch.
  if (bar_ == nullptr) bar_ = window_.menuBar();
  return bar_;
}

void RunTimeMenus::ConnectBarItems(const std::vector<ControlNumber>& before) {
  // The bar's own "triggered" is not once per choice: the overflow menu it
  // keeps for entries that did not fit when it was last laid out still holds
  // them after they fit again, and reports their choice to the bar a second
  // time. An item standing on the bar is heard from its own action instead,
  // and no longer once it has left the bar.
  const std::unordered_set<ControlNumber> now(barShown_.begin(), barShown_.end());
  for (const ControlNumber number : before) {
    if (now.count(number) != 0) continue;
    if (auto it = onBar_.find(number); it != onBar_.end()) {
      QObject::disconnect(it->second);
      onBar_.erase(it);
    }
  }
  for (const ControlNumber number : barShown_) {
    const Entry* entry = Find(number);
    if (entry == nullptr || entry->isMenu || onBar_.count(number) != 0) continue;
    QAction* action = entry->Action();
    onBar_[number] = QObject::connect(action, &QAction::triggered, action, [this, number] {
      if (const Entry* chosen = Find(number); chosen != nullptr && !chosen->isMenu)
        chosen_(number, chosen->standard);
    });
  }
}

void RunTimeMenus::ItemTriggered(ControlNumber container, const QAction* action) {
  // The item is one of the entries the menu shows; the menus it was chosen
  // through report it too, and do not show it.
  const Entry* menu = Find(container);
  if (menu == nullptr || !menu->isMenu) return;
  const auto shown = shown_.find(container);
  if (shown == shown_.end()) return;
  for (const ControlNumber number : shown->second) {
    const Entry* entry = Find(number);
    if (entry != nullptr && entry->Action() == action) {
      if (!entry->isMenu) chosen_(number, entry->standard);
      return;
    }
  }
}

QAction* RunTimeMenus::ActionOf(ControlNumber number) const {
  const Entry* entry = Find(number);
  return entry == nullptr ? nullptr : entry->Action();
}

QMenu* RunTimeMenus::Entry::Menu() const { return isMenu ? static_cast<QMenu*>(object.data()) : nullptr; }

QAction* RunTimeMenus::Entry::Action() const {
  QObject* made = object.data();
  if (made == nullptr) return nullptr;
  return isMenu ? static_cast<QMenu*>(made)->menuAction() : static_cast<QAction*>(made);
}

RunTimeMenus::~RunTimeMenus() {
  // Each entry leaving a shown bar would have it lay out all the others again.
  if (bar_ != nullptr) bar_->setVisible(false);
  const auto remove = [&](Entry& entry, bool topLevelOnly) {
    QObject* object = entry.object.data();
    if (object != nullptr && (!topLevelOnly || object->parent() == &window_)) delete object;
  };
  // The entries made in the window take everything made in them along;
  // whatever is left was made in a menu that is gone or not ours.
  for (const bool topLevelOnly : {true, false}) {
    for (const auto& page : pages_) {
      if (!page) continue;
      for (Entry& entry : *page) remove(entry, topLevelOnly);
    }
    for (auto& [number, entry] : sparse_) remove(entry, topLevelOnly);
  }
}

RunTimeMenus::Entry& RunTimeMenus::Slot(ControlNumber number) {
  if (number <= 0 || number >= kDenseNumbers) return sparse_[number];
  const auto slot = static_cast<std::size_t>(number);
  const std::size_t page = slot >> kPageShift;
  if (page >= pages_.size()) pages_.resize(page + 1);
  if (!pages_[page]) pages_[page] = std::make_unique<Page>();
  return (*pages_[page])[slot & (kPageEntries - 1)];
}

RunTimeMenus::Entry* RunTimeMenus::Find(ControlNumber number) {
  Entry* entry = nullptr;
  if (number > 0 && number < kDenseNumbers) {
    const auto slot = static_cast<std::size_t>(number);
    const std::size_t page = slot >> kPageShift;
    if (page < pages_.size() && pages_[page]) entry = &(*pages_[page])[slot & (kPageEntries - 1)];
  } else if (auto it = sparse_.find(number); it != sparse_.end()) {
    entry = &it->second;
  }
  return entry != nullptr && entry->object ? entry : nullptr;
}

const RunTimeMenus::Entry* RunTimeMenus::Find(ControlNumber number) const {
  return const_cast<RunTimeMenus*>(this)->Find(number);
}

void RunTimeMenus::RemoveControl(ControlNumber number) {
  Entry* entry = Find(number);
  if (entry == nullptr) return;
  // Deleting a menu or action takes it out of every menu that shows it, and
  // a menu takes the entries made in it along.
  Discard(number, *entry);
}

void RunTimeMenus::Discard(ControlNumber number, Entry& entry) {
  delete entry.object.data();
  entry = Entry{};
  shown_.erase(number);
  // The connection went with the action.
  onBar_.erase(number);
}

RunTimeMenus::Entry& RunTimeMenus::Make(const Control& now, const QString& text) {
  // Made in its own menu when that is there already; that is only the
  // owner, where it shows is the child order's business.
  QWidget* owner = &window_;
  if (const Entry* parent = Find(now.parent); parent != nullptr && parent->isMenu) owner = parent->Menu();
  Entry& entry = Slot(now.number);
  Discard(now.number, entry);
  // Unlike the view's other controls, entries are not named after their
  // numbers (ActionOf finds them): a name costs each entry more than the
  // rest of what the view does for it.
  // Made with its text: set later, the text would be announced as a change
  // of an action that nobody shows yet.
  if (now.type == ControlType::Menu) {
    auto* menu = new QMenu(text, owner);
    entry.object = menu;
    entry.isMenu = true;
    const ControlNumber number = now.number;
    QObject::connect(menu, &QMenu::triggered, menu,
                     [this, number](QAction* action) { ItemTriggered(number, action); });
  } else {
    entry.object = new QAction(text, owner);
  }
  return entry;
}

void RunTimeMenus::ApplyControl(const Control& now, const Control*) {
  if (!IsMenuControl(now.type)) return;
  Entry* found = Find(now.number);
  const bool made = found == nullptr || (now.type == ControlType::Menu) != found->isMenu;
  // A menu's title is its action's text; the action keeps the text as last applied.
  const QString text = ToQString(now.text);
  if (made) found = &Make(now, text);
  Entry& entry = *found;
  QAction* action = entry.Action();
  entry.standard = now.action;
  if (!made && action->text() != text) {
    if (QMenu* menu = entry.Menu()) {
      menu->setTitle(text);
    } else {
      action->setText(text);
    }
  }
  const bool separator = now.separator && !entry.isMenu;
  if (entry.separator != separator) {
    action->setSeparator(separator);
    entry.separator = separator;
  }
  // Keys that choose the item wherever the focus is in the frame ("Ctrl+K; F3").
  if (!entry.isMenu && (!now.Details().shortcut.empty() || (!made && !action->shortcuts().isEmpty()))) {
    QList<QKeySequence> keys;
    for (const QString& part : ToQString(now.Details().shortcut).split(u';', Qt::SkipEmptyParts)) {
      if (const QKeySequence sequence(part.trimmed()); !sequence.isEmpty()) keys.push_back(sequence);
    }
    if (action->shortcuts() != keys) {
      action->setShortcuts(keys);
      action->setShortcutContext(Qt::WindowShortcut);
    }
  }
  if (entry.visible != now.visible) {
    action->setVisible(now.visible);
    entry.visible = now.visible;
  }
}

QWidget* RunTimeMenus::Container(ControlNumber parent) {
  if (parent == 0) return MenuBar();
  const Entry* entry = Find(parent);
  return entry == nullptr ? nullptr : entry->Menu();
}

void RunTimeMenus::ApplyChildOrder(ControlNumber parent, const std::vector<ControlNumber>& children) {
  QWidget* container = Container(parent);
  if (!container) return;
  std::vector<ControlNumber>& shown = parent == 0 ? barShown_ : shown_[parent];
  std::vector<ControlNumber> before;
  if (parent == 0) before = shown;
  shown.clear();
  shown.reserve(children.size());
  QList<QAction*> wanted;
  wanted.reserve(static_cast<qsizetype>(children.size()));
  for (ControlNumber child : children) {
    if (const Entry* entry = Find(child)) {
      wanted.push_back(entry->Action());
      shown.push_back(child);
    }
  }
  if (parent == 0) ConnectBarItems(before);
  const QList<QAction*> current = container->actions();
  // Compared element by element: QList's own comparison hands an empty
  // list's null data to memcmp.
  const auto samePrefix = [&](qsizetype length) {
    return std::equal(current.begin(), current.begin() + length, wanted.begin());
  };
  if (current.size() == wanted.size() && samePrefix(current.size())) return;
  // Menus are mostly built by appending: keep what is already in place.
  const bool appended = current.size() < wanted.size() && samePrefix(current.size());
  const qsizetype changes = (appended ? 0 : current.size()) + wanted.size() - (appended ? current.size() : 0);
  // A shown menu bar lays all its entries out again for every entry added or
  // removed, so a bar that takes many entries at once (entries placed on the
  // bar beside the menus can be hundreds) would cost the square of their
  // number. Hidden for the change, it is laid out once when shown again; a bar
  // a person is using is left as it is.
  auto* bar = qobject_cast<QMenuBar*>(container);
  const bool hideBar = bar != nullptr && bar->isVisible() && bar->activeAction() == nullptr &&
                       changes > kBarEntriesWorthHiding;
  if (hideBar) bar->setVisible(false);
  if (appended) {
    container->addActions(wanted.mid(current.size()));
  } else {
    Reorder(*container, current, wanted);
  }
  if (hideBar) bar->setVisible(true);
}

// Entries inserted between others (an entry placed by position, a later
// batch) move only what is out of place: removing and adding a bar's
// hundreds of entries again for each batch costs their shortcuts and layout
// every time.
void RunTimeMenus::Reorder(QWidget& container, const QList<QAction*>& current,
                           const QList<QAction*>& wanted) {
  const QSet<QAction*> keep(wanted.begin(), wanted.end());
  for (auto it = current.rbegin(); it != current.rend(); ++it) {
    if (!keep.contains(*it)) container.removeAction(*it);
  }
  // The container holds wanted[0, i) followed by what is left of `now` from j
  // on, less the entries already moved forward.
  const QList<QAction*> now = container.actions();
  QSet<QAction*> moved;
  qsizetype j = 0;
  for (QAction* action : wanted) {
    while (j < now.size() && moved.contains(now[j])) ++j;
    if (j < now.size() && now[j] == action) {
      ++j;
      continue;
    }
    container.insertAction(j < now.size() ? now[j] : nullptr, action);
    moved.insert(action);
  }
}

}  // namespace korv::qt
