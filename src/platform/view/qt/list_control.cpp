/*
 * Draws and fills the rows of a list. SetRows stores each row's text, detail and keys on its item,
 * detail and keys under roles of their own, and the delegate reads them back at every paint, so
 * both sides must agree on the roles. Rows count from 1 outside this class and from 0 inside Qt,
 * and the conversion happens only where the selection enters or leaves. SetRows empties the list
 * first, so a selection has to be set again after it.
 */
#include "platform/view/qt/list_control.h"

#include "platform/view/qt/qt_convert.h"
#include "platform/view/qt/view_resources.h"

#include <QApplication>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>

namespace korv::qt {
namespace {

constexpr int kDetailRole = Qt::UserRole + 1;
constexpr int kKeysRole = Qt::UserRole + 2;
constexpr int kGap = 12;

// Icon, text, then the detail in the placeholder colour, the keys at the right.
class RowDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString detail = index.data(kDetailRole).toString();
    const QString keys = index.data(kKeysRole).toString();
    const QString text = item.text;
    // With the text cleared, the style paints only background, icon and focus; otherwise the text
    // would be drawn twice.
    item.text.clear();
    QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    const QRect area =
        style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget).adjusted(2, 0, -4, 0);
    const bool selected = item.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    const QColor strong = item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    QColor quiet = selected ? strong : item.palette.color(group, QPalette::PlaceholderText);
    painter->save();
    const QFontMetrics metrics(item.font);
    // The keys take their room first, so a long text is cut before it reaches them. In an area 200
    // wide, keys of 40 leave 148 for the text; a text of 60 then leaves 76 for the detail.
    const int keysWidth = keys.isEmpty() ? 0 : metrics.horizontalAdvance(keys) + kGap;
    QRect textArea = area.adjusted(0, 0, -keysWidth, 0);
    painter->setPen(strong);
    const QString shownText = metrics.elidedText(text, Qt::ElideRight, textArea.width());
    painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, shownText);
    const int used = metrics.horizontalAdvance(shownText) + kGap;
    if (!detail.isEmpty() && used < textArea.width()) {
      painter->setPen(quiet);
      const QRect detailArea = textArea.adjusted(used, 0, 0, 0);
      // Cut at the left, so the end of a long detail stays readable.
      painter->drawText(detailArea, Qt::AlignLeft | Qt::AlignVCenter,
                        metrics.elidedText(detail, Qt::ElideLeft, detailArea.width()));
    }
    if (!keys.isEmpty()) {
      painter->setPen(quiet);
      painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter, keys);
    }
    painter->restore();
  }
};

}  // namespace

ListControl::ListControl(QWidget* parent) : QListWidget(parent) {
  // The view does not own its delegate; the parent given here deletes it.
  setItemDelegate(new RowDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  setIconSize(QSize(16, 16));
  // Qt reports -1 when no row is current, which becomes 0.
  connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
    if (SelectedByUser) SelectedByUser(row + 1);
  });
  connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem*) {
    if (ActivatedByUser) ActivatedByUser();
  });
  connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem*) {
    // Where the style opens rows with one click, itemActivated has said so already.
    if (clickOpens_ && ActivatedByUser &&
        !style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, this)) {
      ActivatedByUser();
    }
  });
}

void ListControl::SetRows(const std::vector<ListRow>& rows) {
  // Clearing the list can change the current row, which would otherwise reach SelectedByUser.
  const QSignalBlocker quiet(this);
  clear();
  for (const ListRow& row : rows) {
    // Given the list as parent, the item appends itself and belongs to it; clear() deletes it.
    auto* item = new QListWidgetItem(ToQString(row.text), this);
    item->setData(kDetailRole, ToQString(row.detail));
    item->setData(kKeysRole, ToQString(row.keys));
    QString spoken = ToQString(row.text);
    if (!row.detail.empty()) spoken += QStringLiteral(", ") + ToQString(row.detail);
    if (!row.keys.empty()) spoken += QStringLiteral(", ") + ToQString(row.keys);
    item->setData(Qt::AccessibleTextRole, spoken);
    item->setData(Qt::AccessibleDescriptionRole, ToQString(row.detail));
    item->setToolTip(row.detail.empty() ? ToQString(row.text) : ToQString(row.detail));
    if (!row.icon.empty()) item->setIcon(IconFor(row.icon));
  }
}

void ListControl::SetSelected(std::int32_t row) {
  const QSignalBlocker quiet(this);
  // With three rows, 3 selects Qt's row 2, while 0 and 4 both leave nothing selected.
  if (row < 1 || row > count()) {
    setCurrentRow(-1);
    clearSelection();
    return;
  }
  setCurrentRow(row - 1);
  scrollToItem(currentItem());
}

}  // namespace korv::qt
