// BuildMenus: the frame's whole menu bar, made at run time from the loaded
// definitions. First the top-level menus, then the entries directly under
// them together with the entries that name no parent, then everything deeper,
// one level after the other. Each control made is recorded in its ITEMQ row,
// which is how a selection finds the module procedure to run.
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
// The rows stay in ITEMNO order throughout; the passes walk them through an
// order of positions, and parents are found in one pass along both orders,
// so the build grows with n log n rather than with the square of the
// definitions.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "menu/menu_manager.h"
#include "menu/menu_progress.h"
#include "platform/core/fixed_text_index.h"
#include "platform/runtime/window.h"

namespace menu {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::int32_t kSecondTreeLevel = 2;
constexpr std::string_view kCreatingMenu = "Creating menu  ";
constexpr std::string_view kCreatingMenuItem = "Creating menu item ";
constexpr std::string_view kProgressWindowSystem = "XP";
// The passes visit the rows in placement order, far apart in ITEMQ: each
// fetches the row this many steps ahead while it works on the current one.
constexpr std::size_t kPrefetchAhead = 8;

enum class Pass { Second, Deeper };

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
    static_assert(sizeof item.UPPERLEVELMENUID == 2 * sizeof(std::uint64_t) + sizeof(std::uint32_t));
    const char* bytes = item.UPPERLEVELMENUID.view().data();
    PlacementKey key{};
    std::memcpy(&key.parentHigh, bytes, sizeof key.parentHigh);
    std::memcpy(&key.parentMiddle, bytes + 8, sizeof key.parentMiddle);
    std::memcpy(&key.parentLow, bytes + 16, sizeof key.parentLow);
    if constexpr (std::endian::native == std::endian::little) {
      key.parentHigh = __builtin_bswap64(key.parentHigh);
      key.parentMiddle = __builtin_bswap64(key.parentMiddle);
      key.parentLow = __builtin_bswap32(key.parentLow);
    }
    key.position = item.ITEMPOS;
    key.index = index;
    return key;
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

// What the passes ask of a row before they make its entry.
struct RowSummary {
  FixedText<20> parent;   // UPPERLEVELMENUID
  std::int32_t feq;       // ITEMFEQ, kept equal to the row's
  std::uint8_t menuType;
  ParentKind parentKind;
  bool active;            // ACTIVATE is not 0
  bool secondLevel;       // the tree lists the row at its second level

  static RowSummary Of(const ItemRow& item, const korv::FixedTextIndex<20>& secondLevel) {
    RowSummary summary;
    summary.parent = item.UPPERLEVELMENUID;
    summary.feq = item.ITEMFEQ;
    summary.menuType = item.MENUTYPE;
    summary.parentKind = item.UPPERLEVELMENUID.blank()                    ? ParentKind::Blank
                         : item.UPPERLEVELMENUID == kTopLevelParent ? ParentKind::TopLevel
                                                                          : ParentKind::Other;
    summary.active = item.ACTIVATE != 0;
    summary.secondLevel = secondLevel.Contains(item.ITEMNO);
    return summary;
  }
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
    case kMenuTypeMenu: return EntryKind{ControlType::Menu, false, StandardAction::None};
    case kMenuTypeItem: return EntryKind{ControlType::Item, false, StandardAction::None};
    case kMenuTypeSeparator: return EntryKind{ControlType::Item, true, StandardAction::None};
    default: break;
  }
  if (pass == Pass::Deeper) return std::nullopt;
  switch (menuType) {
    case kMenuTypeCut: return EntryKind{ControlType::Item, false, StandardAction::Cut};
    case kMenuTypeCopy: return EntryKind{ControlType::Item, false, StandardAction::Copy};
    case kMenuTypePaste: return EntryKind{ControlType::Item, false, StandardAction::Paste};
    case kMenuTypeTile: return EntryKind{ControlType::Item, false, StandardAction::Tile};
    case kMenuTypeCascade: return EntryKind{ControlType::Item, false, StandardAction::Cascade};
    case kMenuTypeArrangeIcons: return EntryKind{ControlType::Item, false, StandardAction::ArrangeIcons};
    default: return std::nullopt;
  }
}

// Makes the control, sets it up and only then shows it.
korv::ControlNumber CreateEntry(korv::Window& frame, const ItemRow& row, const EntryKind& kind,
                                korv::ControlNumber parent) {
  const korv::ControlNumber number = frame.CreateControl(kind.control, 0, parent, row.ITEMPOS);
  if (kind.separator) {
    frame.SetSeparator(number, true);
  } else {
    frame.SetControlText(number, row.MENUNAME.str());
    if (kind.action != korv::StandardAction::None) frame.SetStandardAction(number, kind.action);
  }
  frame.ShowControl(number);
  return number;
}

