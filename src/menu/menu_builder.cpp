// BuildMenus: the frame's whole menu bar, made at run time from the loaded
// definitions. First the top-level menus, then the entries directly under
// them together with the entries that name no parent, then everything deeper,
// one level after the other. Each control made is recorded in its ITEMQ row,
// which is how a selection finds the module procedure to run. The tree of
// the definitions (PROGMENUTREEQ) is made after the menus, while the view
// draws them, or, with a view that draws nothing, beside them on a thread
// of its own.
//
// Placement rules:
// - Within one parent, entries are made in ascending ITEMPOS, because each
//   pass takes the rows ordered by parent and position.
// - An entry whose parent definition is loaded goes under the parent's
//   control; when the parent got no control (switched off, or of a type that
//   makes nothing), the entry gets none either, so switching a menu off
//   switches off everything in it.
// - An entry whose parent is not loaded, or that names none, goes where its
//   program id's range puts it (ParentMenuFor); an anchor of 0 is the menu bar.
// - Deeper entries are made level by level: each round places the entries
//   whose parents the round before made, with the control numbers of that
//   round, until a round makes nothing more. So an entry four or more levels
//   deep lands in its own parent menu.
//
// The rows stay in ITEMNO order throughout. What the passes decide on is
// copied out once into small tables in placement order (by parent and
// position), so each pass and round walks its tables front to back; parents
// are found in one pass along both orders, and the build grows with n log n
// rather than with the square of the definitions.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <future>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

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

// A row's place among the entries: its parent number, its position, and its
// index in ITEMQ, which keeps rows of equal parent and position in ITEMNO
// order. The parent number's 20 bytes (blank-padded to one width, so they
// order as the texts do) are held as three big-endian words, so that they
// compare as whole numbers in the order of their bytes.
struct PlacementKey {
  std::uint64_t parentHigh;
  std::uint64_t parentMiddle;
  std::uint32_t parentLow;
  std::int32_t position;
  std::size_t index;

  static PlacementKey Of(const ItemRow& item, std::size_t index) {
    PlacementKey key = OfNumber(item.UPPERLEVELMENUID);
    key.position = item.ITEMPOS;
    key.index = index;
    return key;
  }

  // A key of the number alone, its words as the parent's.
  static PlacementKey OfNumber(const FixedText<20>& number) {
    static_assert(sizeof number == 2 * sizeof(std::uint64_t) + sizeof(std::uint32_t));
    const char* bytes = number.view().data();
    PlacementKey key{};
    std::memcpy(&key.parentHigh, bytes, sizeof key.parentHigh);
    std::memcpy(&key.parentMiddle, bytes + 8, sizeof key.parentMiddle);
    std::memcpy(&key.parentLow, bytes + 16, sizeof key.parentLow);
    if constexpr (std::endian::native == std::endian::little) {
      key.parentHigh = __builtin_bswap64(key.parentHigh);
      key.parentMiddle = __builtin_bswap64(key.parentMiddle);
      key.parentLow = __builtin_bswap32(key.parentLow);
    }
    return key;
  }

  // Whether the row's item number orders before the key's parent number,
  // or is it, as the two 20-byte fields compare byte by byte.
  static bool ItemNumberBelow(const ItemRow& item, const PlacementKey& key) {
    const PlacementKey own = OfNumber(item.ITEMNO);
    return std::tie(own.parentHigh, own.parentMiddle, own.parentLow) <
           std::tie(key.parentHigh, key.parentMiddle, key.parentLow);
  }
  static bool ItemNumberIs(const ItemRow& item, const PlacementKey& key) {
    const PlacementKey own = OfNumber(item.ITEMNO);
    return own.parentHigh == key.parentHigh && own.parentMiddle == key.parentMiddle &&
           own.parentLow == key.parentLow;
  }

  bool operator<(const PlacementKey& other) const {
    if (parentHigh != other.parentHigh) return parentHigh < other.parentHigh;
    if (parentMiddle != other.parentMiddle) return parentMiddle < other.parentMiddle;
    if (parentLow != other.parentLow) return parentLow < other.parentLow;
    if (position != other.position) return position < other.position;
    return index < other.index;
  }
};

// How a row names its parent.
enum class ParentKind : std::uint8_t { Blank, TopLevel, Other };

// What the passes ask of a row to decide whether to make its entry; small,
// so that a pass over every row reads little.
struct RowState {
  std::int32_t feq;  // the control made for the row, written to ITEMFEQ at the end
  std::uint8_t menuType;
  ParentKind parentKind;
  bool active;       // ACTIVATE is not 0
  bool secondLevel;  // the tree lists the row at its second level

