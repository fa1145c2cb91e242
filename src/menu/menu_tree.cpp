#include "menu/menu_tree.h"

#include <span>
#include <string>
#include <vector>

#include "menu/accelerator_marks.h"
#include "menu/menu_manager.h"
#include "platform/core/fixed_text_index.h"
#include "platform/runtime/thread.h"

namespace menu {
namespace {

constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);

void FillTreeRow(const ItemRow& item, std::int32_t level, TreeRow& tree) {
  CopyCommonFields(item, tree);
  char shown[sizeof item.MENUNAME];
  tree.DISPLAY_LINE = std::string_view(shown, RemoveAcceleratorMarks(item.MENUNAME.view(), shown));
  tree.COLORNFG = TreeTextColor(level);
  tree.COLORNBG = kColorWhite;
  tree.COLORSFG = kColorWhite;
  tree.COLORSBG = kColorBlue;
  tree.ICON = kTreeIcon;
  tree.TREELEVEL = level;
}

// The rows by their own item number (the first row of an item number stands
// for all rows of it), and each such row's children: the rows whose parent
// item number is its item number, in ITEMQ order, kept back to back.
class TreeIndex {
 public:
  explicit TreeIndex(const ItemQueue& items) : items_(items) {
    const std::size_t count = items.Records();
    byItemNo_.Reserve(count);
    firstOf_.resize(count);
    for (std::size_t index = 0; index < count; ++index) {
      const FixedText<20> itemNo = items.Field(index + 1, &ItemRow::ITEMNO);
      firstOf_[index] = byItemNo_.Insert(itemNo, index) ? index : *byItemNo_.Find(itemNo);
    }
    std::vector<std::size_t> parentOf(count, kNoRow);
    for (std::size_t index = 0; index < count; ++index) {
      if (const auto parent = byItemNo_.Find(items.Field(index + 1, &ItemRow::UPPERLEVELMENUID)))
        parentOf[index] = *parent;
    }
    PlaceChildren(parentOf);
  }

  // The index of rows whose item numbers are all different, each row's
  // parent row given (kNoParentRow for none); it finds no row by its text.
  TreeIndex(const ItemQueue& items, std::span<const std::uint32_t> parentRows) : items_(items) {
    const std::size_t count = items.Records();
    firstOf_.resize(count);
    std::vector<std::size_t> parentOf(count, kNoRow);
    for (std::size_t index = 0; index < count; ++index) {
      firstOf_[index] = index;
      if (parentRows[index] != kNoParentRow) parentOf[index] = parentRows[index];
    }
    PlaceChildren(parentOf);
  }

  // The first row of the row's item number.
  std::size_t FirstOf(std::size_t row) const { return firstOf_[row]; }

  // Lists the descendants of row `parentRow`, depth first, at `level` and
  // deeper. The rows on the way down are marked, so that a row is never
  // listed beneath itself.
  void AppendDescendantsOf(std::size_t parentRow, std::int32_t level, TreeQueue& tree, const YieldFn& yield) {
    listing_.clear();
    onPath_[parentRow] = 1;
    stack_.clear();
    stack_.push_back(ChildrenFrame(parentRow, level));
    ListStack();
    AppendListing(tree, yield);
  }

  // Lists the descendants of `parentItemNo`, depth first, as
  // AppendDescendantsOf does. Needs the index of the rows by their text.
  void AppendDescendants(std::string_view parentItemNo, std::int32_t level, TreeQueue& tree,
                         const YieldFn& yield) {
    const std::size_t parentRow = RowOf(parentItemNo);
    if (parentRow != kNoRow) {
      AppendDescendantsOf(parentRow, level, tree, yield);
      return;
    }
    // A parent that is not a row of its own has its children found by one
    // pass over the rows.
    std::vector<std::size_t> unlisted;
    for (std::size_t index = 0; index < items_.Records(); ++index) {
      if (items_.Field(index + 1, &ItemRow::UPPERLEVELMENUID) == parentItemNo) unlisted.push_back(index);
    }
    listing_.clear();
    stack_.clear();
    stack_.push_back({unlisted.data(), unlisted.data() + unlisted.size(), level, kNoRow});
    ListStack();
    AppendListing(tree, yield);
  }

 private:
  static constexpr std::size_t kPrefetchAhead = 8;

  struct Frame {
    const std::size_t* next;
    const std::size_t* end;
    std::int32_t level;
    std::size_t row;  // the row whose children these are, kNoRow for none
  };
  struct Listed {
    std::size_t row;
    std::int32_t level;
  };

  // Children counted per parent row first, then placed in row order.
  void PlaceChildren(const std::vector<std::size_t>& parentOf) {
    const std::size_t count = parentOf.size();
    childStart_.assign(count + 1, 0);
    for (std::size_t index = 0; index < count; ++index) {
      if (parentOf[index] != kNoRow) ++childStart_[parentOf[index] + 1];
    }
    for (std::size_t index = 0; index < count; ++index) childStart_[index + 1] += childStart_[index];
    children_.resize(childStart_[count]);
    std::vector<std::size_t> placed(childStart_.begin(), childStart_.end() - 1);
    for (std::size_t index = 0; index < count; ++index) {
      if (parentOf[index] != kNoRow) children_[placed[parentOf[index]]++] = index;
    }
    onPath_.assign(count, 0);
  }