// Shows "<what><position> <name>" in status zone 1, built in `text` so that
// the text of every entry made costs no allocation.
void SetProgress(korv::Window& frame, std::string& text, std::string_view what, std::size_t position,
                 const ItemRow& row) {
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, position);
  text.assign(what);
  text.append(digits, written.ptr);
  text += ' ';
  text += row.MENUNAME.clip();
  frame.SetStatusText(1, text);
}

bool UsesProgressWindow() {
  return OsVersionText.upper().find(kProgressWindowSystem) != std::string::npos;
}

void ShowMenuProgress(std::size_t position, const ItemRow& row) {
  korv::Window* window = MenuProgressWindow();
  if (window == nullptr) return;
  window->Open();
  ProgressText = std::string(kCreatingMenu) + std::to_string(position) + " " + row.MENUNAME.str();
  ShowProgressText();
  window->Show();
  window->Display();
  window->Close();
}

}  // namespace

void MenuManagerClass::BuildMenus(korv::Window& frame, std::string_view typeCode, std::int32_t selectedCount,
                                  std::span<const std::int16_t> selected) {
  LoadMenuItems(frame, typeCode, selectedCount, selected);

  // Entries directly under a top-level definition, as the tree lists them.
  korv::FixedTextIndex<20> secondLevel;
  PROGMENUTREEQ.Read([&](const TreeQueue& tree) {
    for (const TreeRow& row : tree) {
      if (row.TREELEVEL == kSecondTreeLevel) secondLevel.Insert(row.ITEMNO);
    }
  });
  const bool progressWindow = UsesProgressWindow();
  std::string status;  // reused for every entry's progress text

  ITEMQ.Write([&](ItemQueue& rows) {
    const std::size_t count = rows.Records();
    const auto row = [&](std::size_t index) -> ItemRow& { return rows.Get(index + 1); };

    // First pass: the top-level menus, in ITEMNO order.
    for (std::size_t i = 0; i < count; ++i) {
      ItemRow& item = row(i);
      if (!(item.UPPERLEVELMENUID == kTopLevelParent) || item.ACTIVATE == 0) continue;
      item.ITEMFEQ = frame.CreateControl(korv::ControlType::Menu, 0, MENUBARFEQ, item.ITEMPOS);
      frame.SetControlText(item.ITEMFEQ, item.MENUNAME.str());
      if (progressWindow) ShowMenuProgress(i + 1, item);
      frame.ShowControl(item.ITEMFEQ);
      LASTFEQ = item.ITEMFEQ;
    }

    // What the passes ask of each row, copied out in one pass along ITEMQ:
    // the passes visit the rows in placement order, far apart in the queue,
    // and so touch a row itself only when they make its entry.
    std::vector<RowSummary> summary(count);
    for (std::size_t i = 0; i < count; ++i) summary[i] = RowSummary::Of(row(i), secondLevel);

    // The rows by parent and position, ties in ITEMNO order. The sort keys
    // are copied out of the rows first, so that sorting touches a small
    // array instead of the whole rows.
    std::vector<std::size_t> order(count);
    {
      std::vector<PlacementKey> keys;
      keys.reserve(count);
      for (std::size_t i = 0; i < count; ++i) keys.push_back(PlacementKey::Of(row(i), i));
      std::sort(keys.begin(), keys.end());
      for (std::size_t k = 0; k < count; ++k) order[k] = keys[k].index;
    }
    // The parent definition of each row: the first row whose ITEMNO is the
    // row's parent number. Rows are in ITEMNO order and `order` in parent
    // order, both as their bytes compare, so one pass over both finds them.
    std::vector<std::size_t> parentOf(count, kNone);
    for (std::size_t k = 0, candidate = 0; k < count; ++k) {
      const RowSummary& item = summary[order[k]];
      if (item.parentKind == ParentKind::Blank) continue;
      while (candidate < count && row(candidate).ITEMNO < item.parent) ++candidate;
      if (candidate < count && row(candidate).ITEMNO == item.parent) parentOf[order[k]] = candidate;
    }

    // The control numbers as they stood before a pass or round: a parent
    // made during one is seen only by the next. Only the passes make
    // controls, so after the first snapshot the rows made by the pass or
    // round before are all that change.
    std::vector<std::int32_t> madeBefore(count);
    for (std::size_t i = 0; i < count; ++i) madeBefore[i] = summary[i].feq;
    std::vector<std::size_t> made;  // by the current pass or round
    const auto takeSnapshot = [&] {
      for (const std::size_t i : made) madeBefore[i] = summary[i].feq;
      made.clear();
    };

    // Where the row's entry goes: nullopt when its parent definition is
    // loaded but has no control (yet).
    const auto parentControl = [&](std::size_t index) -> std::optional<korv::ControlNumber> {
      if (summary[index].parentKind == ParentKind::Blank || parentOf[index] == kNone) {
        return ParentMenuFor(row(index).ITEMNO.view());
      }
      const std::int32_t parent = madeBefore[parentOf[index]];
      if (parent == 0) return std::nullopt;
      return parent;
    };
    // Makes the row's entry and records its control.
    const auto make = [&](std::size_t index, const EntryKind& kind, korv::ControlNumber parent,
                          std::string_view what, std::size_t position) {
      ItemRow& item = row(index);
      item.ITEMFEQ = CreateEntry(frame, item, kind, parent);
      summary[index].feq = item.ITEMFEQ;
      LASTFEQ = item.ITEMFEQ;
      SetProgress(frame, status, what, position, item);
      made.push_back(index);
    };

    // Each row's place in `order`.
    std::vector<std::size_t> rank(count);
    for (std::size_t k = 0; k < count; ++k) rank[order[k]] = k;
    const auto inPlacementOrder = [&](std::vector<std::size_t>& indices) {
      std::sort(indices.begin(), indices.end(),
                [&](std::size_t left, std::size_t right) { return rank[left] < rank[right]; });
    };
    // The rows a pass looks at, in placement order. A row is made at most
    // once and only a pass makes entries, so a row that a pass would not
    // take at its start it would not take later either: the rows it may
    // take are marked in one pass along ITEMQ, and `order` is then walked
    // over the small array of marks instead of the rows.
    std::vector<char> marked(count);
    std::vector<std::size_t> candidates;
    const auto candidatesFor = [&](const auto& takes) {
      for (std::size_t i = 0; i < count; ++i) marked[i] = takes(i) ? 1 : 0;
      candidates.clear();
      for (const std::size_t index : order) {
        if (marked[index]) candidates.push_back(index);
      }
    };

    // Second pass: entries directly under a top-level menu, and entries
    // without a parent.
    const auto secondPassTakes = [&](std::size_t index) {
      const RowSummary& item = summary[index];
      if (item.feq != 0 || !item.active) return false;
      return item.parentKind == ParentKind::Blank ||
             (item.parentKind == ParentKind::Other && item.secondLevel);
    };
    candidatesFor(secondPassTakes);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
      if (c + kPrefetchAhead < candidates.size()) rows.Prefetch(candidates[c + kPrefetchAhead] + 1);
      const std::size_t index = candidates[c];
      if (!secondPassTakes(index)) continue;
      const std::optional<EntryKind> kind = KindFor(summary[index].menuType, Pass::Second);
      const std::optional<korv::ControlNumber> parent = parentControl(index);
      if (!kind || !parent) continue;
      make(index, *kind, *parent, kCreatingMenu, rank[index] + 1);
    }

    // Deeper entries, round by round. The first round looks at every row;
    // each later one only at the children of the entries the round before made.
    // The children of each row in `order`, kept back to back.
    std::vector<std::size_t> childStart(count + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
      if (parentOf[i] != kNone) ++childStart[parentOf[i] + 1];
    }
    for (std::size_t i = 0; i < count; ++i) childStart[i + 1] += childStart[i];
    std::vector<std::size_t> children(childStart[count]);
    {
      std::vector<std::size_t> placed(childStart.begin(), childStart.end() - 1);
      for (std::size_t k = 0; k < count; ++k) {
        if (parentOf[order[k]] != kNone) children[placed[parentOf[order[k]]]++] = order[k];
      }
    }
    const auto roundTakes = [&](std::size_t index) {
      const RowSummary& item = summary[index];
      return item.parentKind == ParentKind::Other && item.feq == 0 && item.active;
    };
    candidatesFor(roundTakes);
    while (!candidates.empty()) {
      takeSnapshot();
      for (std::size_t c = 0; c < candidates.size(); ++c) {
        // The summaries are fetched further ahead than the rows, so that
        // deciding whether to fetch a row does not wait for its summary.
        if (c + 2 * kPrefetchAhead < candidates.size()) {
          __builtin_prefetch(&summary[candidates[c + 2 * kPrefetchAhead]]);
        }
        if (c + kPrefetchAhead < candidates.size() && roundTakes(candidates[c + kPrefetchAhead])) {
          rows.Prefetch(candidates[c + kPrefetchAhead] + 1);
        }
        const std::size_t index = candidates[c];
        if (!roundTakes(index)) continue;
        const std::optional<EntryKind> kind = KindFor(summary[index].menuType, Pass::Deeper);
        const std::optional<korv::ControlNumber> parent = parentControl(index);
        if (!kind || !parent) continue;
        make(index, *kind, *parent, kCreatingMenuItem, rank[index] + 1);
      }
      candidates.clear();
      for (const std::size_t parent : made) {
        candidates.insert(candidates.end(), children.begin() + static_cast<std::ptrdiff_t>(childStart[parent]),
                          children.begin() + static_cast<std::ptrdiff_t>(childStart[parent + 1]));
      }
      inPlacementOrder(candidates);
    }
  });

  frame.SetStatusText(1, "");
}

}  // namespace menu
