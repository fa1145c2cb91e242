#include "menu/menu_tree.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "menu/accelerator_marks.h"
#include "menu/menu_manager.h"
#include "platform/runtime/thread.h"

namespace menu {
namespace {

// Rows by parent item number (trailing blanks removed), each list in ITEMQ
// order; and rows by their own item number.
class TreeIndex {
 public:
  explicit TreeIndex(const korv::Queue<ItemRow>& items) : items_(items) {
    children_.reserve(items.Records());
    byItemNo_.reserve(items.Records());
    std::size_t index = 0;
    for (const ItemRow& row : items) {
      children_[row.UPPERLEVELMENUID.clip()].push_back(index);
      byItemNo_.emplace(row.ITEMNO.clip(), index);
      ++index;
    }
    onPath_.assign(items.Records(), 0);
  }

  const std::vector<std::size_t>* ChildrenOf(std::string_view itemNo) const {
    const auto found = children_.find(korv::ClipRight(itemNo));
    return found == children_.end() ? nullptr : &found->second;
  }
  // The row with this item number, or -1.
  std::ptrdiff_t RowOf(std::string_view itemNo) const {
    const auto found = byItemNo_.find(korv::ClipRight(itemNo));
    return found == byItemNo_.end() ? -1 : static_cast<std::ptrdiff_t>(found->second);
  }

  // Lists the descendants of `parentItemNo`, depth first. The rows on the way
  // down are marked, so that a row is never listed beneath itself.
  void AppendDescendants(std::string_view parentItemNo, std::int32_t level, korv::Queue<TreeRow>& tree,
                         const YieldFn& yield) {
    struct Frame {
      const std::vector<std::size_t>* children;
      std::size_t next;
      std::int32_t level;
      std::ptrdiff_t row;  // the row whose children these are, -1 for none
    };
    std::vector<Frame> stack;
    const std::ptrdiff_t parentRow = RowOf(parentItemNo);
    if (parentRow >= 0) onPath_[static_cast<std::size_t>(parentRow)] = 1;
    stack.push_back({ChildrenOf(parentItemNo), 0, level, parentRow});
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.children == nullptr || frame.next == frame.children->size()) {
        if (frame.row >= 0) onPath_[static_cast<std::size_t>(frame.row)] = 0;
        stack.pop_back();
        continue;
      }
      const std::size_t child = (*frame.children)[frame.next++];
      if (onPath_[child]) continue;
      const ItemRow& row = items_.Get(child + 1);
      const std::int32_t childLevel = frame.level;
      tree.Add(MakeTreeRow(row, childLevel));
      if ((child + 1) % kChildYieldEvery == 0) yield();
      onPath_[child] = 1;
      stack.push_back({ChildrenOf(row.ITEMNO.view()), 0, childLevel + 1, static_cast<std::ptrdiff_t>(child)});
    }
  }

 private:
  const korv::Queue<ItemRow>& items_;
  std::unordered_map<std::string_view, std::vector<std::size_t>> children_;
  std::unordered_map<std::string_view, std::size_t> byItemNo_;
  std::vector<char> onPath_;
};

}  // namespace

std::int32_t TreeTextColor(std::int32_t level) {
  switch (level) {
    case 2: return kColorBlue;
    case 3: return kColorMaroon;
    case 4: return kColorGreen;
    case 5: return kColorMagenta;
    case 6: return kColorPurple;
    default: return kColorBlack;
  }
}

TreeRow MakeTreeRow(const ItemRow& item, std::int32_t level) {
  TreeRow tree;
  CopyCommonFields(item, tree);
  tree.DISPLAY_LINE = RemoveAcceleratorMarks(item.MENUNAME.view());
  tree.COLORNFG = TreeTextColor(level);
  tree.COLORNBG = kColorWhite;
  tree.COLORSFG = kColorWhite;
  tree.COLORSBG = kColorBlue;
  tree.ICON = kTreeIcon;
  tree.TREELEVEL = level;
  return tree;
}

korv::Queue<TreeRow> BuildMenuTree(const korv::Queue<ItemRow>& items, const YieldFn& yield) {
  korv::Queue<TreeRow> tree;
  TreeIndex index(items);
  const std::size_t count = items.Records();
  for (std::size_t i = 1; i <= count; ++i) {
    const ItemRow& row = items.Get(i);
    if (!(row.UPPERLEVELMENUID == kTopLevelParent)) continue;
    tree.Add(MakeTreeRow(row, 1));
    index.AppendDescendants(row.ITEMNO.view(), 2, tree, yield);
    if (i % kTopLevelYieldEvery == 0) yield();
  }
  return tree;
}

void AppendTreeChildren(const korv::Queue<ItemRow>& items, std::string_view parentItemNo, std::int32_t level,
                        korv::Queue<TreeRow>& tree, const YieldFn& yield) {
  TreeIndex index(items);
  index.AppendDescendants(parentItemNo, level, tree, yield);
}

void MenuManagerClass::AddTreeChildren(std::string_view parentItemNo, std::int16_t level) {
  const ItemQueue items = ITEMQ.Copy();
  TreeQueue added;
  AppendTreeChildren(items, parentItemNo, level, added, [] { korv::Yield(); });
  PROGMENUTREEQ.Write([&](TreeQueue& tree) {
    for (TreeRow& row : added) tree.Add(std::move(row));
  });
}

}  // namespace menu
