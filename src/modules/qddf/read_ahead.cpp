#include "modules/qddf/read_ahead_p.h"

#include <algorithm>

#include "modules/qddf/stored_image_p.h"

namespace qddf {

ReadAhead::ReadAhead(const TableInfo& table) : table_(table), imageSize_(StoredLayoutOf(table).size) {}

void ReadAhead::Drop() {
  rowIds_.clear();
  next_ = 0;
}

void ReadAhead::Release() {
  Drop();
  images_.clear();
  images_.shrink_to_fit();
  rowIds_.shrink_to_fit();
}

std::int32_t ReadAhead::Append(const Statement& row, std::string& errorText) {
  // The images of a batch are written over those of the batch before; a
  // row that does not convert is not counted, so its bytes never show.
  const std::size_t at = rowIds_.size() * imageSize_;
  if (images_.size() < at + imageSize_) {
    images_.resize(std::max(at + imageSize_, kReadAheadRecords * imageSize_));
  }
  const std::int32_t converted = ConvertRow(table_, row, images_.data() + at, errorText);
  if (converted != kOk) {
    return converted;
  }
  if (rowIds_.capacity() == 0) rowIds_.reserve(kReadAheadRecords);
  rowIds_.push_back(row.Int(0));
  return kOk;
}

std::int64_t ReadAhead::TakeInto(unsigned char* buffer) {
  CopyIntoRecord(table_, images_.data() + next_ * imageSize_, buffer);
  return rowIds_[next_++];
}

}  // namespace qddf