  // Without secondLevel, which follows from the row's parent.
  static RowState Of(const ItemRow& item) {
    RowState state;
    state.feq = item.ITEMFEQ;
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
  const FixedText<60>& name;  // MENUNAME
  std::int32_t position;      // ITEMPOS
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

}  // namespace

bool MenuTypeMakesEntry(std::uint8_t menuType, BuildPass pass) { return KindFor(menuType, pass).has_value(); }

void MenuManagerClass::BuildMenus(korv::Window& frame, std::string_view typeCode, std::int32_t selectedCount,
                                  std::span<const std::int16_t> selected) {
  // The definitions are loaded as LoadMenuItems loads them, but their tree
  // is built after the menus: what the second pass asks of the tree, whether
  // it lists an entry at its second level, follows from the entry's parent,
  // and the view can draw the menus meanwhile.
  TreeQueue tree = LoadDefinitions(frame, typeCode, selectedCount, selected);
  frame.SetStatusText(1, "");
  korv::Yield();

  const bool progressWindow = UsesProgressWindow();
  ProgressLine status;

  ITEMQ.Write([&](ItemQueue& rows) {
    const std::size_t count = rows.Records();
    const auto row = [&](std::size_t index) -> ItemRow& { return rows.Get(index + 1); };

    // What the passes decide on, and the sort keys, in one pass along ITEMQ.
    std::vector<RowState> byRow(count);
    std::vector<PlacementKey> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const ItemRow& item = row(i);
      byRow[i] = RowState::Of(item);
      keys.push_back(PlacementKey::Of(item, i));
    }

    // First pass: the top-level menus, in ITEMNO order.
    for (std::size_t i = 0; i < count; ++i) {
      if (byRow[i].parentKind != ParentKind::TopLevel || !byRow[i].active) continue;
      const ItemRow& item = row(i);
      const EntryText entry{item.MENUNAME, item.ITEMPOS};
      const korv::ControlNumber number =
          frame.CreateControl(korv::ControlType::Menu, 0, MENUBARFEQ, entry.position);
      byRow[i].feq = number;
      frame.SetControlText(number, entry.name.str());
      if (progressWindow) ShowMenuProgress(i + 1, entry);
      frame.ShowControl(number);
      LASTFEQ = number;
    }

    // From here on the rows are taken in placement order: by parent and
    // position, ties in ITEMNO order. Every table below is indexed by a
    // row's place in that order, so each pass and round walks its tables
    // front to back, and the rows themselves are read for the entries they
    // make, and written once, to take their control numbers.
    std::sort(keys.begin(), keys.end());
    std::vector<Place> order(count);  // place -> index in ITEMQ
    std::vector<Place> rank(count);   // index in ITEMQ -> place
    for (std::size_t k = 0; k < count; ++k) {
      order[k] = static_cast<Place>(keys[k].index);
      rank[keys[k].index] = static_cast<Place>(k);
    }
    // The parent definition of each row is the first row whose ITEMNO is
    // the row's parent number. Rows are in ITEMNO order and the keys in
    // parent order, both as their bytes compare, so one pass along both
    // finds them. The rows under one parent are next to each other in
    // placement order: each parent's children are one run of places. A
    // blank parent number finds a row of a blank item number as well, as in
    // the tree; the passes place rows of a blank parent by range all the same.
    std::vector<Place> parentAt(count, kNoPlace);
    std::vector<Place> childrenBegin(count, kNoPlace);
    std::vector<Place> childrenEnd(count, kNoPlace);
    for (std::size_t k = 0, candidate = 0; k < count; ++k) {
      const PlacementKey& key = keys[k];
      while (candidate < count && PlacementKey::ItemNumberBelow(row(candidate), key)) ++candidate;
      if (candidate == count || !PlacementKey::ItemNumberIs(row(candidate), key)) continue;
      const Place parent = rank[candidate];
      parentAt[k] = parent;
      if (childrenBegin[parent] == kNoPlace) childrenBegin[parent] = static_cast<Place>(k);
      childrenEnd[parent] = static_cast<Place>(k + 1);
    }
    keys = {};

    std::vector<RowState> state(count);
    for (std::size_t k = 0; k < count; ++k) {
      state[k] = byRow[order[k]];
      // The tree lists a row at its second level when its parent definition
      // is a top-level one (listed at the first).
      state[k].secondLevel =
          parentAt[k] != kNoPlace && byRow[order[parentAt[k]]].parentKind == ParentKind::TopLevel;
    }
    byRow = {};

    // The tree is made from the parents found above (item numbers are unique
    // in ITEMQ: the loader keeps the first definition of each). When the
    // view draws nothing, a second processor is free while the passes make
    // the menus, and the tree is made on a thread of its own meanwhile (both
    // only read the rows until it is done). A view that draws needs that
    // processor for the menus just made; the tree then follows the passes.
    std::vector<std::uint32_t> parentRows(count, kNoParentRow);
    for (std::size_t k = 0; k < count; ++k) {
      if (parentAt[k] != kNoPlace) parentRows[order[k]] = order[parentAt[k]];
    }
    std::future<TreeQueue> treeMade;
    if (!korv::ViewDrawsOnAThreadOfItsOwn()) {
      try {
        treeMade = std::async(std::launch::async, [&rows, &parentRows, storage = std::move(tree)]() mutable {
          return BuildMenuTree(
              rows, parentRows, [] {}, std::move(storage));
        });
      } catch (const std::system_error&) {
        // No thread to be had: the tree follows the passes.
      }
    }

    // The control numbers as they stood before a pass or round: a parent
    // made during one is seen only by the next. Only the passes make
    // controls, so after the first snapshot the rows made by the pass or
    // round before are all that change.
    std::vector<std::int32_t> madeBefore(count);
    for (std::size_t k = 0; k < count; ++k) madeBefore[k] = state[k].feq;
    std::vector<Place> made;  // by the current pass or round, in placement order
    const auto takeSnapshot = [&] {
      for (const Place k : made) madeBefore[k] = state[k].feq;
      made.clear();
    };

    // Where the row's entry goes: nullopt when its parent definition is
    // loaded but has no control (yet).
    const auto parentControl = [&](std::size_t k) -> std::optional<korv::ControlNumber> {
      if (state[k].parentKind == ParentKind::Blank || parentAt[k] == kNoPlace) {
        return ParentMenuFor(row(order[k]).ITEMNO.view());
      }
      const std::int32_t parent = madeBefore[parentAt[k]];
      if (parent == 0) return std::nullopt;
      return parent;
    };
    std::size_t entries = 0;  // made by the second pass and the rounds
    // Makes the row's entry and records its control.
    // The passes walk the places in order, and the rows they make lie far
    // apart in ITEMQ: the row of a place a few steps ahead is fetched while
    // the current one is made. Its text is read from the row itself, as a
    // table of the texts in placement order would be a copy of every name.
    const auto fetchAhead = [&](std::size_t k, std::size_t end) {
      if (k + kPrefetchAhead >= end) return;
      const char* ahead = reinterpret_cast<const char*>(&row(order[k + kPrefetchAhead]));
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + offsetof(ItemRow, MENUNAME) + sizeof(ItemRow::MENUNAME) - 1);
    };
    const auto make = [&](std::size_t k, const EntryKind& kind, korv::ControlNumber parent,
                          std::string_view what) {
      const ItemRow& item = row(order[k]);
      const EntryText entry{item.MENUNAME, item.ITEMPOS};
      const korv::ControlNumber number = CreateEntry(frame, entry, kind, parent);
      state[k].feq = number;
      LASTFEQ = number;
      SetProgress(frame, status, what, k + 1, entry);
      made.push_back(static_cast<Place>(k));
      if (++entries % kYieldEveryEntries == 0) korv::Yield();
    };

    // Second pass: entries directly under a top-level menu, and entries
    // without a parent.
    for (std::size_t k = 0; k < count; ++k) {
      fetchAhead(k, count);
      const RowState& item = state[k];
      if (item.feq != 0 || !item.active) continue;
      if (item.parentKind == ParentKind::TopLevel ||
          (item.parentKind == ParentKind::Other && !item.secondLevel)) {
        continue;
      }
      const std::optional<EntryKind> kind = KindFor(item.menuType, Pass::Second);
      const std::optional<korv::ControlNumber> parent = parentControl(k);
      if (!kind || !parent) continue;
      make(k, *kind, *parent, kCreatingMenu);
    }

    // Deeper entries, round by round. The first round looks at every row;
    // each later one only at the children of the entries the round before
    // made.
    const auto round = [&](std::size_t begin, std::size_t end) {
      for (std::size_t k = begin; k < end; ++k) {
        fetchAhead(k, end);
        const RowState& item = state[k];
        if (item.parentKind != ParentKind::Other || item.feq != 0 || !item.active) continue;
        const std::optional<EntryKind> kind = KindFor(item.menuType, Pass::Deeper);
        const std::optional<korv::ControlNumber> parent = parentControl(k);
        if (!kind || !parent) continue;
        make(k, *kind, *parent, kCreatingMenuItem);
      }
    };
    takeSnapshot();
    round(0, count);
    std::vector<std::pair<Place, Place>> runs;  // the children of the round before, as runs of places
    for (;;) {
      runs.clear();
      for (const Place parent : made) {
        if (childrenBegin[parent] != kNoPlace) runs.emplace_back(childrenBegin[parent], childrenEnd[parent]);
      }
      if (runs.empty()) break;
      std::sort(runs.begin(), runs.end());
      takeSnapshot();
      for (const auto& [begin, end] : runs) round(begin, end);
    }

    // What only the passes needed goes before the tree is made beside the
    // rows, the controls and the menus of the view, where memory peaks.
    madeBefore = {};
    made = {};
    runs = {};
    order = {};
    parentAt = {};
    childrenBegin = {};
    childrenEnd = {};
    tree = treeMade.valid() ? treeMade.get()
                            : BuildMenuTree(
                                  rows, parentRows, [] { korv::Yield(); }, std::move(tree));
    // Each row's control number, in one pass along ITEMQ.
    for (std::size_t i = 0; i < count; ++i) {
      const std::int32_t feq = state[rank[i]].feq;
      if (feq != row(i).ITEMFEQ) row(i).ITEMFEQ = feq;
    }
  });

  PROGMENUTREEQ.Replace(std::move(tree));
  frame.SetStatusText(1, "");
}

}  // namespace menu
