// BuildMenus: the frame's whole menu bar, made at run time from the loaded
// definitions. First the top-level menus, then the entries directly under
// them together with the entries that name no parent, then everything deeper,
// one level after the other. Each control made is recorded in its ITEMQ row,
// which is how a selection finds the module procedure to run. The tree of
// the definitions (PROGMENUTREEQ) is made after the menus, while the view
// draws them, or, with a view that draws nothing, beside them on a thread
// of its own.
//
// The build in steps, each a function of MenuBuild below:
//   IndexPlacement     the placement order of the rows and each row's parent
//   MakeTopLevelMenus  the menus on the menu bar
//   MakeSecondLevel    entries under a top-level menu, and those naming none
//   MakeDeeperLevels   everything deeper, one level a round
//   RecordControls     each row's control number into its row
//
// The rows are the build's own until it is done: the loader hands them over
// instead of putting them into ITEMQ, and BuildMenus swaps them in, control
// numbers and all, in one step at the end. Until then ITEMQ is empty, as it
// is while the definitions load, and no lock of it is held while the build
// yields, shows its progress window or waits for the tree's thread; a reader
// on another thread (the frame's timer, a module, the function finder) sees
// the queue either before the build or after it, never halfway.
//
// Placement invariants, numbered as AssertInvariants checks them (debug
// builds; the menu tests check them after every build):
//  1. ITEMQ is in ascending ITEMNO order, each item number once.
//  2. A row holds a control (ITEMFEQ not 0) only when it is switched on
//     (ACTIVATE not 0); no two rows hold the same control; LASTFEQ is the
//     highest control number a row holds, the last one made.
//  3. A switched-on top-level row (parent "1") holds a menu on the menu bar
//     (MENUBARFEQ), whatever its menu type.
//  4. A row whose parent definition is loaded goes under the parent's
//     control: it holds a control exactly when it is switched on, its parent
//     holds one, and the menu type table makes an entry of its type at its
//     level (under a top-level row the whole table, deeper only types 1 to
//     3). So switching a menu off switches off everything in it, and an
//     entry four or more levels deep lands in its own parent menu.
//  5. A row that names no parent goes where its program id's range puts it
//     (ParentMenuFor; an anchor of 0 is the menu bar), and so does a row
//     whose parent is not loaded. It holds a control exactly when it is
//     switched on and its type makes an entry: the whole table for a row
//     naming no parent, types 1 to 3 for one whose parent is not loaded.
//  6. A control is of the kind its row's type makes: a menu for type 1 and
//     for top-level rows, otherwise an item, a separator for type 3, with the
//     type's standard action; it is visible, and shows MENUNAME unless it is a
//     separator.
//  7. Rows of one parent number are made in ascending ITEMPOS, ties in
//     ITEMNO order: their control numbers ascend in that order. Top-level
//     rows are the exception: they are made in ITEMNO order, and the view
//     puts each at its ITEMPOS on the menu bar.
//
// The rows stay in ITEMNO order throughout. What the passes decide on is
// copied out once into small tables in placement order (by parent and
// position), so each pass and round walks its tables front to back; parents
// are found in one pass along both orders, and the build grows with n log n
// rather than with the square of the definitions.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "menu/byte_key.h"
#include "menu/menu_manager.h"
#include "menu/menu_progress.h"
#include "menu/menu_tree.h"
#include "menu/progress_line.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/window.h"

namespace menu {
namespace {

// A row's place in placement order; kNoPlace for none.
using Place = std::uint32_t;
constexpr Place kNoPlace = static_cast<Place>(-1);
constexpr std::string_view kCreatingMenu = "Creating menu  ";
constexpr std::string_view kCreatingMenuItem = "Creating menu item ";
constexpr std::string_view kProgressWindowSystem = "XP";
// The passes visit the rows in placement order, far apart in ITEMQ: they
// fetch the row this many places ahead of the current one.
constexpr std::size_t kPrefetchAhead = 8;
// The entries made between two yields of the frame's thread. Each yield
// hands what was made so far to the view, which can draw it (and the
// progress text) while the build goes on.
constexpr std::size_t kYieldEveryEntries = 200;

using Pass = BuildPass;

// A row's sort key in placement order: its parent number (as the bytes of
// the blank-padded field order), its position, and its index in ITEMQ, which
// keeps rows of equal parent and position in ITEMNO order.
struct PlacementKey {
  ByteKey20 parent;
  std::int32_t position;
  std::size_t index;