  // Works the stack down into listing_, depth first.
  void ListStack() {
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      if (frame.next == frame.end) {
        if (frame.row != kNoRow) onPath_[frame.row] = 0;
        stack_.pop_back();
        continue;
      }
      const std::size_t child = *frame.next++;
      if (onPath_[child]) continue;
      const std::int32_t childLevel = frame.level;
      listing_.push_back({child, childLevel});
      onPath_[child] = 1;
      stack_.push_back(ChildrenFrame(child, childLevel + 1));
    }
  }

  // The listing is worked out on the index alone first; the rows, which lie
  // far apart in the queue, are then read in listing order, each fetched a
  // few rows ahead of its turn.
  void AppendListing(TreeQueue& tree, const YieldFn& yield) {
    for (std::size_t k = 0; k < listing_.size(); ++k) {
      if (k + kPrefetchAhead < listing_.size()) items_.Prefetch(listing_[k + kPrefetchAhead].row + 1);
      const std::size_t child = listing_[k].row;
      tree.Add(MakeTreeRow(items_.Get(child + 1), listing_[k].level));
      if ((child + 1) % kChildYieldEvery == 0) yield();
    }
  }

  // The row with this item number, or kNoRow. Item numbers are 20 bytes, so
  // a longer text names no row.
  std::size_t RowOf(std::string_view itemNo) const {
    const std::string_view clipped = korv::ClipRight(itemNo);
    if (clipped.size() > FixedText<20>::size()) return kNoRow;
    return byItemNo_.Find(FixedText<20>(clipped)).value_or(kNoRow);
  }

  // The children of the row, which are those of the first row of its item number.
  Frame ChildrenFrame(std::size_t row, std::int32_t level) const {
    const std::size_t first = firstOf_[row];
    return {children_.data() + childStart_[first], children_.data() + childStart_[first + 1], level, row};
  }

  const ItemQueue& items_;
  korv::FixedTextIndex<20> byItemNo_;
  std::vector<std::size_t> firstOf_;     // by row: the first row of its item number
  std::vector<std::size_t> childStart_;  // by first row: where its children start in children_
  std::vector<std::size_t> children_;
  std::vector<char> onPath_;
  std::vector<Frame> stack_;     // of ListStack, kept for its storage
  std::vector<Listed> listing_;  // of the Append calls, kept for its storage
};

}  // namespace

std::int32_t TreeTextColor(std::int32_t level) {
  switch (level) {
    case 2:
      return kColorBlue;
    case 3:
      return kColorMaroon;
    case 4:
      return kColorGreen;
    case 5:
      return kColorMagenta;
    case 6:
      return kColorPurple;
    default:
      return kColorBlack;
  }
}

TreeRow MakeTreeRow(const ItemRow& item, std::int32_t level) {
  TreeRow tree;
  FillTreeRow(item, level, tree);
  return tree;
}

namespace {

TreeQueue BuildTreeWith(const ItemQueue& items, TreeIndex& index, const YieldFn& yield, TreeQueue storage) {
  TreeQueue tree = std::move(storage);
  tree.Free();
  // Mostly every row is listed once.
  tree.Reserve(items.Records());
  const std::size_t count = items.Records();
  for (std::size_t i = 1; i <= count; ++i) {
    // Most rows are not top-level ones: only their parent number is decoded.
    if (!(items.Field(i, &ItemRow::UPPERLEVELMENUID) == kTopLevelParent)) continue;
    tree.Add(MakeTreeRow(items.Get(i), 1));
    index.AppendDescendantsOf(index.FirstOf(i - 1), 2, tree, yield);
    if (i % kTopLevelYieldEvery == 0) yield();
  }
  return tree;
}

}  // namespace

TreeQueue BuildMenuTree(const ItemQueue& items, const YieldFn& yield, TreeQueue storage) {
  TreeIndex index(items);
  return BuildTreeWith(items, index, yield, std::move(storage));
}

TreeQueue BuildMenuTree(const ItemQueue& items, std::span<const std::uint32_t> parentRows,
                        const YieldFn& yield, TreeQueue storage) {
  TreeIndex index(items, parentRows);
  return BuildTreeWith(items, index, yield, std::move(storage));
}

void AppendTreeChildren(const ItemQueue& items, std::string_view parentItemNo, std::int32_t level,
                        TreeQueue& tree, const YieldFn& yield) {
  TreeIndex index(items);
  index.AppendDescendants(parentItemNo, level, tree, yield);
}

void MenuManagerClass::AddTreeChildren(std::string_view parentItemNo, std::int16_t level) {
  const ItemQueue items = ITEMQ.Copy();
  TreeQueue added;
  AppendTreeChildren(items, parentItemNo, level, added, [] { korv::Yield(); });
  PROGMENUTREEQ.Write([&](TreeQueue& tree) {
    for (const TreeRow& row : added) tree.Add(row);
  });
}

}  // namespace menu
