#include "modules/qddf/read_ahead_p.h"

#include <algorithm>

#include "modules/qddf/stored_image_p.h"

namespace qddf {

ReadAhead::ReadAhead(const TableInfo& table)
    : table_(table), imageSize_(StoredLayoutOf(table).size), rowTexts_(table.columns.size()) {}

void ReadAhead::Drop() {
  rowIds_.clear();
  keyTexts_.clear();
  keyEnds_.clear();
  next_ = 0;
}

void ReadAhead::Release() {
  Drop();
  images_.clear();
  images_.shrink_to_fit();
  rowIds_.shrink_to_fit();
  keyTexts_.shrink_to_fit();
  keyEnds_.shrink_to_fit();
}

std::int32_t ReadAhead::Append(const Statement& row, const std::vector<std::size_t>& keyColumns,
                               std::string& errorText) {
  // The images of a batch are written over those of the batch before; a
  // row that does not convert is not counted, so its bytes never show.
  const std::size_t at = rowIds_.size() * imageSize_;
  if (images_.size() < at + imageSize_) {
    images_.resize(std::max(at + imageSize_, kReadAheadRecords * imageSize_));
  }
  const std::int32_t converted = ConvertRow(table_, row, images_.data() + at, errorText, rowTexts_.data());
  if (converted != kOk) {
    return converted;
  }
  if (rowIds_.capacity() == 0) rowIds_.reserve(kReadAheadRecords);
  rowIds_.push_back(row.Int(0));
  // Column 0 of the row is its row id, then the table's columns in order.
  keyColumns_ = keyColumns.size();
  // Text key columns were read by the conversion already.
  for (const std::size_t column : keyColumns) {
    keyTexts_.append(table_.columns[column].kind == ColumnKind::kText
                         ? rowTexts_[column]
                         : row.Text(static_cast<int>(column) + 1));
    keyEnds_.push_back(keyTexts_.size());
  }
  return kOk;
}

std::int64_t ReadAhead::TakeInto(unsigned char* buffer, std::vector<std::string>& keyValues) {
  CopyIntoRecord(table_, images_.data() + next_ * imageSize_, buffer);
  keyValues.resize(keyColumns_);
  for (std::size_t i = 0; i < keyColumns_; ++i) {
    const std::size_t at = next_ * keyColumns_ + i;
    const std::size_t begin = at == 0 ? 0 : keyEnds_[at - 1];
    keyValues[i].assign(keyTexts_, begin, keyEnds_[at] - begin);
  }
  return rowIds_[next_++];
}

void ReadAhead::LastKey(std::vector<std::string>& keyValues, std::int64_t& rowId) const {
  const std::size_t last = rowIds_.size() - 1;
  keyValues.resize(keyColumns_);
  for (std::size_t i = 0; i < keyColumns_; ++i) {
    const std::size_t at = last * keyColumns_ + i;
    const std::size_t begin = at == 0 ? 0 : keyEnds_[at - 1];
    keyValues[i].assign(keyTexts_, begin, keyEnds_[at] - begin);
  }
  rowId = rowIds_[last];
}

}  // namespace qddf