  bool operator<(const PlacementKey& other) const {
    if (!(parent == other.parent)) return parent < other.parent;
    if (position != other.position) return position < other.position;
    return index < other.index;
  }
};

ByteKey20 KeyOf(const FixedText<20>& number) {
  static_assert(sizeof number == 20);
  return ByteKey20::Of(number.view().data());
}

// How a row names its parent.
enum class ParentKind : std::uint8_t { Blank, TopLevel, Other };

// What the passes ask of a row to decide whether to make its entry, and
// where; small, so that a pass over every row reads little. Taken out of
// each row once: the rows are kept compactly and read by decoding them.
struct RowState {
  std::int32_t feq;       // the control made for the row, written to ITEMFEQ at the end
  std::int32_t position;  // ITEMPOS
  std::uint8_t menuType;
  ParentKind parentKind;
  bool active;       // ACTIVATE is not 0
  bool secondLevel;  // the tree lists the row at its second level

  // Without secondLevel, which follows from the row's parent.
  static RowState Of(const ItemRow& item) {
    RowState state;
    state.feq = item.ITEMFEQ;
    state.position = item.ITEMPOS;
    state.menuType = item.MENUTYPE;
    state.parentKind = item.UPPERLEVELMENUID.blank()              ? ParentKind::Blank
                       : item.UPPERLEVELMENUID == kTopLevelParent ? ParentKind::TopLevel
                                                                  : ParentKind::Other;
    state.active = item.ACTIVATE != 0;
    state.secondLevel = false;
    return state;
  }
};

// What making a row's entry reads of it.
struct EntryText {
  FixedText<60> name;     // MENUNAME
  std::int32_t position;  // ITEMPOS
};

// What the menu type table makes for a row: the control, whether it is a
// separator, and its standard action. nullopt: nothing in this pass.
struct EntryKind {
  korv::ControlType control;
  bool separator;
  korv::StandardAction action;
};

std::optional<EntryKind> KindFor(std::uint8_t menuType, Pass pass) {
  using korv::ControlType;
  using korv::StandardAction;
  switch (menuType) {
    case kMenuTypeMenu:
      return EntryKind{ControlType::Menu, false, StandardAction::None};
    case kMenuTypeItem:
      return EntryKind{ControlType::Item, false, StandardAction::None};
    case kMenuTypeSeparator:
      return EntryKind{ControlType::Item, true, StandardAction::None};
    default:
      break;
  }
  if (pass == Pass::Deeper) return std::nullopt;
  switch (menuType) {
    case kMenuTypeCut:
      return EntryKind{ControlType::Item, false, StandardAction::Cut};
    case kMenuTypeCopy:
      return EntryKind{ControlType::Item, false, StandardAction::Copy};
    case kMenuTypePaste:
      return EntryKind{ControlType::Item, false, StandardAction::Paste};
    case kMenuTypeTile:
      return EntryKind{ControlType::Item, false, StandardAction::Tile};
    case kMenuTypeCascade:
      return EntryKind{ControlType::Item, false, StandardAction::Cascade};
    case kMenuTypeArrangeIcons:
      return EntryKind{ControlType::Item, false, StandardAction::ArrangeIcons};
    default:
      return std::nullopt;
  }
}

// Makes the control, sets it up and only then shows it.
korv::ControlNumber CreateEntry(korv::Window& frame, const EntryText& entry, const EntryKind& kind,
                                korv::ControlNumber parent) {
  return frame.CreateShownEntry(kind.control, parent, entry.position, entry.name.clip(), kind.separator,
                                kind.action);
}

// Shows "<what><position> <name>" in status zone 1.
void SetProgress(korv::Window& frame, ProgressLine& line, std::string_view what, std::size_t position,
                 const EntryText& entry) {
  frame.SetStatusText(1, line.Make(what, position, entry.name.clip()));
}

bool UsesProgressWindow() { return OsVersionText.upper().find(kProgressWindowSystem) != std::string::npos; }

void ShowMenuProgress(std::size_t position, const EntryText& entry) {
  korv::Window* window = MenuProgressWindow();
  if (window == nullptr) return;
  window->Open();
  ProgressText = std::string(kCreatingMenu) + std::to_string(position) + " " + entry.name.str();
  ShowProgressText();
  window->Show();
  window->Display();
  window->Close();
}

// One BuildMenus call's work on the rows it owns. The steps run in the order
// of their declarations; each says what it decides.
class MenuBuild {
 public:
  MenuBuild(MenuManagerClass& manager, korv::Window& frame, ItemQueue& rows)
      : manager_(manager), frame_(frame), rows_(rows), count_(rows.Records()) {}

