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
// order of positions, and parents are found through an index, so the build
// grows with n log n rather than with the square of the definitions.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <numeric>
#include <string>
#include <unordered_set>
#include <vector>

#include "menu/menu_manager.h"
#include "menu/menu_progress.h"
#include "platform/runtime/window.h"

namespace menu {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::int32_t kSecondTreeLevel = 2;
constexpr std::string_view kCreatingMenu = "Creating menu  ";
constexpr std::string_view kCreatingMenuItem = "Creating menu item ";
constexpr std::string_view kProgressWindowSystem = "XP";

enum class Pass { Second, Deeper };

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
  std::unordered_set<std::string> secondLevel;
  PROGMENUTREEQ.Read([&](const TreeQueue& tree) {
    for (const TreeRow& row : tree) {
      if (row.TREELEVEL == kSecondTreeLevel) secondLevel.insert(row.ITEMNO.str());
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

    // The parent definition of each row (rows are in ITEMNO order, and item
    // numbers are unique), and the rows by parent and position.
    std::vector<std::size_t> parentOf(count, kNone);
    for (std::size_t i = 0; i < count; ++i) {
      const ItemRow& item = row(i);
      if (item.UPPERLEVELMENUID.blank()) continue;
      const std::size_t found = rows.FindSorted(&ItemRow::ITEMNO, item.UPPERLEVELMENUID);
      if (found != korv::kNoPosition) parentOf[i] = found - 1;
    }
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Both parent numbers are blank-padded to the same width, so comparing
    // their bytes orders them as the texts' own comparison does, in one step.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t left, std::size_t right) {
      const ItemRow& a = row(left);
      const ItemRow& b = row(right);
      const int parent = std::memcmp(a.UPPERLEVELMENUID.view().data(), b.UPPERLEVELMENUID.view().data(),
                                     a.UPPERLEVELMENUID.view().size());
      if (parent != 0) return parent < 0;
      return a.ITEMPOS < b.ITEMPOS;
    });

    // The control numbers as they stood before a pass or round: a parent
    // made during one is seen only by the next.
    std::vector<std::int32_t> madeBefore(count);
    const auto takeSnapshot = [&] {
      for (std::size_t i = 0; i < count; ++i) madeBefore[i] = row(i).ITEMFEQ;
    };

    // Where the row's entry goes: nullopt when its parent definition is
    // loaded but has no control (yet).
    const auto parentControl = [&](std::size_t index) -> std::optional<korv::ControlNumber> {
      const ItemRow& item = row(index);
      if (item.UPPERLEVELMENUID.blank() || parentOf[index] == kNone) return ParentMenuFor(item.ITEMNO.view());
      const std::int32_t parent = madeBefore[parentOf[index]];
      if (parent == 0) return std::nullopt;
      return parent;
    };

    // Second pass: entries directly under a top-level menu, and entries
    // without a parent.
    takeSnapshot();
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t index = order[k];
      ItemRow& item = row(index);
      if (item.ITEMFEQ != 0 || item.ACTIVATE == 0) continue;
      if (!item.UPPERLEVELMENUID.blank()) {
        if (item.UPPERLEVELMENUID == kTopLevelParent) continue;
        if (secondLevel.count(item.ITEMNO.str()) == 0) continue;
      }
      const std::optional<EntryKind> kind = KindFor(item.MENUTYPE, Pass::Second);
      const std::optional<korv::ControlNumber> parent = parentControl(index);
      if (!kind || !parent) continue;
      item.ITEMFEQ = CreateEntry(frame, item, *kind, *parent);
      LASTFEQ = item.ITEMFEQ;
      SetProgress(frame, status, kCreatingMenu, k + 1, item);
    }

    // Deeper entries, round by round. The first round looks at every row;
    // each later one only at the children of the entries the round before made.
    std::vector<std::size_t> rank(count);
    for (std::size_t k = 0; k < count; ++k) rank[order[k]] = k;
    std::vector<std::vector<std::size_t>> childrenOf(count);
    for (std::size_t k = 0; k < count; ++k) {
      if (parentOf[order[k]] != kNone) childrenOf[parentOf[order[k]]].push_back(order[k]);
    }
    std::vector<std::size_t> candidates = order;
    while (!candidates.empty()) {
      takeSnapshot();
      std::vector<std::size_t> made;
      for (const std::size_t index : candidates) {
        ItemRow& item = row(index);
        if (item.UPPERLEVELMENUID.blank() || item.UPPERLEVELMENUID == kTopLevelParent) continue;
        if (item.ITEMFEQ != 0 || item.ACTIVATE == 0) continue;
        const std::optional<EntryKind> kind = KindFor(item.MENUTYPE, Pass::Deeper);
        const std::optional<korv::ControlNumber> parent = parentControl(index);
        if (!kind || !parent) continue;
        item.ITEMFEQ = CreateEntry(frame, item, *kind, *parent);
        LASTFEQ = item.ITEMFEQ;
        SetProgress(frame, status, kCreatingMenuItem, rank[index] + 1, item);
        made.push_back(index);
      }
      candidates.clear();
      for (const std::size_t parent : made) {
        candidates.insert(candidates.end(), childrenOf[parent].begin(), childrenOf[parent].end());
      }
      std::sort(candidates.begin(), candidates.end(),
                [&](std::size_t left, std::size_t right) { return rank[left] < rank[right]; });
    }
  });

  frame.SetStatusText(1, "");
}

}  // namespace menu
