// The menu tree: the loaded definitions (ITEMQ order, ascending ITEMNO) as a
// depth-first listing, each top-level menu followed by its descendants, each
// child directly followed by its own, siblings in ITEMQ order, with the tree
// list's colours by level and the text without accelerator marks.
//
// Children are found through an index of the rows by parent item number, so
// the build takes time in proportion to the rows, not to their square.
// Definitions whose parents do not lead to a top-level menu stay out.
//
// A definition whose item number is "1" is a child of "1", so it would list
// every top-level menu under itself, itself included, without end. The build
// therefore never lists a row again beneath itself: a child that is already
// one of the rows being descended through is left out (with its subtree),
// and the rest of the tree is built as usual.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "menu/menu_rows.h"

namespace menu {

// Text colours by tree level, 0x00BBGGRR.
inline constexpr std::int32_t kColorBlack = 0x000000;
inline constexpr std::int32_t kColorBlue = 0xFF0000;
inline constexpr std::int32_t kColorMaroon = 0x000080;
inline constexpr std::int32_t kColorGreen = 0x008000;
inline constexpr std::int32_t kColorMagenta = 0xFF00FF;
inline constexpr std::int32_t kColorPurple = 0x800080;
inline constexpr std::int32_t kColorWhite = 0xFFFFFF;
inline constexpr std::int16_t kTreeIcon = 1;

// The tree yields to the window runtime after top-level rows whose ITEMQ
// position is a multiple of the first, and after child rows at a multiple of
// the second, so the frame repaints during a long build.
inline constexpr std::size_t kTopLevelYieldEvery = 100;
inline constexpr std::size_t kChildYieldEvery = 300;

std::int32_t TreeTextColor(std::int32_t level);

// A tree row for `item` at `level`, with its colours and display line.
TreeRow MakeTreeRow(const ItemRow& item, std::int32_t level);

using YieldFn = std::function<void()>;

// The whole tree of `items`, which must be in ascending ITEMNO. Its rows go
// into `storage` after its own rows are removed, so a tree made again can
// reuse the room of the one before.
TreeQueue BuildMenuTree(const ItemQueue& items, const YieldFn& yield, TreeQueue storage = {});

// No parent row.
inline constexpr std::uint32_t kNoParentRow = static_cast<std::uint32_t>(-1);

// The same tree, for rows whose item numbers are all different and whose
// parents are known: parentRows[i] is the index of the row whose ITEMNO is
// row i's UPPERLEVELMENUID, kNoParentRow when there is none.
TreeQueue BuildMenuTree(const ItemQueue& items, std::span<const std::uint32_t> parentRows,
                        const YieldFn& yield, TreeQueue storage = {});

// Appends to `tree` the descendants of `parentItemNo` at `level` and deeper.
void AppendTreeChildren(const ItemQueue& items, std::string_view parentItemNo, std::int32_t level,
                        TreeQueue& tree, const YieldFn& yield);

}  // namespace menu