  // Decides the placement order of the rows (by parent number, position,
  // ITEMNO) and each row's parent definition.
  void IndexPlacement();
  // For the tree: each row's parent row by index in ITEMQ, kNoParentRow for none.
  std::vector<std::uint32_t> ParentRows() const;
  // Decides which top-level rows become menus on the menu bar (invariant 3).
  void MakeTopLevelMenus();
  // Decides the entries directly under a top-level menu and those naming no
  // parent (invariants 4 and 5).
  void MakeSecondLevel();
  // Decides everything deeper, a level a round, each round seeing the
  // controls of the round before (invariants 4 and 5).
  void MakeDeeperLevels();
  // Lets go of what only the passes needed, before the tree is made beside
  // the rows, the controls and the view's menus, where memory peaks.
  void ReleasePlacement();
  // Decides nothing: writes each row's control number into its ITEMFEQ.
  void RecordControls();

 private:
  // The text and position of the row at `place`: only the first fields of
  // the row are decoded.
  EntryText EntryAt(Place place) const {
    return {rows_.Field(order_[place] + 1, &ItemRow::MENUNAME), state_[place].position};
  }
  // Where the entry of the row at `place` goes: nullopt when its parent
  // definition is loaded but has no control (yet).
  std::optional<korv::ControlNumber> ParentControl(Place place) const;
  // Makes the entry of the row at `place` and records its control.
  void Make(Place place, const EntryKind& kind, korv::ControlNumber parent, std::string_view what);
  // One round of the deeper levels over the places [begin, end).
  void Round(Place begin, Place end);
  // The control numbers as they stand now become what the next pass or
  // round sees: a parent made during one is seen only by the next.
  void TakeSnapshot();
  // Shows the progress text of the entry made last, if not shown yet.
  void ShowProgress();
  // Fetches the row some places ahead of `place`, before a pass reads it.
  void FetchAhead(Place place, Place end) const;

  MenuManagerClass& manager_;
  korv::Window& frame_;
  ItemQueue& rows_;
  const std::size_t count_;
  ProgressLine status_;
  std::size_t entries_ = 0;  // made by the second pass and the rounds
  // Zone 1 names the entry made last. The view sees it at each yield, so it
  // is put there then, and at the end of each pass, instead of for each
  // entry: tens of thousands of texts nobody could see.
  struct Progress {
    std::string_view what;
    Place place = 0;
    bool pending = false;
  } progress_;

