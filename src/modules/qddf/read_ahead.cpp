#include "modules/qddf/read_ahead_p.h"

#include "modules/qddf/stored_image_p.h"

namespace qddf {

ReadAhead::ReadAhead(const TableInfo& table) : table_(table), imageSize_(StoredLayoutOf(table).size) {}

void ReadAhead::Drop() {
  images_.clear();
  rowIds_.clear();
  next_ = 0;
}

void ReadAhead::Release() {
  Drop();
  images_.shrink_to_fit();
  rowIds_.shrink_to_fit();
}

std::int32_t ReadAhead::Append(const Statement& row, std::string& errorText) {
  if (images_.capacity() == 0) images_.reserve(kReadAheadRecords * imageSize_);
  const std::size_t at = images_.size();
  images_.resize(at + imageSize_);
  const std::int32_t converted = ConvertRow(table_, row, images_.data() + at, errorText);
  if (converted != kOk) {
    images_.resize(at);
    return converted;
  }
  rowIds_.push_back(row.Int(0));
  return kOk;
}

std::int64_t ReadAhead::TakeInto(unsigned char* buffer) {
  CopyIntoRecord(table_, images_.data() + next_ * imageSize_, buffer);
  return rowIds_[next_++];
}

}  // namespace qddf