  std::vector<RowState> state_;  // by place
  std::vector<Place> order_;     // place -> index in ITEMQ
  std::vector<Place> rank_;      // index in ITEMQ -> place
  std::vector<Place> parentAt_;  // place -> place of the parent definition
  // The rows under one parent are next to each other in placement order:
  // each parent's children are the places [childrenBegin_, childrenEnd_).
  std::vector<Place> childrenBegin_;
  std::vector<Place> childrenEnd_;
  std::vector<std::int32_t> madeBefore_;  // by place: the controls the current pass or round sees
  std::vector<Place> made_;               // by the current pass or round, in placement order
};

void MenuBuild::IndexPlacement() {
  // Each row is decoded once here; what the passes ask of it is taken out.
  std::vector<PlacementKey> keys;
  keys.reserve(count_);
  std::vector<ByteKey20> itemNumbers;
  itemNumbers.reserve(count_);
  std::vector<RowState> byIndex;
  byIndex.reserve(count_);
  for (std::size_t i = 0; i < count_; ++i) {
    const ItemRow item = rows_.Get(i + 1);
    keys.push_back({KeyOf(item.UPPERLEVELMENUID), item.ITEMPOS, i});
    itemNumbers.push_back(KeyOf(item.ITEMNO));
    byIndex.push_back(RowState::Of(item));
  }
  std::sort(keys.begin(), keys.end());
  order_.resize(count_);
  rank_.resize(count_);
  for (std::size_t k = 0; k < count_; ++k) {
    order_[k] = static_cast<Place>(keys[k].index);
    rank_[keys[k].index] = static_cast<Place>(k);
  }
  // The parent definition of each row is the first row whose ITEMNO is the
  // row's parent number. Rows are in ITEMNO order and the keys in parent
  // order, both as their bytes compare, so one pass along both finds them.
  // A blank parent number finds a row of a blank item number as well, as in
  // the tree; the passes place rows of a blank parent by range all the same.
  parentAt_.assign(count_, kNoPlace);
  childrenBegin_.assign(count_, kNoPlace);
  childrenEnd_.assign(count_, kNoPlace);
  for (std::size_t k = 0, candidate = 0; k < count_; ++k) {
    const ByteKey20& parentNumber = keys[k].parent;
    while (candidate < count_ && itemNumbers[candidate] < parentNumber) ++candidate;
    if (candidate == count_ || !(itemNumbers[candidate] == parentNumber)) continue;
    const Place parent = rank_[candidate];
    parentAt_[k] = parent;
    if (childrenBegin_[parent] == kNoPlace) childrenBegin_[parent] = static_cast<Place>(k);
    childrenEnd_[parent] = static_cast<Place>(k + 1);
  }
  keys = {};
  itemNumbers = {};

  state_.resize(count_);
  for (std::size_t k = 0; k < count_; ++k) state_[k] = byIndex[order_[k]];
  byIndex = {};
  // The tree lists a row at its second level when its parent definition is
  // a top-level one (listed at the first).
  for (std::size_t k = 0; k < count_; ++k) {
    state_[k].secondLevel =
        parentAt_[k] != kNoPlace && state_[parentAt_[k]].parentKind == ParentKind::TopLevel;
  }
}

std::vector<std::uint32_t> MenuBuild::ParentRows() const {
  std::vector<std::uint32_t> parentRows(count_, kNoParentRow);
  for (std::size_t k = 0; k < count_; ++k) {
    if (parentAt_[k] != kNoPlace) parentRows[order_[k]] = order_[parentAt_[k]];
  }
  return parentRows;
}

void MenuBuild::MakeTopLevelMenus() {
  const bool progressWindow = UsesProgressWindow();
  for (std::size_t i = 0; i < count_; ++i) {
    RowState& row = state_[rank_[i]];
    if (row.parentKind != ParentKind::TopLevel || !row.active) continue;
    const EntryText entry = EntryAt(rank_[i]);
    const korv::ControlNumber number =
        frame_.CreateControl(korv::ControlType::Menu, 0, manager_.MENUBARFEQ, entry.position);
    row.feq = number;
    frame_.SetControlText(number, entry.name.str());
    if (progressWindow) ShowMenuProgress(i + 1, entry);
    frame_.ShowControl(number);
    manager_.LASTFEQ = number;
  }
  // Only the passes make controls, so after this first snapshot the rows
  // made by the pass or round before are all that change.
  madeBefore_.resize(count_);
  for (std::size_t k = 0; k < count_; ++k) madeBefore_[k] = state_[k].feq;
}

std::optional<korv::ControlNumber> MenuBuild::ParentControl(Place place) const {
  if (state_[place].parentKind == ParentKind::Blank || parentAt_[place] == kNoPlace) {
    return manager_.ParentMenuFor(rows_.Field(order_[place] + 1, &ItemRow::ITEMNO).view());
  }
  const std::int32_t parent = madeBefore_[parentAt_[place]];
  if (parent == 0) return std::nullopt;
  return parent;
}

void MenuBuild::FetchAhead(Place place, Place end) const {
  if (place + kPrefetchAhead >= end) return;
  // The row's text is read from the row itself, as a table of the texts in
  // placement order would be a copy of every name.
  rows_.Prefetch(order_[place + kPrefetchAhead] + 1);
}

void MenuBuild::Make(Place place, const EntryKind& kind, korv::ControlNumber parent, std::string_view what) {
  const EntryText entry = EntryAt(place);
  const korv::ControlNumber number = CreateEntry(frame_, entry, kind, parent);
  state_[place].feq = number;
  manager_.LASTFEQ = number;
  progress_ = {what, place, true};
  made_.push_back(place);
  if (++entries_ % kYieldEveryEntries == 0) {
    ShowProgress();
    korv::Yield();
  }
}

void MenuBuild::ShowProgress() {
  if (!progress_.pending) return;
  progress_.pending = false;
  SetProgress(frame_, status_, progress_.what, progress_.place + 1, EntryAt(progress_.place));
}

void MenuBuild::TakeSnapshot() {
  for (const Place k : made_) madeBefore_[k] = state_[k].feq;
  made_.clear();
}

void MenuBuild::MakeSecondLevel() {
  const Place end = static_cast<Place>(count_);
  for (Place k = 0; k < end; ++k) {
    FetchAhead(k, end);
    const RowState& item = state_[k];
    if (item.feq != 0 || !item.active) continue;
    if (item.parentKind == ParentKind::TopLevel ||
        (item.parentKind == ParentKind::Other && !item.secondLevel)) {
      continue;
    }
    const std::optional<EntryKind> kind = KindFor(item.menuType, Pass::Second);
    const std::optional<korv::ControlNumber> parent = ParentControl(k);
    if (!kind || !parent) continue;
    Make(k, *kind, *parent, kCreatingMenu);
  }
  ShowProgress();
}

void MenuBuild::Round(Place begin, Place end) {
  for (Place k = begin; k < end; ++k) {
    FetchAhead(k, end);
    const RowState& item = state_[k];
    if (item.parentKind != ParentKind::Other || item.feq != 0 || !item.active) continue;
    const std::optional<EntryKind> kind = KindFor(item.menuType, Pass::Deeper);
    const std::optional<korv::ControlNumber> parent = ParentControl(k);
    if (!kind || !parent) continue;
    Make(k, *kind, *parent, kCreatingMenuItem);
  }
}

void MenuBuild::MakeDeeperLevels() {
  // The first round looks at every row; each later one only at the
  // children of the entries the round before made, until a round makes
  // nothing more.
  TakeSnapshot();
  Round(0, static_cast<Place>(count_));
  std::vector<std::pair<Place, Place>> runs;  // the children of the round before, as runs of places
  for (;;) {
    runs.clear();
    for (const Place parent : made_) {
      if (childrenBegin_[parent] != kNoPlace) runs.emplace_back(childrenBegin_[parent], childrenEnd_[parent]);
    }
    if (runs.empty()) break;
    std::sort(runs.begin(), runs.end());
    TakeSnapshot();
    for (const auto& [begin, end] : runs) Round(begin, end);
  }
  ShowProgress();
}

void MenuBuild::ReleasePlacement() {
  madeBefore_ = {};
  made_ = {};
  order_ = {};
  parentAt_ = {};
  childrenBegin_ = {};
  childrenEnd_ = {};
}

void MenuBuild::RecordControls() {
  // The control number is a number of the row, which the queue keeps as it
  // is: it is written in place, without decoding the row.
  for (std::size_t i = 0; i < count_; ++i) {
    const std::int32_t feq = state_[rank_[i]].feq;
    if (feq != 0) rows_.PutAt(i + 1, offsetof(ItemRow, ITEMFEQ), feq);  // 0: as it was loaded
  }
}

// The tree of `rows` on a thread of its own, when the view draws nothing and
// so leaves a second processor free while the passes make the menus; an
// empty future otherwise, or when no thread is to be had. The thread only
// reads the rows, as the passes do until RecordControls.
std::future<TreeQueue> MakeTreeBeside(const ItemQueue& rows, const std::vector<std::uint32_t>& parentRows,
                                      TreeQueue& storage) {
  if (korv::ViewDrawsOnAThreadOfItsOwn()) return {};
  try {
    return std::async(std::launch::async, [&rows, &parentRows, &storage] {
      return BuildMenuTree(
          rows, parentRows, [] {}, std::move(storage));
    });
  } catch (const std::system_error&) {
    return {};
  }
}

}  // namespace

bool MenuTypeMakesEntry(std::uint8_t menuType, BuildPass pass) { return KindFor(menuType, pass).has_value(); }

void MenuManagerClass::BuildMenus(korv::Window& frame, std::string_view typeCode, std::int32_t selectedCount,
                                  std::span<const std::int16_t> selected) {
  // The definitions are loaded as LoadMenuItems loads them, but their tree
  // is built after the menus: what the second pass asks of the tree, whether
  // it lists an entry at its second level, follows from the entry's parent,
  // and the view can draw the menus meanwhile.
  LoadedDefinitions loaded = LoadDefinitions(frame, typeCode, selectedCount, selected);
  ItemQueue& rows = loaded.items;
  frame.SetStatusText(1, "");
  korv::Yield();

  MenuBuild build(*this, frame, rows);
  build.IndexPlacement();
  // Item numbers are unique in the rows (the loader keeps the first
  // definition of each), so the tree can take the parents found above.
  const std::vector<std::uint32_t> parentRows = build.ParentRows();
  std::future<TreeQueue> treeMade = MakeTreeBeside(rows, parentRows, loaded.treeStorage);
  build.MakeTopLevelMenus();
  build.MakeSecondLevel();
  build.MakeDeeperLevels();
  build.ReleasePlacement();
  TreeQueue tree = treeMade.valid()
                       ? treeMade.get()
                       : BuildMenuTree(
                             rows, parentRows, [] { korv::Yield(); }, std::move(loaded.treeStorage));
  build.RecordControls();

  ITEMQ.Replace(std::move(rows));
  PROGMENUTREEQ.Replace(std::move(tree));
  frame.SetStatusText(1, "");
}

#ifndef NDEBUG
namespace {

// A hard check of debug builds: written plainly, as QueueRef's are.
[[noreturn]] void InvariantBroken(int invariant, const ItemRow& row, std::string_view what) {
  std::fprintf(stderr, "menu::BuildMenus: invariant %d does not hold for item '%.*s': %.*s\n", invariant,
               static_cast<int>(row.ITEMNO.clip().size()), row.ITEMNO.clip().data(),
               static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace

void MenuManagerClass::AssertInvariants(const korv::Window& frame) const {
  const ItemQueue queue = ITEMQ.Copy();
  const std::vector<ItemRow> rows(queue.begin(), queue.end());
  const std::size_t count = rows.size();
  const auto row = [&](std::size_t i) -> const ItemRow& { return rows[i]; };
  // 1. Ascending ITEMNO, each once; so a parent is found by binary search.
  for (std::size_t i = 1; i < count; ++i) {
    if (!(row(i - 1).ITEMNO < row(i).ITEMNO)) InvariantBroken(1, row(i), "not above the row before");
  }
  const auto find = [&](const FixedText<20>& itemNo) -> const ItemRow* {
    std::size_t low = 0, high = count;
    while (low < high) {
      const std::size_t middle = (low + high) / 2;
      if (row(middle).ITEMNO < itemNo)
        low = middle + 1;
      else
        high = middle;
    }
    return low < count && row(low).ITEMNO == itemNo ? &row(low) : nullptr;
  };

  std::vector<std::int32_t> held;
  for (std::size_t i = 0; i < count; ++i) {
    const ItemRow& item = row(i);
    // 2. Controls only for switched-on rows.
    if (item.ITEMFEQ != 0) {
      if (item.ACTIVATE == 0) InvariantBroken(2, item, "switched off but holds a control");
      held.push_back(std::int32_t{item.ITEMFEQ});  // a copy: the packed field has no alignment to bind to
    }

    // 3 to 5: whether the row should hold a control, and under which parent.
    bool expected = false;
    korv::ControlNumber parent = 0;
    int rule = 0;
    const bool on = item.ACTIVATE != 0;
    if (item.UPPERLEVELMENUID == kTopLevelParent) {
      rule = 3;
      expected = on;
      parent = MENUBARFEQ;
    } else if (const ItemRow* parentRow =
                   item.UPPERLEVELMENUID.blank() ? nullptr : find(item.UPPERLEVELMENUID)) {
      rule = 4;
      const Pass pass = parentRow->UPPERLEVELMENUID == kTopLevelParent ? Pass::Second : Pass::Deeper;
      expected = on && parentRow->ITEMFEQ != 0 && KindFor(item.MENUTYPE, pass).has_value();
      parent = parentRow->ITEMFEQ;
    } else {
      rule = 5;
      const Pass pass = item.UPPERLEVELMENUID.blank() ? Pass::Second : Pass::Deeper;
      expected = on && KindFor(item.MENUTYPE, pass).has_value();
      parent = ParentMenuFor(item.ITEMNO.view());
    }
    if (expected != (item.ITEMFEQ != 0)) {
      InvariantBroken(rule, item,
                      expected ? "holds no control but should" : "holds a control but should not");
    }
    if (item.ITEMFEQ == 0) continue;
    const std::optional<korv::Control> control = frame.GetControl(item.ITEMFEQ);
    if (!control) InvariantBroken(2, item, "its control is not in the frame");
    if (control->parent != parent) InvariantBroken(rule, item, "its control is under another parent");

    // 6. The control's kind.
    const bool topLevel = rule == 3;
    const std::optional<EntryKind> kind =
        topLevel ? EntryKind{korv::ControlType::Menu, false, korv::StandardAction::None}
                 : KindFor(item.MENUTYPE, Pass::Second);
    if (control->type != kind->control || control->separator != kind->separator ||
        control->action != kind->action) {
      InvariantBroken(6, item, "its control is not of the kind its type makes");
    }
    if (!control->visible) InvariantBroken(6, item, "its control is not visible");
    if (!kind->separator && control->text != item.MENUNAME.clip() && control->text != item.MENUNAME.str()) {
      InvariantBroken(6, item, "its control does not show MENUNAME");
    }
  }
  std::sort(held.begin(), held.end());
  if (std::adjacent_find(held.begin(), held.end()) != held.end()) {
    InvariantBroken(2, row(0), "two rows hold the same control");
  }
  if (!held.empty() && held.back() != LASTFEQ)
    InvariantBroken(2, row(0), "LASTFEQ is not the last control made");

  // 7. Within one parent number below the top level, control numbers ascend
  // with (ITEMPOS, ITEMNO).
  std::vector<std::size_t> byParent;
  for (std::size_t i = 0; i < count; ++i) {
    if (row(i).ITEMFEQ != 0 && !(row(i).UPPERLEVELMENUID == kTopLevelParent)) byParent.push_back(i);
  }
  std::stable_sort(byParent.begin(), byParent.end(), [&](std::size_t a, std::size_t b) {
    if (!(row(a).UPPERLEVELMENUID == row(b).UPPERLEVELMENUID))
      return row(a).UPPERLEVELMENUID < row(b).UPPERLEVELMENUID;
    return row(a).ITEMPOS < row(b).ITEMPOS;
  });
  for (std::size_t j = 1; j < byParent.size(); ++j) {
    const ItemRow& before = row(byParent[j - 1]);
    const ItemRow& item = row(byParent[j]);
    if (item.UPPERLEVELMENUID == before.UPPERLEVELMENUID && item.ITEMFEQ < before.ITEMFEQ) {
      InvariantBroken(7, item, "made before a sibling of a lower position");
    }
  }
}
#endif

}  // namespace menu
